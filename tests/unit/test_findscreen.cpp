// The search pane over a real main window: which notes a query finds, in which order, the
// refusals, cancelling, the results and where activating one leads.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "globalparameters.h"
#include "main.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "notestestsupport.h"
#include "notetextcache.h"
#include "searchprogress.h"

namespace {

// Filled by position in the tests: {"hit", 0, 0, {"name"}} asks for any of the words, whole, in
// the name. The defaults mean the same, so a bare query is enough.
struct SearchOptions {
    QString query;
    int wordRegard = 0; // 0 any word, 1 all words
    int howExtract = 0; // 0 whole words, 1 substring
    QStringList fields{"name"};
};

// The pane's widgets, found as a user sees them.
struct FindPane {
    // Finds the pane first and everything else inside it, so the window must already be open. The
    // pointers are plain ones and go stale with the window; after reopening it, a new FindPane is
    // needed.
    explicit FindPane(QWidget *window)
        : screen(window->findChild<FindScreen *>("findscreendisp"))
        , text(screen->findChild<QLineEdit *>("findtext"))
        , start(screen->findChild<QPushButton *>("findstart"))
        , wordRegard(screen->findChild<QComboBox *>("wordregard"))
        , howExtract(screen->findChild<QComboBox *>("howextract"))
        , results(screen->findChild<QTableWidget *>("findtableview")) {}

    // The dialog the next search shows; every search ends with a fresh one.
    QProgressDialog *progress() const {
        // Looked up at each call and not kept like the other widgets, because a pointer taken
        // before a search would dangle after it.
        return screen->findChild<QProgressDialog *>("findprogress");
    }

    // The object name is the prefix plus the field: "author" gives "findinauthor".
    QCheckBox *field(const QString &name) const {
        return screen->findChild<QCheckBox *>("findin" + name);
    }

    // Goes through the widgets' own setters, so the pane reacts as it does to a user, including
    // storing the options. It starts no search.
    void set(const SearchOptions &options) {
        text->setText(options.query);
        wordRegard->setCurrentIndex(options.wordRegard);
        howExtract->setCurrentIndex(options.howExtract);
        // Fields that are not listed are unticked, so nothing carries over from an earlier search.
        for (const QString name : {"name", "author", "url", "tags", "text"})
            field(name)->setChecked(options.fields.contains(name));
    }

    void search(const SearchOptions &options) {
        set(options);
        // Return in the query line starts the search. The tests read the table right after this
        // call, so the search has to finish within the key press.
        QTest::keyClick(text, Qt::Key_Return);
    }

    // Reads the table from top to bottom, so comparing the list checks the order of the hits too.
    // Column 0 holds the note's name, column 1 its branch.
    QStringList column(int column) const {
        QStringList list;
        for (int row = 0; row < results->rowCount(); ++row)
            list << results->item(row, column)->text();
        return list;
    }

    // Opens a result by keyboard. The current cell decides which one, so it is set before the key
    // is sent.
    void activate(int row) {
        results->setFocus();
        results->setCurrentCell(row, 0);
        QTest::keyClick(results, Qt::Key_Return);
    }

    // Must stay the first member: members are initialized in the order of declaration, and the
    // others are searched for inside screen.
    FindScreen *screen;
    QLineEdit *text;
    QPushButton *start;
    QComboBox *wordRegard;
    QComboBox *howExtract;
    QTableWidget *results;
};

class FindScreenTest : public NotesWindowTest {
protected:
    void TearDown() override {
        // The cache is a single instance for the whole process. Without this, texts kept by one
        // test would still be in memory in the next.
        NoteTextCache::instance().clear();
        NotesWindowTest::TearDown();
    }
};

// A note of one branch: title, body, and the name of a picture it shows.
struct MatchNote {
    QString name;
    QString body;
    // Empty means that the note has no picture file; branch() then adds none.
    QString picture = QString();
};

// One row of the query table: the notes make up a single branch, and hits lists the expected names
// in the order of the results.
struct MatchCase {
    const char *label;
    SearchOptions options;
    QList<MatchNote> notes;
    QStringList hits;
};

// Turns the short form into the specification open_window takes. The order of the notes is kept,
// and with it their row numbers in the branch.
BranchSpec branch(const QString &name, const QList<MatchNote> &notes) {
    BranchSpec result{name, {}};
    for (const MatchNote &note : notes) {
        NoteSpec spec{note.name, note.body, {}};
        // The picture's content does not matter, only its file name, which a search in the text
        // must not find.
        if (!note.picture.isEmpty())
            spec.pictures.insert(note.picture, png_bytes(Qt::red));
        result.notes << spec;
    }
    return result;
}

} // namespace

