/*
 * Builds a small note base on disk, opens the real main window over it and lets a test act on and
 * query the result. NoteSpec and BranchSpec values go into open_window, which writes note files
 * and base XML and passes the same document to build_window, which fills the ids and widget
 * pointers that the other helpers read. A test therefore opens the window before it calls those
 * helpers. Branches are addressed by their position in branchIds and notes by row, and the state
 * can be checked in memory, on disk or in the widgets.
 */
#ifndef FOLVARA_NOTESTESTSUPPORT_H
#define FOLVARA_NOTESTESTSUPPORT_H

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "appconfig.h"
#include "editortextarea.h"
#include "findscreen.h"
#include "knowtreemodel.h"
#include "main.h"
#include "mainwindow.h"
#include "metaeditor.h"
#include "recordlistscreen.h"
#include "recordtabledata.h"
#include "recordtablemodel.h"
#include "recordtablescreen.h"
#include "testsupport.h"
#include "treeitem.h"
#include "treescreen.h"

// One note to be created. The name goes only into the base XML, while the body and pictures become
// files in the note's directory.
struct NoteSpec {
    QString name;
    QString body; // plain words; the note's HTML is made from them
    // File name to file bytes. The key is both the name written to disk and the img src in the
    // HTML, so the two match.
    QMap<QString, QByteArray> pictures;
};

// One top-level branch; its position in the list given to open_window decides its id.
struct BranchSpec {
    QString name;
    QList<NoteSpec> notes;
};

// The main window over a small base in the test's data directory: the branches given, each with
// its notes on disk.
class NotesWindowTest : public FolvaraTest {
protected:
    void TearDown() override {
        // The tester goes first because it watches a model that belongs to the window. The global
        // pointer is cleared only after the window is gone, so code run by the window's destructor
        // can still reach it.
        tester.reset();
        window.reset();
        pMainWindow = nullptr;
        FolvaraTest::TearDown();
    }

    // The tree pane's action with that text, as its context menu offers it.
    QAction *tree_action(const QString &text) const {
        for (QAction *a : window->treeView->findChildren<QAction *>())
            if (a->text() == text)
                return a;
        // This records a failure without leaving the test, so the caller goes on with a null
        // pointer.
        ADD_FAILURE() << "no tree action " << qPrintable(text);
        return nullptr;
    }

    // The body is inserted without escaping, so characters such as < or & would be read as markup.
    // Pictures follow it in key order, each in a paragraph of its own.
    static QString html_of(const NoteSpec &note) {
        QString html = "<html><body><p>" + note.body + "</p>";
        for (auto it = note.pictures.cbegin(); it != note.pictures.cend(); ++it)
            html += "<p><img src=\"" + it.key() + "\" /></p>";
        return html + "</body></html>";
    }

    // Writes the notes' directories and the base file, then builds the window over them.
    void open_window(const QList<BranchSpec> &branches) {
        QDomDocument doc;
        QDomElement root = doc.createElement("root");
        doc.appendChild(root);
        QDomElement format = doc.createElement("format");
        format.setAttribute("version", "1");
        format.setAttribute("subversion", "1");
        root.appendChild(format);
        QDomElement content = doc.createElement("content");
        root.appendChild(content);

        // The counter runs on across branches: with two notes in the first branch and one in the
        // second, the notes get 101, 102 and 103.
        int noteNumber = 100;
        for (int b = 0; b < branches.size(); ++b) {
            QDomElement node = doc.createElement("node");
            node.setAttribute("name", branches.at(b).name);
            // Branch ids count from 10 in list order, so the third branch gets "12".
            node.setAttribute("id", QString::number(10 + b));
            QDomElement recordTable = doc.createElement("recordtable");
            for (const NoteSpec &note : branches.at(b).notes) {
                ++noteNumber;
                // Decimal, padded with zeros to ten digits: note 101 lives in "0000000101", while
                // its id attribute stays "101".
                const QString dir = QString("%1").arg(noteNumber, 10, 10, QChar('0'));
                write_file(dataDir() + "/base/" + dir + "/text.html", html_of(note).toUtf8());
                for (auto it = note.pictures.cbegin(); it != note.pictures.cend(); ++it)
                    write_file(dataDir() + "/base/" + dir + "/" + it.key(), it.value());

                QDomElement record = doc.createElement("record");
                record.setAttribute("name", note.name);
                record.setAttribute("author", "");
                record.setAttribute("url", "");
                record.setAttribute("tags", "");
                record.setAttribute("ctime", "20250101000000");
                record.setAttribute("dir", dir);
                record.setAttribute("file", "text.html");
                record.setAttribute("id", QString::number(noteNumber));
                recordTable.appendChild(record);
            }
            // A branch without notes gets no recordtable element at all, rather than an empty one.
            if (!branches.at(b).notes.isEmpty())
                node.appendChild(recordTable);
            content.appendChild(node);
        }
        write_file(dataDir() + "/folvara.xml", doc.toByteArray(1));

        build_window(doc);
    }

