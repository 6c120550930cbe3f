/*
 * Finds the installed Hunspell dictionaries, picks one for a word by its script and remembers the
 * answers. The constructor learns each dictionary's encoding and script without building a
 * Hunspell object; dictionary_for() has load() do that when a word first needs it. is_correct()
 * asks the ignored, personal and built-in words before Hunspell and keeps the result in verdicts.
 * Whatever changes an answer, be it the settings, an added word or an ignored one, has to end in
 * forget_verdicts(), which empties that cache and tells listeners to ask again.
 */
#include "spellchecker.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

#ifdef FOLVARA_HAVE_HUNSPELL
#include <hunspell/hunspell.hxx>
#else
// Without the library there are no dictionaries, and nothing is ever loaded.
class Hunspell {};
#endif

namespace {

// Empty means no override: dictionary_directories() then builds its default list.
QStringList overriddenDirectories;

// Hunspell speaks the encoding its dictionary declares; the note text is Unicode.
QByteArray convert(const QByteArray &text, const char *from, const char *to, bool *ok) {
    *ok = false;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // The conversion is done in one call, so the room is set beforehand; if it were too small,
    // iconv would return -1 and the whole conversion would count as failed.
    QByteArray out(text.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(text.constData());
    size_t inLeft = static_cast<size_t>(text.size());
    char *outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1))
        return {};
    // outLeft is the part of the buffer iconv did not fill. The two UTF-8 bytes of "é" get a
    // buffer of 2 * 4 + 16 = 24 bytes; one byte of ISO8859-1 is written, outLeft is 23, and one
    // byte remains.
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    *ok = true;
    return out;
}

// Cuts the ten characters of a "MICROSOFT-" prefix, so that "microsoft-cp1251" reaches iconv as
// "CP1251".
QByteArray iconv_name(const QByteArray &encoding) {
    const QByteArray upper = encoding.trimmed().toUpper();
    if (upper.startsWith("MICROSOFT-"))
        return upper.mid(10);
    return upper;
}

// An empty encoding, as when the affix file has no SET line, counts as UTF-8 too and bypasses
// iconv.
bool is_utf8(const QByteArray &encoding) {
    const QByteArray upper = encoding.trimmed().toUpper();
    return upper.isEmpty() || upper == "UTF-8" || upper == "UTF8";
}

// Counts letters by script and returns the commonest one. Letters of the unknown, inherited and
// common scripts are not counted, as they tell nothing about a language; a text with no other
// letters gives Script_Unknown.
QChar::Script majority_script(const QString &text) {
    QHash<int, int> counts;
    for (const QChar c : text)
        if (c.isLetter() && c.script() > QChar::Script_Common)
            ++counts[c.script()];
    int best = QChar::Script_Unknown;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return static_cast<QChar::Script>(best);
}

} // namespace

// A dictionary is filled in two stages: read_header() sets the encoding and script when it is
// found, and SpellChecker::load() later creates hunspell and replaces the encoding with the one
// Hunspell reports. Until then hunspell is null.
struct SpellChecker::Dictionary {
    QString name;
    QString affPath;
    QString dicPath;
    QByteArray encoding;
    QChar::Script script = QChar::Script_Unknown;
    bool loadTried = false;
    std::unique_ptr<Hunspell> hunspell;

    // For UTF-8 dictionaries this cannot fail; for others ok turns false when iconv cannot convert
    // the word, and the returned bytes must then not be used.
    QByteArray encode(const QString &word, bool *ok) const {
        if (is_utf8(encoding)) {
            *ok = true;
            return word.toUtf8();
        }
        return convert(word.toUtf8(), "UTF-8", iconv_name(encoding).constData(), ok);
    }

    // A failed conversion gives an empty string, which suggestions() drops and majority_script()
    // takes as having no script.
    QString decode(const QByteArray &text) const {
        if (is_utf8(encoding))
            return QString::fromUtf8(text);
        bool ok = false;
        const QByteArray utf8 = convert(text, iconv_name(encoding).constData(), "UTF-8", &ok);
        return ok ? QString::fromUtf8(utf8) : QString();
    }