// Each case runs twice in the same window, by the fast route and by the document route, and both
// must give the same list. A change to how one route splits words or strips markup therefore has
// to be matched in the other.
TEST_F(FindScreenTest, QueriesFindTheNotesTheyShouldByBothRoutes) {
    // Some rows differ by one detail. "alphabet beta" fails for the whole word "alpha" but passes
    // as a substring. A note named "alpha" with the text "beta" fails when all words are asked
    // for, since no single field holds both. "e-mail" splits into "e" and "mail", so as substrings
    // "hello" matches through its e, while "my_file" stays one word. "Straße" matches "straße!"
    // but not "STRASSE": case is ignored, yet ß is not expanded to ss.
    const QList<MatchCase> cases{
        {"all whole words, any order and case",
         {"Alpha, beta", 1, 0, {"name"}},
         {{"beta ALPHA", ""}, {"alphabet beta", ""}},
         {"beta ALPHA"}},
        {"all words as substrings",
         {"Alpha, beta", 1, 1, {"name"}},
         {{"beta ALPHA", ""}, {"alphabet beta", ""}, {"gamma", ""}},
         {"beta ALPHA", "alphabet beta"}},
        {"all words must stand in one field",
         {"alpha beta", 1, 0, {"name", "text"}},
         {{"alpha", "beta"}, {"alpha beta", "other"}, {"x", "beta and alpha"}},
         {"alpha beta", "x"}},
        {"a quoted phrase is its words",
         {"\"red car\"", 1, 0, {"name"}},
         {{"the car is red", ""}, {"red carpet", ""}},
         {"the car is red"}},
        {"e-mail is two whole words",
         {"e-mail", 1, 0, {"name"}},
         {{"mail from e", ""}, {"email", ""}, {"e mail", ""}},
         {"mail from e", "e mail"}},
        {"e-mail as any substring finds every e",
         {"e-mail", 0, 1, {"name"}},
         {{"hello", ""}, {"xyz", ""}, {"Mailbox", ""}},
         {"hello", "Mailbox"}},
        {"an underscore keeps one word",
         {"my_file", 0, 0, {"name"}},
         {{"my_file here", ""}, {"my file", ""}},
         {"my_file here"}},
        {"any word, whole, in the text",
         {"Straße ёлка", 0, 0, {"text"}},
         {{"one", "STRASSE"}, {"two", "Ёлка <b>ёж</b>"}, {"three", "straße!"}},
         {"two", "three"}},
        {"words inside markup or attributes are never found",
         {"secretword", 0, 1, {"text"}},
         {{"pic", "shown <span style=\"color:#secretword\">text</span>", "secretword.png"},
          {"plain", "a secretword here"}},
         {"plain"}},
        {"a link is found by its text, never by where it leads",
         {"folvara example garden", 0, 1, {"text"}},
         {{"note link", "see <a href=\"folvara://note/1234567890123456789\">the plan</a>"},
          {"web link", "<a href=\"https://example.org/x\">a page</a>"},
          {"shown", "the garden plan"}},
         {"shown"}},
        {"the words of a link's text are found",
         {"plan", 0, 0, {"text"}},
         {{"note link", "see <a href=\"folvara://note/1234567890123456789\">the plan</a>"},
          {"other", "nothing"}},
         {"note link"}},
        {"a picture separates the words around it",
         {"wordjoined", 0, 1, {"text"}},
         {{"pic", "word<img src=\"x.png\" />joined"}, {"plain", "wordjoined"}},
         {"plain"}},
    };

    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Everything of the previous case goes before a new window opens: cached texts, the
        // window, the global pointer to it and the recorded branch ids. The indexes used by the
        // helpers then refer to this case alone.
        NoteTextCache::instance().clear();
        window.reset();
        pMainWindow = nullptr;
        tester.reset();
        branchIds.clear();
        open_window({branch("b", c.notes)});
        FindPane pane(window.get());

        pane.search(c.options);
        EXPECT_EQ(pane.column(0), c.hits) << "fast route";

        // The same query again, now by the slower comparison route; the switch is turned back
        // afterwards.
        pane.screen->set_document_route(true);
        pane.search(c.options);
        EXPECT_EQ(pane.column(0), c.hits) << "document route";
        pane.screen->set_document_route(false);
    }
}

