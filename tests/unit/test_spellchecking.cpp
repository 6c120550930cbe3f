// Spell checking: which words a dictionary rejects and by which dictionary, the suggestions, the
// personal word list, the marks in the editor (only on screen, never in the stored text), the
// context menu on a marked word, and checking turned off by a missing dictionary.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "editorconfig.h"
#include "editorcontextmenu.h"
#include "editortestsupport.h"
#include "main.h"
#include "modalscript.h"
#include "personaldictionary.h"
#include "spellchecker.h"
#include "spellmarker.h"

namespace {

// Small dictionaries with the two scripts of the tests, and one in a single-byte encoding.
void write_dictionaries(const QString &dir) {
    QDir().mkpath(dir);
    // These are Hunspell files: SET names the encoding, TRY lists the letters to try for
    // suggestions, and the .dic file starts with its word count, here 6 for the six words after
    // it.
    write_file(dir + "/en_US.aff", "SET UTF-8\nTRY esianrtolcdugmfphbyvkw\n");
    write_file(dir + "/en_US.dic", "6\nhello\nworld\nnote\ntext\nspelling\nwrite\n");
    write_file(dir + "/ru_RU.aff",
               QString("SET UTF-8\nTRY оеаинтсрвлкмдпуяызьбгчйхжшюцщэфъё\n").toUtf8());
    write_file(dir + "/ru_RU.dic", QString("3\nпривет\nмир\nзаметка\n").toUtf8());
}

// The bytes must agree with the SET line, hence toLatin1(): "ß" is one byte here but two in UTF-8.
// The directory is expected to exist, so write_dictionaries comes first.
void write_latin1_dictionary(const QString &dir) {
    write_file(dir + "/de_DE.aff", QString("SET ISO8859-1\nTRY enrstaüöä\n").toLatin1());
    write_file(dir + "/de_DE.dic", QString("2\ngröße\nstraße\n").toLatin1());
}

// Keeps the order of the marks and any repeats, so comparing the result with a list also checks
// how many marks there are and where they stand relative to each other.
QStringList texts(const QList<QTextCursor> &marks) {
    QStringList words;
    for (const QTextCursor &mark : marks)
        words << mark.selectedText();
    return words;
}

// Dictionaries and the personal list live in the test's temporary directory, so the results do not
// depend on what is installed on the machine.
class SpellCheckerTest : public FolvaraTest {
protected:
    void SetUp() override {
        FolvaraTest::SetUp();
        dictDir = tempDir->path() + "/dicts";
        write_dictionaries(dictDir);
    }

    QString personalPath() const { return tempDir->path() + "/" + PersonalDictionary::fileName; }

