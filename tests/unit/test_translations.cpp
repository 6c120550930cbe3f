// The Russian interface: every translatable text of the program has a finished translation that
// keeps what the program relies on, and the compiled translation really translates.

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "editorcontextmenu.h"

namespace {

// The directory macros have to expand to string literals, because they are joined to the rest of
// the path at compile time. The tests therefore find both files from any working directory.
const QString russianTs = QStringLiteral(FOLVARA_SOURCE_DIR "/resource/translations/folvara_ru.ts");
const QString russianQm = QStringLiteral(FOLVARA_BUILD_DIR "/translations/folvara_ru.qm");

struct TsMessage {
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type; // empty for a finished translation, else "unfinished", "vanished", ...

    // Two messages are the same text only if context, source and comment all agree. The separator
    // U+001F cannot occur in XML 1.0 text, so the parts cannot run together: "ab" + "c" and "a" +
    // "bc" give different keys.
    QString key() const { return context + QChar(0x1f) + source + QChar(0x1f) + comment; }
    // Both conditions count: a message with a type attribute is not finished even if it has text,
    // and neither is one without a type whose translation is empty.
    bool finished() const { return type.isEmpty() && !translation.isEmpty(); }
    // Line breaks are written as \n so that each message stays on one line of a failure listing.
    QString shown() const {
        QString text = context + ": \"" + source + "\"";
        if (!comment.isEmpty())
            text += " (" + comment + ")";
        return text.replace("\n", "\\n");
    }
};

// Writes to error only on failure, so the caller has to pass in an empty string and test it
// afterwards. A file that cannot be opened gives an empty list; one that breaks off in the middle
// gives the messages read before the break, with error set.
QList<TsMessage> read_ts(const QString &fileName, QString *error) {
    QList<TsMessage> messages;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + fileName;
        return messages;
    }

    QXmlStreamReader xml(&file);
    QString context;
    // atEnd() also turns true after a parse error, so a malformed file ends the loop and is
    // reported below.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // A context's name stands before its messages, so the last name read applies to each
        // message until the next name comes.
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            TsMessage message;
            message.context = context;
            // Visits the direct children of the message and stops at its end tag. Each branch has
            // to consume its child completely, or the loop would go on inside that child.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"source") {
                    message.source = xml.readElementText();
                } else if (xml.name() == u"comment") {
                    message.comment = xml.readElementText();
                } else if (xml.name() == u"translation") {
                    // The attributes belong to the start tag and must be read before
                    // readElementText() moves the reader past it.
                    message.type = xml.attributes().value("type").toString();
                    // A translation may hold child elements, as plural forms do. Their text is
                    // joined here, where the default mode would raise a parse error.
                    message.translation =
                        xml.readElementText(QXmlStreamReader::IncludeChildElements);
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages.append(message);
        }
    }
    if (xml.hasError())
        *error = fileName + ": " + xml.errorString();
    return messages;
}

// What lupdate finds in the sources today, read from a scratch translation file.
QList<TsMessage> scan_sources(QString *error) {
    // The directory is removed when the function returns, so the scan has to be read before that;
    // the messages hold their own strings.
    QTemporaryDir dir;
    const QString scanned = dir.path() + "/scanned.ts";
    QProcess lupdate;
    // Error output is merged into standard output so that readAll() below can show it in the
    // failure text.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(FOLVARA_LUPDATE, {QStringLiteral(FOLVARA_SOURCE_DIR "/src"), "-ts", scanned,
                                    "-locations", "none", "-no-obsolete"});
    // The wait also fails if lupdate could not be started or runs longer than 60 seconds. Exit
    // status and code mean something only once the process has ended, hence the order.
    if (!lupdate.waitForFinished(60000) || lupdate.exitStatus() != QProcess::NormalExit ||
        lupdate.exitCode() != 0) {
        *error = "lupdate failed: " + QString::fromLocal8Bit(lupdate.readAll());
        return {};
    }
    return read_ts(scanned, error);
}

QString listing(const QStringList &lines) {
    return "  " + lines.join("\n  ") + "\n";
}