TEST_F(FindScreenTest, ASearchWithoutFieldsOrWordsIsRefusedAndKeepsTheResults) {
    open_window({branch("b", {{"apple pie", ""}, {"pear", ""}})});
    FindPane pane(window.get());
    // Gives the table a result, so that the refusals below have something they could wrongly
    // clear.
    pane.search({"apple", 0, 0, {"name"}});
    ASSERT_EQ(pane.column(0), QStringList({"apple pie"}));

    ModalScript script;
    // One step for each expected box, used in turn; both boxes are simply closed.
    script.then([](QWidget *box) { box->close(); }).then([](QWidget *box) { box->close(); });
    // No field ticked: the first box, even though the query is empty.
    pane.search({"", 0, 0, {}});
    // A query without any word character.
    pane.search({" .,;:-?! \"' ", 0, 0, {"name"}});
    // Waits for the script to have seen both boxes before their texts are compared.
    QTRY_COMPARE(script.seen.size(), 2);
    EXPECT_EQ(script.seen.at(0), "Cannot start find process: Verify that you selected fields for "
                                 "search for starting find process.");
    EXPECT_EQ(script.seen.at(1), "Can not start find process: The search request is too short. "
                                 "Enter at least one word.");
    // A refused search stops before the table is emptied, so the user keeps the last good results.
    EXPECT_EQ(pane.column(0), QStringList({"apple pie"}));
}

// The button follows the text at each change, in both directions. It starts disabled because the
// query line is empty in a new window.
TEST_F(FindScreenTest, TheFindButtonIsEnabledExactlyWhenThereIsAQuery) {
    open_window({branch("b", {{"x", ""}})});
    FindPane pane(window.get());
    EXPECT_FALSE(pane.start->isEnabled());
    pane.text->setText("x");
    EXPECT_TRUE(pane.start->isEnabled());
    pane.text->clear();
    EXPECT_FALSE(pane.start->isEnabled());
}

TEST_F(FindScreenTest, ResultsShowTheBranchWithTrimmedTagsAndActivationOpensTheNote) {
    open_window({branch("first", {{"hit none", ""}, {"miss", ""}}),
                 branch("second", {{"other", ""}, {"hit spaces", ""}, {"hit padded", ""}})});
    // Row 1 gets tags of blanks only and row 2 real tags with blanks around them, to tell "no
    // tags" from "tags to be trimmed".
    table(1)->set_field("tags", "   ", 1);
    table(1)->set_field("tags", "  garden, plan  ", 2);
    FindPane pane(window.get());
    pane.search({"hit", 0, 0, {"name"}});

    EXPECT_EQ(pane.column(0), QStringList({"hit none", "hit spaces", "hit padded"}));
    // Blank tags add no empty brackets. "  garden, plan  " loses its outer blanks but keeps the
    // one after the comma.
    EXPECT_EQ(pane.column(1), QStringList({"first", "second", "second (garden, plan)"}));

    // The third result lies in the second branch, so opening it has to change the branch in the
    // tree first and then the row in the table.
    pane.activate(2);
    // Compared by id, which names the branch whatever its position in the tree.
    EXPECT_EQ(window->treeView->knowTreeModel->getItem(window->treeView->get_current_item_index())
                  ->get_id(),
              branchIds.at(1));
    EXPECT_EQ(current_row(), 2);
    EXPECT_EQ(open_note(), note_dir(1, 2));

    // Back to the other branch, to show that the jump does not depend on which branch is current.
    pane.activate(0);
    EXPECT_EQ(current_row(), 0);
    EXPECT_EQ(open_note(), note_dir(0, 0));
}

namespace {

// Keys as the desktop sends them: to the window, which hands them to whatever has its keyboard.
void press_in_window(QWidget *window, const QString &keys) {
    // The window handle receives the key, so the focus decides who gets it. Sending it to a widget
    // directly would hide a lost focus. The conversion limits keys to Latin-1 characters.
    for (const QChar key : keys)
        QTest::keyClick(window->windowHandle(), key.toLatin1());
}

// Every progress dialog that is shown while it watches.
class ShownDialogs : public QObject {
public:
    // Installed on the application, so it sees the events of all objects, including dialogs
    // created after this point.
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QProgressDialog *>(watched))
                shown << dialog;
        // Returning false passes each event on, so watching changes nothing in the behaviour.
        return false;
    }

    // QPointer turns null when its dialog is deleted, which lets a test check afterwards that
    // nothing was left.
    QList<QPointer<QProgressDialog>> shown;
};

} // namespace

