#ifndef FOLVARA_SPELLCHECKER_H
#define FOLVARA_SPELLCHECKER_H

#include <QChar>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

#include "personaldictionary.h"

// Tells misspelt words from correct ones with the Hunspell dictionaries installed on the system
// and the user's personal word list. A dictionary is known by its name (en_US, ru_RU), loaded
// the first time a word needs it, and judges only the words written in its own script: in the
// automatic language every script has its dictionary, so Russian and English words in one note
// are each checked by theirs; a chosen language leaves words of other scripts alone.
//
// Every editor of one work directory shares one checker (shared()), so a word added in one note
// is known in all of them at once. Checking is off while it is switched off in the settings or
// while no installed dictionary fits the chosen language; nothing is reported then but what
// status() says.
class SpellChecker : public QObject {
    Q_OBJECT

public:
    static const QString automaticLanguage;

    SpellChecker(const QStringList &dictionaryDirectories, const QString &personalDictionaryPath,
                 QObject *parent = nullptr);
    ~SpellChecker() override;

    // Where dictionaries are looked for: the directories of $DICPATH, then the system's places.
    static QStringList dictionary_directories();
    // Replaces that list for the checkers made afterwards; an empty list restores the default.
    static void set_dictionary_directories(const QStringList &directories);
    // The checker of a work directory, with its personal word list there.
    static std::shared_ptr<SpellChecker> shared(const QString &workDirectory);

    // Names of the installed dictionaries, sorted.
    QStringList languages() const;

    void set_checking(bool enabled, const QString &language);
    bool checking_wanted() const { return checkingWanted; }
    QString language() const { return chosenLanguage; }
    // Whether words are checked now: wanted, and a dictionary fits the language.
    bool is_active() const;
    // Empty while checking is on or switched off; otherwise why it is off.
    QString status() const;

    // False for a word that a dictionary of its script rejects; true for correct words, words
    // of scripts without a dictionary, and everything while checking is off.
    bool is_correct(const QString &word);
    // At most limit replacements, the likeliest first.
    QStringList suggestions(const QString &word, int limit = 7);

    // Into the personal word list. False when it could not be written; reason says why.
    bool add_to_dictionary(const QString &word, QString *reason = nullptr);
    // Accepted until the program ends, in every note.
    void ignore(const QString &word);

    // The script of a word: that of its first letter.
    static QChar::Script word_script(const QString &word);

signals:
    // What is correct changed: marks have to be made again.
    void verdicts_changed();

private:
    struct Dictionary;

    void find_dictionaries(const QStringList &directories);
    // The dictionary that judges words of this script, loaded on first use; null for none.
    Dictionary *dictionary_for(QChar::Script script);
    bool load(Dictionary &dictionary);
    void forget_verdicts();

    std::map<QString, std::unique_ptr<Dictionary>> dictionaries;
    PersonalDictionary personal;
    QSet<QString> ignored;
    QHash<QString, bool> verdicts;
    bool checkingWanted = true;
    QString chosenLanguage;
};

#endif // FOLVARA_SPELLCHECKER_H
