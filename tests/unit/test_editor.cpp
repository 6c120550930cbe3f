// Loading and saving of note text and pictures.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPalette>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <gtest/gtest.h>

#include "appconfig.h"
#include "editor.h"
#include "editortestsupport.h"
#include "editortextarea.h"
#include "main.h"
#include "modalscript.h"
#include "testsupport.h"

namespace {

// Collects the debug lines while it lives, passing them on.
class MessageRecorder {
public:
    // Qt takes the handler as a plain function pointer, so the static record() finds its object
    // through instance. The pointer is set before the handler is installed, since a message may
    // arrive at once. Only one recorder may live at a time: a second would take over instance
    // while the first still needs it.
    MessageRecorder() {
        instance = this;
        previous = qInstallMessageHandler(&MessageRecorder::record);
    }
    // The old handler goes back first; clearing instance before that would let record() run on a
    // null pointer.
    ~MessageRecorder() {
        qInstallMessageHandler(previous);
        instance = nullptr;
    }

    // Counts matching lines, not occurrences: a line holding the text twice adds one.
    int count(const QString &text) const {
        int found = 0;
        for (const QString &line : lines)
            found += line.contains(text) ? 1 : 0;
        return found;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &msg) {
        instance->lines << msg;
        instance->previous(type, context, msg);
    }