    // The script from the letters the affix file suggests with, else from the first words.
    void read_header() {
        QFile aff(affPath);
        QByteArray tryLetters;
        if (aff.open(QIODevice::ReadOnly)) {
            while (!aff.atEnd()) {
                const QByteArray line = aff.readLine().trimmed();
                if (line.startsWith("SET "))
                    encoding = line.mid(4).trimmed();
                else if (line.startsWith("TRY "))
                    tryLetters = line.mid(4).trimmed();
                // SET and TRY may come in either order; once both are known the rest of the affix
                // file need not be read.
                if (!encoding.isEmpty() && !tryLetters.isEmpty())
                    break;
            }
        }
        // Decoding waits until the loop is over, because the SET line that names the encoding may
        // follow the TRY line.
        script = majority_script(decode(tryLetters));
        if (script > QChar::Script_Common)
            return;
        QFile dic(dicPath);
        if (!dic.open(QIODevice::ReadOnly))
            return;
        QByteArray sample;
        for (int i = 0; i < 3000 && !dic.atEnd(); ++i)
            sample += dic.readLine();
        // A majority is enough here although affix flags are counted with the words: in "слово/AB"
        // five Cyrillic letters outvote two Latin ones.
        script = majority_script(decode(sample));
    }
};

const QString SpellChecker::automaticLanguage = QStringLiteral("automatic");

SpellChecker::SpellChecker(const QStringList &dictionaryDirectories,
                           const QString &personalDictionaryPath, QObject *parent)
    : QObject(parent)
    , personal(personalDictionaryPath)
    , chosenLanguage(automaticLanguage) {
    find_dictionaries(dictionaryDirectories);
}

// Defined here and not in the header because destroying the map's unique_ptr members needs the
// complete Dictionary type.
SpellChecker::~SpellChecker() = default;

QStringList SpellChecker::dictionary_directories() {
    if (!overriddenDirectories.isEmpty())
        return overriddenDirectories;
    QStringList directories;
    for (const QString &dir : qEnvironmentVariable("DICPATH").split(':', Qt::SkipEmptyParts))
        directories << dir;
    // The order matters: find_dictionaries() keeps the first dictionary of each name, so one from
    // DICPATH or the home directory hides a system one of the same name.
    directories << QDir::homePath() + "/.local/share/hunspell"
                << "/usr/local/share/hunspell"
                << "/usr/share/hunspell"
                << "/usr/local/share/myspell"
                << "/usr/share/myspell"
                << "/usr/share/myspell/dicts";
    return directories;
}

void SpellChecker::set_dictionary_directories(const QStringList &directories) {
    overriddenDirectories = directories;
}

std::shared_ptr<SpellChecker> SpellChecker::shared(const QString &workDirectory) {
    // Dictionaries take many megabytes: the editors of a work directory hold one set of them.
    static QHash<QString, std::weak_ptr<SpellChecker>> checkers;
    // The directories are part of the key, so after set_dictionary_directories() a new checker is
    // made instead of handing out one built from the old list.
    const QString key =
        QDir(workDirectory).absolutePath() + "\n" + dictionary_directories().join('\n');
    // The map holds weak pointers, so the dictionaries are freed with the last editor that uses
    // them; an expired entry locks to null and is replaced below.
    std::shared_ptr<SpellChecker> checker = checkers.value(key).lock();
    if (!checker) {
        checker = std::make_shared<SpellChecker>(
            dictionary_directories(),
            QDir(workDirectory).absoluteFilePath(PersonalDictionary::fileName));
        checkers.insert(key, checker);
    }
    return checker;
}

