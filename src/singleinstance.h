#ifndef FOLVARA_SINGLEINSTANCE_H
#define FOLVARA_SINGLEINSTANCE_H

#include <QString>

#include <memory>

class QLockFile;

// Tells whether another instance of the same program runs for this user. The lock lives in the
// user's runtime directory, keyed by the program's path; a lock left behind by a crashed
// instance is recognised by its dead process and taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString &programPath);
    ~SingleInstance();

    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock if it is free; true when another running instance holds it.
    bool isRunning();

    QString lockFileName() const;

    static QString lock_file_name_for(const QString &programPath);

private:
    QString fileName;
    std::unique_ptr<QLockFile> lock;
};

#endif // FOLVARA_SINGLEINSTANCE_H