    static inline MessageRecorder *instance = nullptr;
    QtMessageHandler previous;
    QStringList lines;
};

// Hidden entries and directories are listed too, sorted by name with capitals before small
// letters, so a test can compare the whole directory with one fixed list.
QStringList note_files(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

using EditorCoreTest = EditorTest;

TEST_F(EditorCoreTest, LoadedNoteShowsItsPictureFromTheNoteDirectory) {
    write_file(noteDir + "/image5.png", png_bytes(Qt::red, 7, 2));
    open_note("<html><body><p>see <img src=\"image5.png\" /></p></body></html>");

    const QVariant picture = document()->resource(QTextDocument::ImageResource, QUrl("image5.png"));
    QImage image;
    // The document may hold the resource as the file's bytes or as a decoded image; either is
    // accepted, since only the picture's size is compared.
    if (picture.metaType() == QMetaType::fromType<QByteArray>())
        image.loadFromData(picture.toByteArray());
    else
        image = picture.value<QImage>();
    EXPECT_EQ(image.size(), QSize(7, 2));
    EXPECT_FALSE(editor->get_textarea_modified());
    EXPECT_EQ(QUrl(document()->metaInformation(QTextDocument::DocumentUrl)).toLocalFile(),
              noteDir + "/text.html");

    // Text that belongs to no file resolves nothing against the note directory.
    editor->set_textarea("<p><img src=\"image5.png\" /></p>");
    EXPECT_TRUE(document()->metaInformation(QTextDocument::DocumentUrl).isEmpty());
}

TEST_F(EditorCoreTest, TextIsReadAsUtf8WhateverItDeclares) {
    // The first six text bytes are three two-byte UTF-8 letters, which windows-1251 would turn
    // into six. The lone \xff is valid nowhere in UTF-8 and becomes one replacement character
    // instead of failing the load. The space after \xb8 must stay in the literal: a hex escape
    // runs on over the hex digits that follow it, and all of "caf" would be taken as such.
    open_note("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
              "charset=windows-1251\" /></head><body><p>\xd0\x9f\xd1\x80\xd0\xb8 caf\xff</p>"
              "</body></html>");
    EXPECT_EQ(document()->toPlainText(), QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8 caf") +
                                             QChar(QChar::ReplacementCharacter));
}

TEST_F(EditorCoreTest, ChangedNoteIsSavedWithThePreviousTextInTheTrash) {
    const QByteArray original = "<html><body><p>first</p></body></html>";
    open_note(original);

    QTest::keyClicks(text_area(), "new ");
    ASSERT_TRUE(editor->get_textarea_modified());
    editor->save_textarea_full();

    EXPECT_FALSE(editor->get_textarea_modified());
    // The previous text, and the description that tells whose text it was.
    ASSERT_EQ(trashFiles().size(), 2);
    EXPECT_TRUE(trashFiles().first().endsWith("_text.html"));
    EXPECT_TRUE(trashFiles().last().endsWith("_arrival.xml"));
    EXPECT_EQ(read_file(trashDir() + "/" + trashFiles().first()), original);
    const QByteArray saved = read_file(noteDir + "/text.html");
    EXPECT_TRUE(saved.startsWith("<!DOCTYPE HTML")) << saved.constData();
    EXPECT_TRUE(saved.contains("new first"));
    EXPECT_TRUE(saved.contains("charset=\"utf-8\"") || saved.contains("charset=utf-8"));

    QTest::keyClicks(text_area(), "again ");
    editor->save_textarea_full();
    EXPECT_EQ(trashFiles().size(), 4);
    EXPECT_EQ(note_files(noteDir), QStringList{"text.html"});
    const QStringList texts = trashFiles().filter(QRegularExpression("_text\\.html$"));
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(read_file(trashDir() + "/" + texts.last()), saved);
}

TEST_F(EditorCoreTest, UnchangedNoteIsNeverWritten) {
    const QByteArray original = "<p>as it was</p>";
    write_file(noteDir + "/unused.png", png_bytes(Qt::blue));
    open_note(original);
    // The time is compared as well as the bytes, because rewriting the same bytes would pass a
    // check of the content alone.
    const QDateTime before = QFileInfo(noteDir + "/text.html").lastModified();

    editor->save_textarea_full();

    EXPECT_TRUE(trashFiles().isEmpty());
    EXPECT_EQ(read_file(noteDir + "/text.html"), original);
    EXPECT_EQ(QFileInfo(noteDir + "/text.html").lastModified(), before);
    // Trashing unused pictures is part of a save that writes; with nothing modified the picture
    // stays, although the text does not name it.
    EXPECT_TRUE(QFileInfo::exists(noteDir + "/unused.png"));
}

TEST_F(EditorCoreTest, TextOfNoFileIsShownUnchanged) {
    make_editor();
    editor->set_textarea("<p><span style=\" font-weight:600;\">old bold</span></p>");
    EXPECT_FALSE(editor->get_textarea_modified());
    QTextCursor cursor(document());
    // charFormat() describes the character before the cursor, so position 1 gives the first
    // letter. Weight 600 in the markup must show as QFont::Bold, which is 700.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(document()->toPlainText(), "old bold");
}

TEST_F(EditorCoreTest, BoldIsStoredAsTheEarlierProgramWroteIt) {
    open_note("<p>plain</p>");
    QTextCursor cursor(document());
    // Positions 0 to 3 select "pla". This cursor is separate from the one in the text area, so the
    // bold button acts on the selection only after setTextCursor().
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    text_area()->setTextCursor(cursor);
    editor->on_bold_clicked();
    editor->save_textarea_full();

    const QByteArray saved = read_file(noteDir + "/text.html");
    EXPECT_TRUE(saved.contains("font-weight:600;")) << saved.constData();
    EXPECT_FALSE(saved.contains("font-weight:700")) << saved.constData();
    EXPECT_EQ(editor->get_textarea().contains("font-weight:700"), false);

    // A second editor reads the saved file, to show that 600 on disk comes back as bold. Position
    // 1 then looks at the "p" inside the former selection, position 4 at the "i" just after it.
    make_editor();
    editor->set_work_directory(noteDir);
    editor->set_file_name("text.html");
    editor->load_textarea();
    QTextCursor reloaded(document());
    reloaded.setPosition(1);
    EXPECT_EQ(reloaded.charFormat().fontWeight(), QFont::Bold);
    reloaded.setPosition(4);
    EXPECT_EQ(reloaded.charFormat().fontWeight(), QFont::Normal);
}

TEST_F(EditorCoreTest, UnboundEditorSavesNothing) {
    open_note("<p>text</p>");
    QTest::keyClicks(text_area(), "x");
    editor->set_textarea("");
    // An empty directory name unbinds the editor and is accepted, while a directory that does not
    // exist ends the program, as MisuseEndsTheProgram checks.
    editor->set_work_directory("");
    editor->set_file_name("");
    EXPECT_EQ(editor->get_work_directory(), "");

    // Setting the flag by hand makes sure that the save is not skipped merely because the text is
    // unmodified; what stops it here is the lack of a file. save_textarea() without a file name is
    // fatal instead.
    editor->set_textarea_modified(true);
    editor->save_textarea_full();
    EXPECT_TRUE(trashFiles().isEmpty());
    EXPECT_EQ(read_file(noteDir + "/text.html"), "<p>text</p>");
}

TEST_F(EditorCoreTest, PicturesAreWrittenOnceAndNeverOverwritten) {
    const QByteArray existing = png_bytes(Qt::blue);
    write_file(noteDir + "/image1.png", existing);
    open_note("<p>pictures</p>");

    // image1.png is blue on disk and red in the document: the file on disk wins. image2.png stands
    // in the text twice but needs one file, so the three insertions lead to a single write.
    insert_picture(document(), "image1.png", Qt::red);
    insert_picture(document(), "image2.png", Qt::green);
    insert_picture(document(), "image2.png", Qt::green);

    MessageRecorder messages;
    editor->save_textarea_images(0);

    EXPECT_EQ(read_file(noteDir + "/image1.png"), existing);
    QImage written(noteDir + "/image2.png");
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(messages.count("Save image data to file"), 1);
}

TEST_F(EditorCoreTest, FullSaveTrashesUnusedPngFilesOnly) {
    // Each entry stands for one rule: a picture in use, an unused one, a capital extension,
    // another type, a hidden file and a directory with a picture's name. old.png and OLD.PNG need
    // a file system that tells case apart.
    write_file(noteDir + "/used.png", png_bytes(Qt::blue));
    write_file(noteDir + "/old.png", png_bytes(Qt::blue));
    write_file(noteDir + "/OLD.PNG", png_bytes(Qt::blue));
    write_file(noteDir + "/notes.txt", "text");
    write_file(noteDir + "/.hidden.png", png_bytes(Qt::blue));
    ASSERT_TRUE(QDir().mkpath(noteDir + "/sub.png"));
    open_note("<p><img src=\"used.png\" /></p>");

    // Saving the pictures alone removes nothing; the clean-up belongs to the full save, which in
    // turn needs the typed letter because it leaves unmodified text alone.
    editor->save_textarea_images(0);
    EXPECT_TRUE(QFileInfo::exists(noteDir + "/old.png"));

    QTest::keyClicks(text_area(), "x");
    editor->save_textarea_full();

    EXPECT_EQ(note_files(noteDir), (QStringList{".hidden.png", "OLD.PNG", "notes.txt", "sub.png",
                                                "text.html", "used.png"}));
    // The unused picture went to the trash beside the previous text and its description.
    EXPECT_EQ(trashFiles().size(), 3);
    EXPECT_EQ(QDir(trashDir()).entryList({"*_old.png"}, QDir::Files).size(), 1);
}

TEST_F(EditorCoreTest, PicturesInTablesAreSavedToo) {
    open_note("<table><tr><td>cell</td></tr></table>");
    QTextCursor cursor(document());
    // Position 0 is the empty paragraph the document keeps before a table, so 1 is inside the
    // first cell.
    cursor.setPosition(1);
    ASSERT_NE(cursor.currentTable(), nullptr);
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    document()->addResource(QTextDocument::ImageResource, QUrl("image9.png"), image);
    cursor.insertImage("image9.png");

    editor->save_textarea_images(1);
    EXPECT_TRUE(QFileInfo::exists(noteDir + "/image9.png"));
}

TEST_F(EditorCoreTest, TwoPastedPicturesBecomeTwoFiles) {
    open_note("<p></p>");
    for (Qt::GlobalColor color : {Qt::red, Qt::green}) {
        QImage image(6, 6, QImage::Format_RGB32);
        image.fill(color);
        auto *data = new QMimeData();
        data->setImageData(image);
        // The HTML beside the image must lose: a clipboard with both is pasted as a picture.
        data->setHtml("<p>html that must not be inserted</p>");
        // The clipboard takes ownership of the data, so nothing deletes it here.
        QApplication::clipboard()->setMimeData(data);
        editor->on_paste();
    }
    EXPECT_FALSE(document()->toPlainText().contains("html"));

    editor->save_textarea_full();

    QStringList pictures = QDir(noteDir).entryList({"image*.png"}, QDir::Files);
    ASSERT_EQ(pictures.size(), 2);
    for (const QString &name : pictures)
        EXPECT_TRUE(QRegularExpression("^image[0-9]+\\.png$").match(name).hasMatch())
            << qPrintable(name);
    EXPECT_NE(QImage(noteDir + "/" + pictures[0]).pixelColor(0, 0),
              QImage(noteDir + "/" + pictures[1]).pixelColor(0, 0));
}

TEST_F(EditorCoreTest, ReadOnlyTextLooksGreyedAndTakesNoTyping) {
    open_note("<p>text</p>");

    editor->set_textarea_editable(false);
    EXPECT_EQ(text_area()->textInteractionFlags(), Qt::TextSelectableByMouse |
                                                       Qt::LinksAccessibleByMouse |
                                                       Qt::LinksAccessibleByKeyboard);
    const QPalette app = QApplication::palette();
    // The grey comes from the application's disabled window colour placed in the widget's active
    // group, so it shows although text can still be selected.
    EXPECT_EQ(text_area()->palette().color(QPalette::Active, QPalette::Base),
              app.color(QPalette::Disabled, QPalette::Window));
    QTest::keyClicks(text_area(), "typed");
    EXPECT_EQ(document()->toPlainText(), "text");

    editor->set_textarea_editable(true);
    EXPECT_EQ(text_area()->textInteractionFlags(),
              Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable);
    EXPECT_EQ(text_area()->palette().color(QPalette::Active, QPalette::Base),
              app.color(QPalette::Active, QPalette::Base));
}

TEST_F(EditorCoreTest, MisuseEndsTheProgram) {
    // The setup is completed step by step, so each load fails at a later check: no file name, no
    // directory, no file, then a file that cannot be read. Saving pictures needs no file name and
    // complains about the directory.
    make_editor();
    EXPECT_FATAL(editor->set_work_directory(noteDir + "/missing"),
                 "Skrivo: Can not set work directory to .*/missing\\. Directory not exists\\.");
    EXPECT_FATAL(editor->load_textarea(),
                 "Skrivo: Load function\\. Not setted work file name for editor\\.");
    EXPECT_FATAL(editor->save_textarea(),
                 "Skrivo: Save function\\. Not setted work file name for editor\\.");
    EXPECT_FATAL(editor->save_textarea_images(0),
                 "Skrivo: Save images function\\. Not setted work directory\\.");

    editor->set_file_name("text.html");
    EXPECT_FATAL(editor->load_textarea(), "Skrivo: Not setted work directory for editor\\.");

    editor->set_work_directory(noteDir);
    EXPECT_FATAL(editor->load_textarea(), "Skrivo: File .*/0000000001/text.html not found");

    // A directory in the place of the file can be neither read nor written as one.
    ASSERT_TRUE(QDir().mkpath(noteDir + "/text.html"));
    EXPECT_FATAL(editor->load_textarea(),
                 "Skrivo: File .*/text.html not readable\\. Check permission\\.");
}

TEST_F(EditorCoreTest, TextThatCannotBeWrittenStaysModifiedAndIsTold) {
    const QByteArray original = "<p>kept</p>";
    open_note(original);
    QTest::keyClicks(text_area(), "x");
    // A directory in the place of the text file cannot be replaced by a file.
    ASSERT_TRUE(QFile::remove(noteDir + "/text.html"));
    ASSERT_TRUE(QDir().mkpath(noteDir + "/text.html"));
    {
        // The dialog's answer is arranged before the save, because a modal dialog holds the call
        // until it is closed.
        ModalScript script;
        script.then(close_window);
        EXPECT_FALSE(editor->save_textarea_full());
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_TRUE(script.seen[0].startsWith("Note not saved: The note could not be saved to "
                                              "the file\n" +
                                              noteDir + "/text.html\n"))
            << qPrintable(script.seen[0]);
    }
    EXPECT_TRUE(editor->get_textarea_modified());
    EXPECT_TRUE(document()->toPlainText().contains("x"));

    // No key is pressed after the failure: the second save writes only because the first left the
    // text marked as modified.
    ASSERT_TRUE(QDir(noteDir + "/text.html").removeRecursively());
    EXPECT_TRUE(editor->save_textarea_full());
    EXPECT_FALSE(editor->get_textarea_modified());
    EXPECT_TRUE(read_file(noteDir + "/text.html").contains("x"));
}

TEST_F(EditorCoreTest, TextThatCannotKeepItsPreviousVersionIsNotReplaced) {
    const QByteArray original = "<p>kept</p>";
    open_note(original);
    QTest::keyClicks(text_area(), "x");
    // Keeping the old text comes before replacing it. With the trash directory gone that first
    // step fails, and the note file must keep its bytes.
    ASSERT_TRUE(QDir(trashDir()).removeRecursively());

    {
        ModalScript script;
        script.then(close_window);
        EXPECT_FALSE(editor->save_textarea_full());
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_TRUE(script.seen[0].contains("could not be kept in the trash"))
            << qPrintable(script.seen[0]);
    }
    EXPECT_EQ(read_file(noteDir + "/text.html"), original);
    EXPECT_TRUE(editor->get_textarea_modified());
}

} // namespace