class RussianTranslationSource : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // One error string serves both reads: the assertion after the first ends the set-up unless
        // the string is still empty.
        scanned = scan_sources(&error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // An empty scan would let every comparison pass.
        ASSERT_GT(scanned.size(), 50) << "lupdate found almost no texts in src/";

        committed = read_ts(russianTs, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    QList<TsMessage> scanned;
    QList<TsMessage> committed;
};

const char *const updateHint =
    "Update the file with\n"
    "  lupdate src -ts resource/translations/folvara_ru.ts -locations none -no-obsolete\n"
    "and translate what it marks unfinished.\n";

TEST_F(RussianTranslationSource, EveryTranslatableTextHasAFinishedTranslation) {
    // Indexed by key, so each scanned text is one lookup; of two committed messages with the same
    // key the later one counts.
    QHash<QString, TsMessage> byKey;
    for (const TsMessage &message : committed)
        byKey.insert(message.key(), message);

    QStringList problems;
    for (const TsMessage &message : scanned) {
        const auto found = byKey.constFind(message.key());
        if (found == byKey.constEnd())
            problems << "missing:    " + message.shown();
        else if (!found->finished())
            problems << "unfinished: " + message.shown();
    }

    EXPECT_TRUE(problems.isEmpty())
        << problems.size() << " translatable text(s) in src/ without a finished Russian "
        << "translation in resource/translations/folvara_ru.ts:\n"
        << listing(problems).toStdString() << updateHint;
}

TEST_F(RussianTranslationSource, HoldsNoTextThatTheSourcesNoLongerHave) {
    // The opposite direction of the test above: together they demand that both files hold the same
    // set of keys.
    QSet<QString> inSources;
    for (const TsMessage &message : scanned)
        inSources.insert(message.key());

    QStringList stale;
    for (const TsMessage &message : committed)
        if (!inSources.contains(message.key()))
            stale << message.shown();

    EXPECT_TRUE(stale.isEmpty()) << stale.size()
                                 << " message(s) in resource/translations/folvara_ru.ts are no "
                                 << "longer in src/:\n"
                                 << listing(stale).toStdString() << updateHint;
}

// Placeholders, tags, line breaks, trailing blanks and mnemonics are what the code builds on: a
// text put together from pieces or filled in with arg() breaks when a translation loses them.
TEST_F(RussianTranslationSource, TranslationsKeepWhatTheProgramBuildsOn) {
    // Matches are sorted, since Russian word order may move them: "%1 of %2" and "%2 %1" agree.
    // Repetitions stay in the list, so "%1 %1" and "%1" differ.
    const auto all = [](const QString &text, const QRegularExpression &pattern) {
        QStringList found;
        for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
            found << match.captured();
        found.sort();
        return found;
    };
    const QRegularExpression placeholder("%\\d+");
    const QRegularExpression tag("<[^<>]+>");
    // Matches in any text, with an empty capture if no blanks end it. \z is the very end, whereas
    // $ would also match before a final line break.
    const QRegularExpression trailingBlanks("\\s*\\z");
    // One ampersand before a letter marks the mnemonic; "&&" is a plain ampersand.
    const QRegularExpression mnemonic("(?<!&)&(?=[^&\\s])",
                                      QRegularExpression::UseUnicodePropertiesOption);

    QStringList problems;
    for (const TsMessage &message : committed) {
        // Unfinished messages are reported by the first test; an empty translation would only add
        // noise here.
        if (!message.finished())
            continue;
        const QString &source = message.source;
        const QString &translation = message.translation;
        if (all(source, placeholder) != all(translation, placeholder))
            problems << "placeholders: " + message.shown();
        if (all(source, tag) != all(translation, tag))
            problems << "HTML tags:    " + message.shown();
        if (source.count('\n') != translation.count('\n'))
            problems << "line breaks:  " + message.shown();
        if (trailingBlanks.match(source).captured() != trailingBlanks.match(translation).captured())
            problems << "trailing:     " + message.shown();
        // Only the number is compared, because the letter changes with the language: "&Cut
        // note(s)" and "Вы&резать заметки" have one mnemonic each.
        if (all(source, mnemonic).size() != all(translation, mnemonic).size())
            problems << "mnemonic:     " + message.shown();
    }

    EXPECT_TRUE(problems.isEmpty()) << "Russian translations that differ from their English text "
                                    << "in what the program relies on:\n"
                                    << listing(problems).toStdString();
}

class RussianTranslationCompiled : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(translator.load(russianQm)) << russianQm.toStdString(); }

    // Asked directly in the first test, without being installed in the application.
    QTranslator translator;
};

TEST_F(RussianTranslationCompiled, TranslatesTextsOfEveryPart) {
    struct Case {
        const char *context;
        const char *source;
        const char *russian;
    };
    // The blanks at the start or end of a text are part of it and have to match too. "Ctrl+M" is
    // translated by itself, yet must be found in the file like the others.
    const Case cases[] = {
        {"main", "Critical error", "Критическая ошибка"},
        {"main", " Programm was closed.", " Программа будет закрыта."},
        {"MainWindow", "&File", "&Файл"},
        {"TreeScreen", "Insert a new sub item", "Добавить подветку"},
        {"TreeScreen", "You've selected ", "Выбрано веток: "},
        {"RecordTableScreen", "&Cut note(s)", "Вы&резать заметки"},
        {"Editor", "Bold (Ctrl+B)", "Полужирный (Ctrl+B)"},
        {"Editor", "Ctrl+M", "Ctrl+M"},
        {"XmlTree", "Cannot read file %1:\n%2.", "Невозможно прочитать файл %1:\n%2."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(translator.translate(c.context, c.source).toStdString(), c.russian)
            << c.context << ": " << c.source;

    // A text that is not found gives an empty string, not the source, so the matches above cannot
    // come from a fallback.
    EXPECT_TRUE(translator.translate("MainWindow", "No such text in the program").isEmpty());
}

TEST_F(RussianTranslationCompiled, WidgetBuiltAfterInstallingShowsRussian) {
    // The translator is installed only while the menu is built, so the texts read below were fixed
    // at that time, and later tests run without it.
    QCoreApplication::installTranslator(&translator);
    EditorContextMenu menu;
    QCoreApplication::removeTranslator(&translator);

    QStringList texts;
    // Separators carry no text and would leave empty pieces in the joined string.
    for (const QAction *action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts.join(" | ").toStdString(),
              "Отменить | Повторить | Вырезать | Копировать | Вставить | Вставить как простой "
              "текст | Выделить всё");
}

} // namespace