TEST_F(FindScreenTest, AfterASearchTheKeyboardIsWhereItWasAndNothingOfTheProgressStays) {
    struct Case {
        const char *label;
        int delay;
        bool dialogShows;
    };
    // The default delay is longer than a search of three notes should take, so no dialog appears.
    // A delay of 0 forces it to appear for the same search.
    const QList<Case> cases{
        {"a quick search shows no dialog", SearchProgress::defaultShowDelayMs, false},
        {"a search whose dialog showed", 0, true}};
    open_window({branch("first", {{"a hit", ""}, {"b", ""}, {"c hit", ""}})});
    window->show();
    // Focus and active window mean something only once the window system has activated the window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    FindPane pane(window.get());
    pane.screen->widget_show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        pane.screen->set_progress_delay(c.delay);
        pane.text->setFocus();
        QTRY_VERIFY(pane.text->hasFocus());
        pane.set({"hit", 0, 0, {"name"}});

        {
            // The inner block limits the watching to the search itself; the filter is gone before
            // the later checks.
            ShownDialogs dialogs;
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
            ASSERT_EQ(pane.column(0), QStringList({"a hit", "c hit"}));
            ASSERT_EQ(dialogs.shown.size(), c.dialogShows ? 1 : 0);
            for (const QPointer<QProgressDialog> &dialog : std::as_const(dialogs.shown))
                EXPECT_TRUE(dialog.isNull()) << "the dialog of the search is left standing";
        }
        // A modal widget left over would take the input away from the main window.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::activeWindow(), window.get());
        EXPECT_EQ(QApplication::focusWidget(), pane.text);

        // The query takes the next keys, and Enter on a hit opens its note.
        press_in_window(window.get(), "s");
        // "hit" plus the typed "s". The key arrived at the end of the query, so neither the focus
        // nor the cursor was lost, and the text was not selected, or "s" would have replaced it.
        EXPECT_EQ(pane.text->text(), "hits");
        pane.results->setFocus();
        // The second hit, "c hit", is the third note of the branch; hence row 2 in the check
        // below.
        pane.results->setCurrentCell(1, 0);
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        EXPECT_EQ(open_note(), note_dir(0, 2));
    }
}

TEST_F(FindScreenTest, AnOldResultOpensItsOwnNoteOrNothingAfterTheBaseChanged) {
    open_window({branch("first", {{"a hit", ""}, {"b", ""}, {"c hit", ""}}),
                 branch("second", {{"d", ""}})});
    FindPane pane(window.get());
    pane.search({"hit", 0, 0, {"name"}});
    ASSERT_EQ(pane.column(0), QStringList({"a hit", "c hit"}));
    // Taken before the move: the directory stays with the note, while its row number changes.
    const QString movedDir = note_dir(0, 2);

    // The note moved up within its branch: the result follows it.
    show_branch(1);
    // "c hit" goes from row 2 to row 1, so a result that remembered only its row would now open
    // "b".
    table(0)->moveup(2);
    pane.activate(1);
    EXPECT_EQ(current_row(), 1);
    EXPECT_EQ(open_note(), movedDir);

    // The note is gone: nothing changes, the status bar says why.
    show_branch(1);
    // Opens the note "d" of the second branch, giving a known state that the failed activations
    // must leave alone.
    select_rows({0});
    const QString shown = open_note();
    // Deletes "a hit", the note behind the first result. The table of results still lists it.
    table(0)->delete_record(0);
    pane.activate(0);
    EXPECT_EQ(open_note(), shown);
    // The tree stays on the second branch as well: the note is looked for before anything is
    // switched.
    EXPECT_EQ(window->treeView->knowTreeModel->getItem(window->treeView->get_current_item_index())
                  ->get_id(),
              branchIds.at(1));
    EXPECT_EQ(window->statusBar->currentMessage(),
              "The note of this search result no longer exists.");

    // The branch is gone.
    window->statusBar->clearMessage();
    KnowTreeModel *tree = window->treeView->knowTreeModel;
    // Removes the first branch from the top level, and with it "c hit", the note behind the second
    // result.
    ASSERT_TRUE(tree->removeRows(0, 1, QModelIndex()));
    pane.activate(1);
    EXPECT_EQ(open_note(), shown);
    EXPECT_EQ(window->statusBar->currentMessage(),
              "The branch of this search result no longer exists.");
}

