#ifndef FOLVARA_EDITORTESTSUPPORT_H
#define FOLVARA_EDITORTESTSUPPORT_H

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <memory>
#include <ostream>

#include "editor.h"
#include "editortextarea.h"
#include "testsupport.h"

inline QByteArray starter_editor_config() {
    return read_file(QString(FOLVARA_SOURCE_DIR) + "/resource/starter/editorconf.ini");
}

// The editor settings text with one key set to a value as it stands in the file (null removes).
inline QByteArray editor_config_with(QByteArray text, const QString &key, const QString &value) {
    QString body = QString::fromUtf8(text);
    const QRegularExpression line("^" + QRegularExpression::escape(key) + "=.*\\n",
                                  QRegularExpression::MultilineOption);
    const QString replacement = value.isNull() ? QString() : key + "=" + value + "\n";
    if (body.contains(line))
        body.replace(line, replacement);
    else
        body += replacement;
    return body.toUtf8();
}

// An editor over a settings file of its own, with a note directory in the test's data directory.
class EditorTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        noteDir = dataDir() + "/base/0000000001";
        ASSERT_TRUE(QDir().mkpath(noteDir));
    }

    void TearDown() override {
        editor.reset();
        FolvaraTest::TearDown();
    }

    // Every settings file gets a name of its own: the settings cache would hand back the values
    // of a file rewritten within the same second with the same size.
    QString write_config(const QByteArray &text) {
        const QString name =
            tempDir->path() + "/editorconf" + QString::number(++configNumber) + ".ini";
        write_file(name, text);
        return name;
    }

    Editor *make_editor(int mode = 1, const QByteArray &config = starter_editor_config()) {
        editor = std::make_unique<Editor>(mode, write_config(config));
        return editor.get();
    }

    // An editor showing a note with the given body (text.html in the note directory).
    Editor *open_note(const QByteArray &html) {
        write_file(noteDir + "/text.html", html);
        Editor *e = editor ? editor.get() : make_editor();
        e->set_work_directory(noteDir);
        e->set_file_name("text.html");
        e->load_textarea();
        return e;
    }

    EditorTextArea *text_area() const { return editor->findChild<EditorTextArea *>("textarea"); }
    QTextDocument *document() const { return editor->get_textarea_document(); }

    template <class T = QToolButton>
    T *tool(const QString &name) const {
        return editor->findChild<T *>("editor_tb_" + name);
    }

    bool pressed_in(QToolButton *button) const {
        return button->palette().color(QPalette::Active, QPalette::Button) ==
               QColor(125, 170, 240, 150);
    }

    // Selects from one position to another (the cursor ends at "to").
    void select(int from, int to) {
        QTextCursor cursor(document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        text_area()->setTextCursor(cursor);
    }

    void place_cursor(int position) { select(position, position); }

    QTextCharFormat format_at(int position) const {
        QTextCursor cursor(document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

    QTextBlock block(int number) const { return document()->findBlockByNumber(number); }

    std::unique_ptr<Editor> editor;
    QString noteDir;
    int configNumber = 0;
};

#endif // FOLVARA_EDITORTESTSUPPORT_H