    QString dictDir;
};

TEST_F(SpellCheckerTest, EachWordIsJudgedByTheDictionaryOfItsScript) {
    // The third dictionary has to be there before the checker is built. It also gives the Latin
    // script two dictionaries: "hello" is only in the English one and must still pass under
    // "automatic".
    write_latin1_dictionary(dictDir);
    SpellChecker checker({dictDir}, personalPath());
    EXPECT_EQ(checker.languages(), QStringList({"de_DE", "en_US", "ru_RU"}));
    ASSERT_TRUE(checker.is_active());
    EXPECT_TRUE(checker.status().isEmpty());

    const struct {
        const char *language;
        const char *word;
        bool correct;
    } cases[] = {
        {"automatic", "hello", true},
        {"automatic", "Hello", true},
        {"automatic", "helo", false},
        {"automatic", "привет", true},
        {"automatic", "превет", false},
        // A script without a dictionary is left alone.
        {"automatic", "γεια", true},
        // A chosen language judges its own script only.
        {"en_US", "helo", false},
        {"en_US", "превет", true},
        {"ru_RU", "helo", true},
        {"ru_RU", "превет", false},
        // A dictionary that is not UTF-8 hears the word in its own encoding.
        {"de_DE", "größe", true},
        {"de_DE", "grösse", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.word);
        // The same checker is switched from case to case, so the table also shows that a new
        // choice takes effect without building another one.
        checker.set_checking(true, c.language);
        EXPECT_EQ(checker.is_correct(QString::fromUtf8(c.word)), c.correct);
    }

    // With checking off even "helo" passes, which "automatic" rejected in the table above.
    checker.set_checking(false, "automatic");
    EXPECT_FALSE(checker.is_active());
    EXPECT_TRUE(checker.is_correct("helo"));
}

TEST_F(SpellCheckerTest, SuggestionsComeLikeliestFirstAndAtMostSeven) {
    SpellChecker checker({dictDir}, personalPath());
    // value(0) gives an empty string when there are no suggestions, so a failure shows up as a
    // mismatch and not as a crash.
    EXPECT_EQ(checker.suggestions("helo").value(0), "hello");
    EXPECT_EQ(checker.suggestions("заметко").value(0), "заметка");
    // All nine words differ from "zat" in one letter, so there are more candidates than the limit
    // of seven. A second checker is built to read the changed file.
    write_file(dictDir + "/en_US.dic", "9\nbat\ncat\nfat\nhat\nmat\npat\nrat\nsat\nvat\n");
    SpellChecker many({dictDir}, personalPath());
    const QStringList words = many.suggestions("zat");
    EXPECT_EQ(words.size(), 7) << words.join(",").toStdString();
    EXPECT_EQ(many.suggestions("zat", 3).size(), 3);
}

TEST_F(SpellCheckerTest, AMissingDictionaryTurnsCheckingOffAndSaysSo) {
    SpellChecker checker({dictDir}, personalPath());
    // A chosen language without a dictionary does not fall back to the installed ones: the checker
    // goes inactive and accepts every word, and status() gives the reason.
    checker.set_checking(true, "fr_FR");
    EXPECT_FALSE(checker.is_active());
    EXPECT_TRUE(checker.is_correct("bonjuor"));
    EXPECT_EQ(checker.status(),
              "The spelling dictionary fr_FR is not installed: spell checking is off.");

    SpellChecker none({tempDir->path() + "/nowhere"}, personalPath());
    EXPECT_TRUE(none.languages().isEmpty());
    EXPECT_FALSE(none.is_active());
    EXPECT_TRUE(none.is_correct("helo"));
    EXPECT_TRUE(none.suggestions("helo").isEmpty());
    EXPECT_EQ(none.status(), "No spelling dictionary is installed: spell checking is off.");
    // The message belongs to checking that is wanted but impossible. Once the user turns checking
    // off there is nothing to report.
    none.set_checking(false, "automatic");
    EXPECT_TRUE(none.status().isEmpty());
}

TEST_F(SpellCheckerTest, PersonalWordsAreKeptInTheWorkDirectoryAndKnownInEveryLanguage) {
    SpellChecker checker({dictDir}, personalPath());
    // The program's name is known from the start.
    EXPECT_TRUE(checker.is_correct("Folvara"));
    ASSERT_FALSE(checker.is_correct("Folvaro"));
    // Another program added a word meanwhile: it stays.
    write_file(personalPath(), "Skrivo\n");
    // The checker was built before "Skrivo" reached the file, so adding a word must take in what
    // the file holds now. Writing out only the words known at the start would lose it. Each added
    // word is announced once, which makes two signals.
    QSignalSpy changed(&checker, &SpellChecker::verdicts_changed);
    ASSERT_TRUE(checker.add_to_dictionary("Folvaro"));
    ASSERT_TRUE(checker.add_to_dictionary("заметочка"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(checker.is_correct("Folvaro"));
    EXPECT_TRUE(checker.is_correct("заметочка"));
    EXPECT_EQ(QString::fromUtf8(read_file(personalPath())), "Skrivo\nFolvaro\nзаметочка\n");

    // A new start reads the list back.
    SpellChecker again({dictDir}, personalPath());
    EXPECT_TRUE(again.is_correct("Folvaro"));
    EXPECT_TRUE(again.is_correct("заметочка"));
    EXPECT_FALSE(again.is_correct("Folvarro"));

    // Ignored words are accepted for the session only.
    again.ignore("Folvarro");
    EXPECT_TRUE(again.is_correct("Folvarro"));
    // A third checker reads the same file and still rejects the word, so ignoring it wrote
    // nothing.
    EXPECT_FALSE(SpellChecker({dictDir}, personalPath()).is_correct("Folvarro"));
}

TEST_F(SpellCheckerTest, AListThatCannotBeWrittenIsLeftAsItWas) {
    const QString locked = tempDir->path() + "/locked";
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString path = locked + "/" + PersonalDictionary::fileName;
    write_file(path, "Skrivo\n");
    // The list can be read but not replaced, so the write fails while the old content is still
    // known.
    ASSERT_TRUE(make_undeletable(path));
    SpellChecker checker({dictDir}, path);
    QString reason;
    EXPECT_FALSE(checker.add_to_dictionary("Folvaro", &reason));
    EXPECT_FALSE(reason.isEmpty());
    // A word that could not be stored must not count as known either, or it would be accepted now
    // and rejected after the next start.
    EXPECT_FALSE(checker.is_correct("Folvaro"));
    // The lock is lifted before the last check, so that the temporary directory can be removed
    // afterwards.
    make_deletable(path);
    EXPECT_EQ(read_file(path), "Skrivo\n");
}

// No dictionary or editor is needed: words_to_check only picks out the ranges worth checking, from
// a text block and the font families that count as code.
TEST(SpellMarkerWords, WordsWithDigitsAddressesAndCodeAreNotChecked) {
    QTextDocument document;
    // Besides the kinds in the test's name, the single letter "x" is left out. An apostrophe stays
    // inside its word, as in "isn't", while the colon after "end" does not belong to it.
    document.setHtml("<p>Wrld isn't abc123 snake_case http://exampel.org/pagge www.exampel.com "
                     "someone@exampel.org x <span style=\"font-family:'Codefont'\">codde</span> "
                     "end: note</p>");
    const QTextBlock block = document.firstBlock();
    QStringList words;
    // Each pair is a start and a length within the block's own text, which is why the word is cut
    // from block.text() and not from the document.
    for (const auto &[start, length] : SpellMarker::words_to_check(block, {"Codefont"}))
        words << block.text().mid(start, length);
    EXPECT_EQ(words, QStringList({"Wrld", "isn't", "end", "note"}));
}

// Puts an editor on top of the small dictionaries. The dictionary directories are a static setting
// that outlives a test, so SetUp points it at the temporary directory and TearDown takes that
// back.
class SpellMarkingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        dictDir = tempDir->path() + "/dicts";
        write_dictionaries(dictDir);
        SpellChecker::set_dictionary_directories({dictDir});
    }

    void TearDown() override {
        // A test may have pointed this global at its editor. It is cleared first, so that it does
        // not outlive the editor.
        pMainWindow = nullptr;
        // A shown top-level editor tells its hidden parts of the close while it is destroyed.
        if (editor)
            editor->hide();
        if (second)
            second->hide();
        // The second editor goes before the base class takes down what the fixture shares with it.
        second.reset();
        EditorTest::TearDown();
        SpellChecker::set_dictionary_directories({});
    }

    SpellMarker *marker() const { return text_area()->findChild<SpellMarker *>(); }

    // The editor shown, with its marks brought up to date.
    QStringList marked() {
        // Marks depend on what is visible, so the editor is shown and its pending events are
        // handled first. update_marks() is then called directly, and the result does not hang on
        // when the marker would do it by itself.
        editor->show();
        QApplication::processEvents();
        marker()->update_marks();
        return texts(marker()->marks());
    }

    // The index in the plain text serves as a document position, since each paragraph break takes
    // one character in both. Only the first occurrence is found.
    int position_of(const QString &word) const {
        return static_cast<int>(document()->toPlainText().indexOf(word));
    }

    QString dictDir;
    std::unique_ptr<Editor> second;
};

TEST_F(SpellMarkingTest, MisspeltWordsOfBothScriptsAreMarkedButNotStored) {
    open_note(QString("<p>hello wrld привет мирр</p><p><span style=\"font-family:'DejaVu Sans "
                      "Mono'\">wrld</span> https://exampel.org</p>")
                  .toUtf8());
    editor->resize(500, 300);
    EXPECT_EQ(marked(), QStringList({"wrld", "мирр"}));

    // Typing changes the marks of that paragraph; the word at the cursor waits till it is left.
    QTextCursor cursor(document()->firstBlock());
    // The cursor ends up right behind "txet" after the typing, so that word still counts as being
    // written. The space moves the cursor off it, and the mark appears.
    cursor.movePosition(QTextCursor::EndOfBlock);
    text_area()->setTextCursor(cursor);
    QTest::keyClicks(text_area(), " txet");
    EXPECT_EQ(marked(), QStringList({"wrld", "мирр"}));
    QTest::keyClick(text_area(), Qt::Key_Space);
    EXPECT_EQ(marked(), QStringList({"wrld", "мирр", "txet"}));

    ASSERT_TRUE(editor->get_textarea_modified());
    ASSERT_TRUE(editor->save_textarea_full());
    const QString stored = QString::fromUtf8(read_file(noteDir + "/text.html"));
    EXPECT_TRUE(stored.contains("hello wrld привет мирр txet"));
    // These are plain substring checks on the whole stored file, so the note's text must not
    // contain such letters itself: a word like "bored" would fail the last one.
    EXPECT_FALSE(stored.contains("underline")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("wave")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("red")) << stored.toStdString();
    EXPECT_FALSE(document()->isModified());
}

TEST_F(SpellMarkingTest, AMarkIsARedWaveUnderTheWord) {
    open_note("<p>hello wrld</p>");
    editor->resize(400, 200);
    ASSERT_EQ(marked(), QStringList({"wrld"}));

    QTextCursor word(document());
    // cursorRect() uses the coordinates of the viewport, the same widget that is grabbed below.
    // The second position is 4 further on, the length of "wrld", so both rectangles frame the
    // word.
    word.setPosition(position_of("wrld"));
    const QRect start = text_area()->cursorRect(word);
    word.setPosition(position_of("wrld") + 4);
    const QRect end = text_area()->cursorRect(word);
    const QImage shot = text_area()->viewport()->grab().toImage();
    // The picture is kept for looking at; no check reads it.
    shot.save(QString(FOLVARA_BUILD_DIR) + "/spellmark.png");
    const auto red_pixels = [&shot](int left, int right, int top, int bottom) {
        int count = 0;
        for (int x = left; x < right; ++x)
            for (int y = top; y < bottom && y < shot.height(); ++y) {
                const QColor c = shot.pixelColor(x, y);
                // The limits leave room for smoothed edges. A pale red of 255, 120, 120 counts,
                // while black text fails the first condition and a white background the other two.
                if (c.red() > 200 && c.red() - c.green() > 60 && c.red() - c.blue() > 60)
                    ++count;
            }
        return count;
    };
    // The wave runs below the letters, so the search goes 4 pixels past the line. red_pixels stops
    // at the lower edge of the picture, as that may lie higher.
    EXPECT_GT(red_pixels(start.left(), end.left(), start.top(), end.bottom() + 4), 3);
    // The correct word has none.
    EXPECT_EQ(red_pixels(0, start.left() - 8, start.top(), end.bottom() + 4), 0);
}

TEST_F(SpellMarkingTest, ContextMenuReplacesAddsAndIgnores) {
    open_note("<p>hello helo <b>wrld</b> helo</p>");
    editor->resize(500, 200);
    ASSERT_EQ(marked(), QStringList({"helo", "wrld", "helo"}));

    EditorContextMenu *menu = editor->findChild<EditorContextMenu *>();
    // Starting from -1, each round searches from one past the last hit, so nth 0 gives the first
    // occurrence. The menu is asked one character further in: "helo" begins at 6, and position 7
    // lies inside it.
    const auto actions_at = [&](const QString &word, int nth = 0) {
        int at = -1;
        for (int i = 0; i <= nth; ++i)
            at = static_cast<int>(document()->toPlainText().indexOf(word, at + 1));
        const QList<QAction *> actions = marker()->context_actions(at + 1, menu);
        menu->set_word_actions(actions);
        return actions;
    };

    QList<QAction *> actions = actions_at("wrld");
    // Suggestions come first and the last three entries are fixed, so four entries mean at least
    // one suggestion. Counted from the end, "Add to dictionary" is at size - 3 and "Ignore" at
    // size - 2, however many suggestions there are. The triggers below rely on this.
    ASSERT_GE(actions.size(), 4);
    EXPECT_EQ(actions.first()->text(), "world");
    EXPECT_EQ(menu->actions().first(), actions.first());
    QStringList names;
    for (QAction *action : actions.mid(actions.size() - 3, 2))
        names << action->text();
    EXPECT_EQ(names, QStringList({"Add to dictionary", "Ignore"}));
    actions.first()->trigger();
    EXPECT_EQ(document()->toPlainText(), "hello helo world helo");
    // The replacement keeps the word's format.
    QTextCursor inWord(document());
    // Two characters in is inside the new word, so the format read there is its own and not that
    // of the plain text before it.
    inWord.setPosition(position_of("world") + 2);
    EXPECT_EQ(inWord.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(marked(), QStringList({"helo", "helo"}));

    // An unmarked word gets no spelling entries.
    EXPECT_TRUE(marker()->context_actions(position_of("hello") + 1, menu).isEmpty());

    // Ignore takes every occurrence, in this note and any other.
    actions = actions_at("helo");
    actions.at(actions.size() - 2)->trigger();
    EXPECT_TRUE(marked().isEmpty());

    document()->setPlainText("hello txet");
    EXPECT_EQ(marked(), QStringList({"txet"}));
    // Add to dictionary is known to the new-note dialog's editor at once, and kept.
    second = std::make_unique<Editor>(1, write_config(starter_editor_config()));
    second->get_textarea_document()->setPlainText("txet");
    second->show();
    QApplication::processEvents();
    SpellMarker *secondMarker = second->findChild<SpellMarker *>();
    // The second editor has a marker of its own, which must see the word as wrong first. Otherwise
    // its empty list after the adding would prove nothing.
    secondMarker->update_marks();
    ASSERT_EQ(secondMarker->marks().size(), 1);
    actions = actions_at("txet");
    actions.at(actions.size() - 3)->trigger();
    EXPECT_TRUE(marked().isEmpty());
    secondMarker->update_marks();
    EXPECT_TRUE(secondMarker->marks().isEmpty());
    // The exact content also shows that the ignored "helo" never reached the file.
    EXPECT_EQ(read_file(tempDir->path() + "/" + PersonalDictionary::fileName), "txet\n");
}

TEST_F(SpellMarkingTest, OnlyWhatIsOnScreenIsChecked) {
    QString html;
    // Each paragraph has exactly one misspelt word, so the number of marks equals the number of
    // paragraphs checked. Fewer than 40 out of 400 means that the rest was left alone.
    for (int i = 0; i < 400; ++i)
        html += QString("<p>hello %1 wrld</p>").arg(i);
    open_note(html.toUtf8());
    editor->resize(400, 200);
    const QStringList shown = marked();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LT(shown.size(), 40);
    const int firstMarkBlock = marker()->marks().first().block().blockNumber();
    EXPECT_LT(firstMarkBlock, 2);

    text_area()->verticalScrollBar()->setValue(text_area()->verticalScrollBar()->maximum());
    // Called only to bring the marks up to date after scrolling. They must now reach the last
    // paragraph, number 399, and those of the top must be gone.
    marked();
    ASSERT_FALSE(marker()->marks().isEmpty());
    EXPECT_EQ(marker()->marks().last().block().blockNumber(), 399);
    EXPECT_GT(marker()->marks().first().block().blockNumber(), 350);
}

TEST_F(SpellMarkingTest, SettingsPageTurnsCheckingOffAndTellsOfAMissingDictionary) {
    open_note("<p>hello wrld</p>");
    pMainWindow = editor.get();
    editor->resize(400, 200);
    ASSERT_EQ(marked(), QStringList({"wrld"}));

    // The step is set up before the click, because the dialog has to be filled in and accepted
    // while it is open. Each call opens a new dialog, so it shows the settings as last stored.
    const auto settings = [this](const std::function<void(QWidget *)> &fill) {
        ModalScript script;
        script.then([fill](QWidget *dialog) {
            fill(dialog);
            click_dialog_button(dialog, QDialogButtonBox::Ok);
        });
        tool("settings")->click();
    };
    settings([](QWidget *dialog) {
        auto *language = dialog->findChild<QComboBox *>("spelllanguage");
        ASSERT_NE(language, nullptr);
        QStringList items;
        for (int i = 0; i < language->count(); ++i)
            items << language->itemData(i).toString();
        // The list is built from the dictionaries found, with "automatic" in front.
        EXPECT_EQ(items, QStringList({"automatic", "en_US", "ru_RU"}));
        EXPECT_TRUE(dialog->findChild<QLabel *>("spellstatus")->isHidden());
        dialog->findChild<QCheckBox *>("spellcheck")->setChecked(false);
    });
    EXPECT_TRUE(marked().isEmpty());
    EditorConfig *config = editor->findChild<EditorConfig *>("editorconfig");
    EXPECT_FALSE(config->get_spell_check());

    // The chosen dictionary is removed from the system: checking is off without a word.
    QFile::remove(dictDir + "/ru_RU.dic");
    // Hidden before it is destroyed, for the same reason as in TearDown. The new editor starts
    // with the choice already in its configuration and finds its dictionary gone.
    editor->hide();
    editor.reset();
    make_editor(1, editor_config_with(starter_editor_config(), "spell_check_language", "ru_RU"));
    open_note("<p>hello wrld мирр</p>");
    // The old editor is destroyed, so the global has to be pointed at the new one before the
    // settings are opened.
    pMainWindow = editor.get();
    editor->resize(400, 200);
    // "wrld" stays unmarked too: the English dictionary does not step in for the chosen Russian
    // one.
    EXPECT_TRUE(marked().isEmpty());
    settings([](QWidget *dialog) {
        auto *status = dialog->findChild<QLabel *>("spellstatus");
        EXPECT_FALSE(status->isHidden());
        EXPECT_EQ(status->text(),
                  "The spelling dictionary ru_RU is not installed: spell checking is off.");
        auto *language = dialog->findChild<QComboBox *>("spelllanguage");
        // The missing language is still offered and selected, so opening the page and accepting it
        // does not quietly change the choice.
        EXPECT_EQ(language->currentData().toString(), "ru_RU");
        language->setCurrentIndex(language->findData("automatic"));
        // The message follows the selection at once, before the dialog is accepted.
        EXPECT_TRUE(status->isHidden());
    });
    // "automatic" now has only the English dictionary, so "wrld" is marked again, while "мирр" has
    // no dictionary for its script and is left alone.
    EXPECT_EQ(marked(), QStringList({"wrld"}));
}

} // namespace