TEST_F(FindScreenTest, ANoteSavedAfterASearchIsFoundByItsNewWordsOnly) {
    open_window({branch("b", {{"one", "oldword here"}, {"two", "nothing"}})});
    FindPane pane(window.get());
    const SearchOptions oldWord{"oldword", 0, 0, {"text"}};
    const SearchOptions newWord{"newword", 0, 0, {"text"}};
    pane.search(oldWord);
    ASSERT_EQ(pane.column(0), QStringList({"one"}));

    // Edited in the editor and not yet saved: the search saves it first.
    show_branch(0);
    select_rows({0});
    ASSERT_EQ(open_note(), note_dir(0, 0));
    // The text is changed in the editor itself, so at this point the file on disk still holds the
    // old words.
    auto *area = editor->findChild<EditorTextArea *>("textarea");
    area->selectAll();
    area->insertPlainText("newword instead");
    pane.search(newWord);
    EXPECT_EQ(pane.column(0), QStringList({"one"}));
    // The new word has reached the file although nobody saved by hand, so the search did it.
    EXPECT_TRUE(read_file(note_dir(0, 0) + "/text.html").contains("newword"));
    pane.search(oldWord);
    // The old word must be gone too; a text kept from the first search would still match it.
    EXPECT_TRUE(pane.column(0).isEmpty());

    // Saved once more, to the same length.
    area->selectAll();
    // "oldword instead" is as long as "newword instead", so the file's size alone cannot reveal
    // the change.
    area->insertPlainText("oldword instead");
    editor->save_textarea_full();
    pane.search(oldWord);
    EXPECT_EQ(pane.column(0), QStringList({"one"}));
    pane.search(newWord);
    EXPECT_TRUE(pane.column(0).isEmpty());
}

TEST_F(FindScreenTest, ANoteWithAForeignPathIsSearchedByItsFieldsOnly) {
    open_window({branch("b", {{"inside", "target"}, {"outside", "target"}})});
    // The file exists and contains the wanted word. If the text were read, the note would turn up
    // in the results.
    write_file(dataDir() + "/victim.html", "<p>target</p>");
    // From the base directory, ".." and "victim.html" lead to the file just written, one level
    // above the notes.
    table(0)->set_field("dir", "..", 1);
    table(0)->set_field("file", "victim.html", 1);
    FindPane pane(window.get());
    pane.search({"target", 0, 0, {"text"}});
    EXPECT_EQ(pane.column(0), QStringList({"inside"}));
    pane.search({"outside", 0, 0, {"name", "text"}});
    // A refused text does not drop the note from the search: its name still matches.
    EXPECT_EQ(pane.column(0), QStringList({"outside"}));
}

TEST_F(FindScreenTest, ANoteTextReachedThroughASymbolicLinkIsNeverRead) {
    open_window({branch("b", {{"dirlink", "plain"}, {"filelink", "plain"}, {"inside", "target"}})});
    // Lies beside the base directory, with the word searched for below, so following either link
    // would give a hit.
    write_file(dataDir() + "/outside/text.html", "<p>target</p>");
    FindPane pane(window.get());
    // Read once while all is in order, so that the cache knows the two texts.
    pane.search({"plain", 0, 0, {"text"}});
    ASSERT_EQ(pane.column(0), QStringList({"dirlink", "filelink"}));

    // The note directory of one and the text file of the other become links to the outside.
    ASSERT_TRUE(QDir(note_dir(0, 0)).removeRecursively());
    ASSERT_TRUE(QFile::link(dataDir() + "/outside", note_dir(0, 0)));
    ASSERT_TRUE(QFile::remove(note_dir(0, 1) + "/text.html"));
    ASSERT_TRUE(QFile::link(dataDir() + "/outside/text.html", note_dir(0, 1) + "/text.html"));
    pane.search({"target", 0, 0, {"text"}});
    // Only the note with its own ordinary file is found; both linked ones are passed over.
    EXPECT_EQ(pane.column(0), QStringList({"inside"}));
    // The texts kept from the first search contain "plain". They must not be served either once
    // the path has become a link.
    pane.search({"plain", 0, 0, {"text"}});
    EXPECT_TRUE(pane.column(0).isEmpty());
    pane.search({"filelink", 0, 0, {"name", "text"}});
    EXPECT_EQ(pane.column(0), QStringList({"filelink"}));
}