    // The real main window, built and named as start-up does it.
    void build_window(const QDomDocument &doc) {
        window = std::make_unique<MainWindow>();
        window->setObjectName("mainwindow");
        pMainWindow = window.get();

        // Ids are collected in document order, so a nested branch would come right after its
        // parent. The list is appended to, not cleared, which fits one window per test.
        const QDomNodeList nodes = doc.elementsByTagName("node");
        for (int i = 0; i < nodes.size(); ++i)
            branchIds << nodes.at(i).toElement().attribute("id");

        pane = find_object<RecordTableScreen>("recordtableview");
        editor = find_object<MetaEditor>("editorview");
        model = pane->findChild<RecordTableModel *>("recordmodel");
        view = pane->findChild<RecordListScreen *>("recordview");
        // In Fatal mode a broken model rule aborts the test program at the change that caused it,
        // instead of merely being logged.
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);

        window->resize(800, 900);
        // The window has to be shown for header(), since isVisible() is false for a label while
        // its window is hidden.
        window->show();
    }

    // The branch's table as the tree holds it.
    RecordTableData *table(int branch) {
        // The item is looked up afresh on each call, so no table pointer is kept here across
        // changes to the tree.
        TreeItem *item = window->treeView->knowTreeModel->get_item_by_id(branchIds.at(branch));
        return item->recordtable_gettabledata();
    }

    // Makes the branch current in the tree, which hands its table to the note list.
    void show_branch(int branch) { window->set_tree_position({"0", branchIds.at(branch)}); }

    // The titles of a branch's notes as the base file on disk has them.
    QStringList saved_names(int branch) const {
        QDomDocument doc;
        doc.setContent(read_file(dataDir() + "/folvara.xml"));
        QStringList list;
        const QDomNodeList nodes = doc.elementsByTagName("node");
        for (int i = 0; i < nodes.size(); ++i) {
            const QDomElement node = nodes.at(i).toElement();
            if (node.attribute("id") != branchIds.at(branch))
                continue;
            // Starting from the branch's own recordtable keeps the notes of nested branches out.
            // Without that element the null node yields no records, and the result is an empty
            // list.
            const QDomNodeList records =
                node.firstChildElement("recordtable").elementsByTagName("record");
            for (int r = 0; r < records.size(); ++r)
                list << records.at(r).toElement().attribute("name");
        }
        return list;
    }

    QAction *action(const QString &text) const {
        for (QAction *a : pane->findChildren<QAction *>())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no action " << qPrintable(text);
        return nullptr;
    }

    // Belongs to the view, and is where select_rows and current_row meet.
    QItemSelectionModel *selection() const { return view->selectionModel(); }

    // Exactly these rows selected, with the cursor on a row of its own choosing (-1: the last
    // of the rows), as Ctrl-clicks leave it.
    void select_rows(const QList<int> &rows, int current = -1) {
        selection()->clearSelection();
        // Rows {0, 2} put the cursor on 2; with current = 1 it sits on row 1, which stays
        // unselected. No rows and no current give -1.
        const int cursorRow = current >= 0 ? current : (rows.isEmpty() ? -1 : rows.last());
        // NoUpdate moves the cursor without touching the selection, and the Select calls below add
        // rows without dropping earlier ones.
        selection()->setCurrentIndex(model->index(cursorRow, 0), QItemSelectionModel::NoUpdate);
        for (int row : rows)
            selection()->select(model->index(row, 0), QItemSelectionModel::Select);
    }

    // Titles from the table in memory; comparing them with saved_names shows whether a change has
    // reached the disk.
    QStringList names(int branch) {
        QStringList list;
        for (int row = 0; row < table(branch)->size(); ++row)
            list << table(branch)->get_field("name", row);
        return list;
    }

    // Gives -1 when there is no current note, as an invalid index has that row.
    int current_row() const { return selection()->currentIndex().row(); }

    QString note_dir(int branch, int row) {
        return dataDir() + "/base/" + table(branch)->get_field("dir", row);
    }

    // The note directory the editor is bound to, or "" when none.
    QString open_note() const { return editor->get_work_directory(); }

    // A missing label and a hidden one both give "<hidden>", which keeps them apart from a visible
    // label with empty text.
    QString header(const QString &label) const {
        auto *l = editor->findChild<QLabel *>("metaeditor_" + label);
        return l != nullptr && l->isVisible() ? l->text() : QString("<hidden>");
    }

    bool editor_editable() const {
        auto *area = editor->findChild<EditorTextArea *>("textarea");
        return area->textInteractionFlags().testFlag(Qt::TextEditable);
    }

    // Bare directory names sorted by name, unlike note_dir, which gives a full path.
    QStringList note_dirs_on_disk() const {
        return QDir(dataDir() + "/base").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<MainWindow> window;
    QStringList branchIds;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // These four are borrowed from the window's object tree: null before build_window, and not to
    // be used once the window is reset.
    RecordTableScreen *pane = nullptr;
    MetaEditor *editor = nullptr;
    RecordTableModel *model = nullptr;
    RecordListScreen *view = nullptr;
};

#endif // FOLVARA_NOTESTESTSUPPORT_H
