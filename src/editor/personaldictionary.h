#ifndef FOLVARA_PERSONALDICTIONARY_H
#define FOLVARA_PERSONALDICTIONARY_H

#include <QSet>
#include <QString>
#include <QStringList>

// The words the user added to the spelling dictionaries: one word a line in a UTF-8 file of the
// work directory, shared by every note and every language. The file is read again before each
// addition, so that words another program (or a hand edit) put there are kept, and written whole
// through a safe write: a failed write leaves the previous list as it was.
class PersonalDictionary {
public:
    static const QString fileName;

    explicit PersonalDictionary(const QString &path);

    const QString &path() const { return filePath; }
    QStringList words() const;
    bool contains(const QString &word) const;

    // False when the list could not be written; the reason tells why, the word is not added.
    bool add(const QString &word, QString *reason = nullptr);

private:
    void read();

    QString filePath;
    QStringList wordList;
    QSet<QString> wordSet;
};

#endif // FOLVARA_PERSONALDICTIONARY_H