TEST_F(FindScreenTest, ManyNotesGiveTheSameHitsInWalkOrderByBothRoutesAndAgain) {
    // More notes than there are threads reading them, over several branches.
    QList<BranchSpec> branches;
    QStringList expected;
    // Three branches of 150 notes, 450 in all, enough to expose results that arrive in the order
    // the readers finish.
    for (int b = 0; b < 3; ++b) {
        QList<MatchNote> notes;
        for (int i = 0; i < 150; ++i) {
            const QString name = QString("n%1_%2").arg(b).arg(i);
            // Counts through all branches, so the pattern does not restart in each. The second
            // branch begins at number 150, and its first hit is n1_4, number 154 = 22 * 7.
            const bool hit = (b * 150 + i) % 7 == 0;
            notes << MatchNote{name, hit ? "<b>needle</b> here" : "hay <i>stack</i>"};
            if (hit)
                expected << name;
        }
        branches << branch(QString("b%1").arg(b), notes);
    }
    open_window(branches);
    FindPane pane(window.get());
    const SearchOptions options{"needle", 0, 0, {"name", "text"}};
    pane.search(options);
    EXPECT_EQ(pane.column(0), expected) << "first search";
    // One entry for each note, whether it matched or not.
    EXPECT_EQ(NoteTextCache::instance().entry_count(), 450);
    pane.search(options);
    EXPECT_EQ(pane.column(0), expected) << "repeated search";
    pane.screen->set_document_route(true);
    pane.search(options);
    EXPECT_EQ(pane.column(0), expected) << "document route";

    // Cancelled when the 200th note is reached: the hits among the 199 before it stay.
    pane.screen->set_document_route(false);
    NoteTextCache::instance().clear();
    // The handler below waits for exactly 200; with a longer interval the bar could jump past that
    // value.
    pane.screen->set_event_interval(0);
    // Fetched before the search starts, because this is the dialog that search will use, and it is
    // gone when the search ends.
    QProgressDialog *dialog = pane.progress();
    auto *bar = dialog->findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    QObject::connect(bar, &QProgressBar::valueChanged, dialog, [dialog](int value) {
        if (value == 200)
            dialog->cancel();
    });
    pane.search(options);
    QStringList before;
    // The 199 notes have the numbers 0 to 198. Hits run 0, 7, up to 196, which makes 29 names,
    // from n0_0 to n1_46.
    for (int i = 0; i < 199; i += 7)
        before << QString("n%1_%2").arg(i / 150).arg(i % 150);
    EXPECT_EQ(pane.column(0), before) << "cancelled";
}

TEST_F(FindScreenTest, AFreshStartSearchesTheKeptTextsAndReadsWhatChangedMeanwhile) {
    open_window({branch("b", {{"one", "apple pie"}, {"two", "pear tart"}, {"three", "plum jam"}})});
    FindPane pane(window.get());
    pane.search({"apple", 0, 0, {"text"}});
    ASSERT_EQ(pane.column(0), QStringList({"one"}));
    const QString store = NoteTextCache::instance().store_file();
    // The kept texts live in the work directory and not among the user's notes.
    EXPECT_TRUE(store.startsWith(globalParameters.getWorkDirectory() + "/")) << qPrintable(store);
    EXPECT_TRUE(QFile::exists(store));

    // Changed by another program while this one was not running.
    write_file(note_dir(0, 1) + "/text.html", "<p>apple crumble</p>");
    // Empties the memory but not the file, which is the state right after a program start.
    NoteTextCache::instance().clear();
    pane.search({"apple", 0, 0, {"text"}});
    // The second note is found by text that came from outside, so its kept copy was recognized as
    // outdated and read again.
    EXPECT_EQ(pane.column(0), QStringList({"one", "two"}));
    pane.search({"pear", 0, 0, {"text"}});
    EXPECT_TRUE(pane.column(0).isEmpty());
    pane.search({"plum", 0, 0, {"text"}});
    // The untouched note is still found after the fresh start.
    EXPECT_EQ(pane.column(0), QStringList({"three"}));
}