void SpellChecker::find_dictionaries(const QStringList &directories) {
#ifdef FOLVARA_HAVE_HUNSPELL
    for (const QString &directory : directories) {
        const QStringList affixes = QDir(directory).entryList({"*.aff"}, QDir::Files, QDir::Name);
        for (const QString &aff : affixes) {
            const QString name = QFileInfo(aff).completeBaseName();
            const QString dic = directory + "/" + name + ".dic";
            // A hyphenation or thesaurus file is no dictionary; a name seen earlier wins.
            if (!QFileInfo(dic).isFile() || dictionaries.count(name) != 0 ||
                name.startsWith("hyph_"))
                continue;
            auto dictionary = std::make_unique<Dictionary>();
            dictionary->name = name;
            dictionary->affPath = directory + "/" + aff;
            dictionary->dicPath = dic;
            dictionary->read_header();
            // Without a known script no word could ever be matched to this dictionary. It is
            // dropped before its name is taken, so a later directory may still supply a usable one
            // of that name.
            if (dictionary->script <= QChar::Script_Common)
                continue;
            dictionaries[name] = std::move(dictionary);
        }
    }
#else
    Q_UNUSED(directories);
#endif
}

QStringList SpellChecker::languages() const {
    QStringList names;
    for (const auto &[name, dictionary] : dictionaries)
        names << name;
    return names;
}

// An empty language means the automatic one. Unchanged settings return early, which spares every
// listener a needless recheck.
void SpellChecker::set_checking(bool enabled, const QString &language) {
    const QString chosen = language.isEmpty() ? automaticLanguage : language;
    if (enabled == checkingWanted && chosen == chosenLanguage)
        return;
    checkingWanted = enabled;
    chosenLanguage = chosen;
    forget_verdicts();
}

bool SpellChecker::is_active() const {
    if (!checkingWanted)
        return false;
    if (chosenLanguage == automaticLanguage)
        return !dictionaries.empty();
    return dictionaries.count(chosenLanguage) != 0;
}

QString SpellChecker::status() const {
    if (!checkingWanted || is_active())
        return {};
    if (chosenLanguage == automaticLanguage)
        return tr("No spelling dictionary is installed: spell checking is off.");
    return tr("The spelling dictionary %1 is not installed: spell checking is off.")
        .arg(chosenLanguage);
}

// Leading characters that are not letters are passed over. Script_Unknown, for a word without
// letters, matches no dictionary, since find_dictionaries() stores none with that script.
QChar::Script SpellChecker::word_script(const QString &word) {
    for (const QChar c : word)
        if (c.isLetter())
            return c.script();
    return QChar::Script_Unknown;
}

// Returns null while checking is off, when no dictionary has the script, or when loading fails;
// is_correct() then accepts the word and suggestions() offers nothing.
SpellChecker::Dictionary *SpellChecker::dictionary_for(QChar::Script script) {
    if (!is_active())
        return nullptr;
    Dictionary *found = nullptr;
    if (chosenLanguage != automaticLanguage) {
        // is_active() has already found this name in the map, so at() does not throw.
        Dictionary *chosen = dictionaries.at(chosenLanguage).get();
        if (chosen->script == script)
            found = chosen;
    } else {
        // Among several dictionaries of one script the one of the user's own language wins,
        // then American English for the Latin script, then the first by name.
        const QString own = QLocale::system().name();
        const QString ownLanguage = own.section('_', 0, 0);
        // One more than the worst rank, so the first dictionary of the right script is always
        // taken. With the locale ru_RU and a Latin word, en_GB gets 3 and is taken, then en_US
        // gets 2 and replaces it. The strict comparison below leaves ties to the earlier name, as
        // the map is sorted by name.
        int bestRank = 4;
        for (const auto &[name, dictionary] : dictionaries) {
            if (dictionary->script != script)
                continue;
            const int rank = name == own                              ? 0
                             : name.section('_', 0, 0) == ownLanguage ? 1
                             : name == "en_US"                        ? 2
                                                                      : 3;
            if (rank < bestRank) {
                bestRank = rank;
                found = dictionary.get();
            }
        }
    }
    if (found == nullptr || !load(*found))
        return nullptr;
    return found;
}

