#ifndef FOLVARA_SINGLEINSTANCE_H
#define FOLVARA_SINGLEINSTANCE_H

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// Tells whether another instance of the same program runs for this user. The lock lives in the
// user's runtime directory, keyed by the program's path; a lock left behind by a crashed
// instance is recognised by its dead process and taken over. The instance that holds the lock
// also listens on a local socket beside it, so that a later start can ask it to come forward
// instead of leaving the user with a window hidden in the tray.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString &programPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock if it is free; true when another running instance holds it.
    bool isRunning();

    // Starts answering later starts; call once the lock is held.
    bool listen();

    // Asks the running instance to show its window; false when nobody answered in time.
    bool ask_running_instance_to_show(int timeoutMs = 2000) const;

    // Stops answering and gives the lock up, so that a new start of the program runs while this
    // process is still on its way out.
    void release();

    QString lockFileName() const;
    QString serverName() const;

    static QString lock_file_name_for(const QString &programPath);

signals:
    void show_requested();

private:
    void read_request();

    QString fileName;
    std::unique_ptr<QLockFile> lock;
    QLocalServer *server;
};

#endif // FOLVARA_SINGLEINSTANCE_H