TEST_F(FindScreenTest, KeptTextsOutOfWalkOrderGiveTheSameHitsAndAreWrittenInIt) {
    QList<BranchSpec> branches;
    QStringList expected;
    for (int b = 0; b < 3; ++b) {
        QList<MatchNote> notes;
        for (int i = 0; i < 40; ++i) {
            const QString name = QString("n%1_%2").arg(b).arg(i);
            // 40 divides by 5, so each branch starts with a hit and holds eight: n0_0, n0_5 and so
            // on.
            const bool hit = (b * 40 + i) % 5 == 0;
            notes << MatchNote{name, hit ? "a <b>needle</b>" : "hay"};
            if (hit)
                expected << name;
        }
        branches << branch(QString("b%1").arg(b), notes);
    }
    open_window(branches);
    FindPane pane(window.get());
    const SearchOptions options{"needle", 0, 0, {"text"}};

    // Kept by another walk, in the opposite order: each text stands where this one does not
    // look for it first.
    NoteTextCache &cache = NoteTextCache::instance();
    cache.clear();
    // The same base directory the pane searches; the texts are kept under paths relative to it.
    cache.open_directory(QDir::cleanPath(dataDir() + "/base"));
    cache.begin_lookups();
    std::vector<NoteTextCache::Lookup> lookups;
    // Both loops run backwards, so n2_39 is kept first and n0_0 last, the exact reverse of the
    // search's walk.
    for (int b = 2; b >= 0; --b)
        for (int i = 39; i >= 0; --i)
            lookups.emplace_back(table(b)->get_field("dir", i) + "/text.html");
    for (size_t i = 0; i < lookups.size(); ++i) {
        // The position in this reversed walk, which is what puts the stored texts out of order for
        // the pane.
        lookups[i].order = int(i);
        // A lookup that is not ready after this still needs its text, so complete() has to run
        // before keep().
        cache.look_up(lookups[i]);
        if (!lookups[i].ready())
            cache.complete(lookups[i]);
        cache.keep(lookups[i]);
    }
    cache.end_lookups();
    cache.close_directory();
    // Written to disk first and then cleared from memory, so the search below has to start from
    // the file in its wrong order.
    ASSERT_TRUE(cache.save_store());
    cache.clear();

    pane.search(options);
    EXPECT_EQ(pane.column(0), expected) << "out of walk order";
    // Asked right after the search, while the file is still being rewritten. The hits do not wait
    // for that.
    EXPECT_TRUE(pane.screen->reordering_kept_texts()) << "written anew in walk order";
    // The rewrite has to end before the note is changed and the memory cleared, or the next search
    // would not start from the reordered file.
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.screen->reordering_kept_texts(); }));
    // A change by another program meanwhile is seen in the file written anew.
    write_file(note_dir(0, 1) + "/text.html", "<p>a needle</p>");
    // n0_1 now matches and belongs between n0_0 and n0_5, at index 1.
    expected.insert(1, "n0_1");
    cache.clear();
    pane.search(options);
    EXPECT_EQ(pane.column(0), expected) << "in walk order, after a fresh start";
    EXPECT_FALSE(pane.screen->reordering_kept_texts()) << "the file was in walk order";
    pane.search(options);
    EXPECT_EQ(pane.column(0), expected) << "repeated";
    pane.screen->set_document_route(true);
    pane.search(options);
    EXPECT_EQ(pane.column(0), expected) << "document route";
}

TEST_F(FindScreenTest, HitsAreShownWhileTheSearchRuns) {
    QList<MatchNote> notes;
    for (int i = 0; i < 40; ++i)
        notes << MatchNote{QString("n%1").arg(i), i % 2 == 0 ? "needle" : "hay"};
    open_window({branch("b", notes)});
    FindPane pane(window.get());
    pane.screen->set_event_interval(0);
    // Stays -1 if the bar never reaches the value, so a handler that did not run cannot pass for
    // an empty table.
    int shownAtHalf = -1;
    QProgressDialog *dialog = pane.progress();
    auto *bar = dialog->findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    QObject::connect(bar, &QProgressBar::valueChanged, dialog, [&](int value) {
        // Value 21 means that the 21st note is reached and 20 are done. Of those, n0, n2, up to
        // n18 are hits, so ten rows must already be visible.
        if (value == 21)
            shownAtHalf = pane.results->rowCount();
    });
    pane.search({"needle", 0, 0, {"text"}});
    EXPECT_EQ(shownAtHalf, 10);
    EXPECT_EQ(pane.results->rowCount(), 20);
}