bool SpellChecker::load(Dictionary &dictionary) {
#ifdef FOLVARA_HAVE_HUNSPELL
    if (!dictionary.loadTried) {
        // Set before the attempt, so that a dictionary is built at most once.
        dictionary.loadTried = true;
        dictionary.hunspell =
            std::make_unique<Hunspell>(QFile::encodeName(dictionary.affPath).constData(),
                                       QFile::encodeName(dictionary.dicPath).constData());
        // The declared encoding is the one Hunspell settled on.
        dictionary.encoding = QByteArray::fromStdString(dictionary.hunspell->get_dict_encoding());
        // Words added before this load are given to Hunspell here, after the encoding has been
        // settled, since encode() depends on it. Words added later arrive through
        // add_to_dictionary().
        for (const QString &word : personal.words()) {
            bool ok = false;
            const QByteArray encoded = dictionary.encode(word, &ok);
            if (ok)
                dictionary.hunspell->add(encoded.toStdString());
        }
        qDebug() << "Spelling dictionary" << dictionary.name << "loaded";
    }
    return dictionary.hunspell != nullptr;
#else
    Q_UNUSED(dictionary);
    return false;
#endif
}

// Answers from the cache when it can. Words without a dictionary are cached as correct too, while
// nothing is cached during inactive checking, because that case returns first.
bool SpellChecker::is_correct(const QString &word) {
    if (!is_active() || word.isEmpty())
        return true;
    const auto known = verdicts.constFind(word);
    if (known != verdicts.cend())
        return known.value();

    // The program's own names, which its starter notes are full of, are no misspellings.
    static const QSet<QString> ownNames = {"Folvara", "Skrivo"};
    bool correct = true;
    // These sets match the exact spelling only; other forms of a personal word, such as a
    // capitalised one, are left to Hunspell, which was given the word as well.
    if (!ignored.contains(word) && !personal.contains(word) && !ownNames.contains(word)) {
#ifdef FOLVARA_HAVE_HUNSPELL
        if (Dictionary *dictionary = dictionary_for(word_script(word))) {
            bool ok = false;
            const QByteArray encoded = dictionary->encode(word, &ok);
            // A word the dictionary cannot even write down is one it does not know.
            correct = ok && dictionary->hunspell->spell(encoded.toStdString());
        }
#endif
    }
    // The verdicts of a long session are many but small; a fresh start keeps them bounded.
    if (verdicts.size() > 200000)
        verdicts.clear();
    // Clearing a full cache emits no signal: the answers have not changed and are merely worked
    // out again.
    verdicts.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString &word, int limit) {
    QStringList words;
#ifdef FOLVARA_HAVE_HUNSPELL
    Dictionary *dictionary = dictionary_for(word_script(word));
    if (dictionary == nullptr)
        return words;
    bool ok = false;
    const QByteArray encoded = dictionary->encode(word, &ok);
    if (!ok)
        return words;
    for (const std::string &suggestion : dictionary->hunspell->suggest(encoded.toStdString())) {
        const QString decoded = dictionary->decode(QByteArray::fromStdString(suggestion));
        // Suggestions that cannot be decoded come back empty and are left out, and so are repeated
        // ones; neither uses up the limit.
        if (!decoded.isEmpty() && !words.contains(decoded))
            words << decoded;
        if (words.size() >= limit)
            break;
    }
#else
    Q_UNUSED(word);
    Q_UNUSED(limit);
#endif
    return words;
}

// The file is written first: if that fails, neither Hunspell nor the cache is touched and no
// signal is sent.
bool SpellChecker::add_to_dictionary(const QString &word, QString *reason) {
    if (!personal.add(word, reason))
        return false;
#ifdef FOLVARA_HAVE_HUNSPELL
    // Hunspell knows what else the word may look like: capitalised at a sentence's start.
    for (auto &[name, dictionary] : dictionaries) {
        bool ok = false;
        const QByteArray encoded = dictionary->encode(word, &ok);
        // Dictionaries not loaded yet are passed over, because load() will give them the whole
        // personal list.
        if (dictionary->hunspell && ok)
            dictionary->hunspell->add(encoded.toStdString());
    }
#endif
    forget_verdicts();
    return true;
}

// Kept in memory only, and matched exactly as written.
void SpellChecker::ignore(const QString &word) {
    ignored.insert(word);
    forget_verdicts();
}

// The cache must be empty before the signal goes out, or a listener that asks again at once would
// get the old answers.
void SpellChecker::forget_verdicts() {
    verdicts.clear();
    emit verdicts_changed();
}
