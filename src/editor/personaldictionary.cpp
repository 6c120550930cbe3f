/*
 * Holds the personal words twice, as a list in file order for writing and as a set for lookups and
 * duplicate checks; read() only appends to both, and add() enters a new word only once the file
 * has been written.
 */
#include "personaldictionary.h"

#include <QFile>

#include "filehelpers.h"

const QString PersonalDictionary::fileName = QStringLiteral("personal_dictionary.txt");

PersonalDictionary::PersonalDictionary(const QString &path)
    : filePath(path) {
    read();
}

void PersonalDictionary::read() {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &line : text.split('\n')) {
        const QString word = line.trimmed();
        if (!word.isEmpty() && !wordSet.contains(word)) {
            wordSet.insert(word);
            wordList << word;
        }
    }
}

QStringList PersonalDictionary::words() const {
    return wordList;
}

bool PersonalDictionary::contains(const QString &word) const {
    return wordSet.contains(word);
}

bool PersonalDictionary::add(const QString &word, QString *reason) {
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty() || trimmed.contains('\n'))
        return false;
    read();
    if (wordSet.contains(trimmed))
        return true;

    // The new list is built apart from the members, so when the save fails both wordList and
    // wordSet stay without the word and still agree with each other.
    QStringList written = wordList;
    written << trimmed;
    if (save_file_safely(filePath, (written.join('\n') + '\n').toUtf8(), false, reason) !=
        SafeSaveResult::Saved)
        return false;
    wordList = written;
    wordSet.insert(trimmed);
    return true;
}