// Runs on the base that MainWindowTest provides, whose branches are nested, and not on flat
// branches built for the test.
class FindScreenWalkTest : public MainWindowTest {};

TEST_F(FindScreenWalkTest, HitsComeInWalkOrderAndCancelKeepsTheHitsSoFar) {
    open_window();
    // A note in a branch that has children: its notes come before theirs.
    TreeItem *folvara = model()->get_item_by_id("1818");
    // Appended to the parent's own table, although its children hold notes already. That makes the
    // order of parent and child visible in the results.
    folvara->recordtable_gettabledata()->append_record({{"name", "Parent note"},
                                                        {"author", ""},
                                                        {"url", ""},
                                                        {"tags", ""},
                                                        {"ctime", ""},
                                                        {"dir", "0000001001"},
                                                        {"file", "text.html"},
                                                        {"id", "2000"}});
    FindPane pane(window.get());
    // Each title in the list below contains an "a", so this one-letter substring query returns the
    // complete walk.
    const SearchOptions everyTitle{"a", 0, 1, {"name"}};
    const QStringList walkOrder{
        "Parent note",           "Welcome to Folvara",       "Formatting in the editor",
        "A note with a picture", "Search, trash and safety", "Spring planting plan",
        "Books to read"};
    pane.search(everyTitle);
    EXPECT_EQ(pane.column(0), walkOrder);
    EXPECT_FALSE(pane.progress()->isVisible());

    // Cancel while the fourth note is reached: the three before it are the hits.
    pane.screen->set_event_interval(0);
    // A new dialog, not the one of the search above; it has to be fetched again before its bar can
    // be watched.
    QProgressDialog *dialog = pane.progress();
    auto *bar = dialog->findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    QObject::connect(bar, &QProgressBar::valueChanged, dialog, [dialog](int value) {
        if (value == 4)
            dialog->cancel();
    });
    pane.search(everyTitle);
    // The fourth note is reached but not evaluated, so "A note with a picture" is absent though it
    // would match.
    EXPECT_EQ(pane.column(0), walkOrder.mid(0, 3));
    EXPECT_FALSE(pane.progress()->isVisible());
}

TEST_F(FindScreenWalkTest, OptionsAreStoredAtOnceAndComeBackAtTheNextStart) {
    // Sets both options to the other value first, so the 1 read back below can only come from the
    // pane.
    folvaraconfig.set_findscreen_wordregard(0);
    folvaraconfig.set_findscreen_howextract(0);
    open_window();
    FindPane pane(window.get());
    // Changes the widgets without starting a search: the options must be stored at the change
    // itself.
    pane.set({"", 1, 1, {"author", "text"}});
    EXPECT_EQ(folvaraconfig.get_findscreen_wordregard(), 1);
    EXPECT_EQ(folvaraconfig.get_findscreen_howextract(), 1);
    EXPECT_FALSE(folvaraconfig.get_findscreen_find_in_field("name"));
    EXPECT_TRUE(folvaraconfig.get_findscreen_find_in_field("author"));
    EXPECT_TRUE(folvaraconfig.get_findscreen_find_in_field("text"));

    close_window();
    open_window();
    // The widgets of the first pane went with the closed window, so they are looked up again.
    FindPane again(window.get());
    EXPECT_EQ(again.wordRegard->currentIndex(), 1);
    EXPECT_EQ(again.howExtract->currentIndex(), 1);
    EXPECT_FALSE(again.field("name")->isChecked());
    EXPECT_TRUE(again.field("author")->isChecked());
    EXPECT_FALSE(again.field("url")->isChecked());
    EXPECT_TRUE(again.field("text")->isChecked());
}

TEST_F(FindScreenWalkTest, ShowingThePanePutsTheCursorIntoTheQuery) {
    open_window();
    window->show();
    // A widget in an inactive window does not report the focus, so the check below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    FindPane pane(window.get());
    pane.screen->widget_show();
    EXPECT_TRUE(folvaraconfig.get_findscreen_show());
    // The focus may arrive only after some events are handled, hence the retry. Visibility and the
    // stored setting change together in both directions.
    QTRY_VERIFY(pane.text->hasFocus());
    pane.screen->widget_hide();
    EXPECT_FALSE(pane.screen->isVisible());
    EXPECT_FALSE(folvaraconfig.get_findscreen_show());
}
