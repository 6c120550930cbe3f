#ifndef FOLVARA_SYNCTHINGPAIR_H
#define FOLVARA_SYNCTHINGPAIR_H

#include <QByteArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <array>
#include <functional>
#include <memory>

// Two Syncthing instances (Debian's syncthing) that keep one folder in sync between two
// directories of this machine, as two machines would. Each has its own configuration
// directory; they find each other at fixed addresses on 127.0.0.1, with global and local
// discovery, relays, NAT traversal, STUN, usage reports and upgrades off, so nothing leaves the
// machine. The folder is rescanned every few seconds and watched for changes.
class SyncthingPair {
public:
    // The two directories kept in sync: what the first and the second machine have.
    SyncthingPair(const QString &root, const QString &first, const QString &second,
                  const QProcessEnvironment &environment);
    ~SyncthingPair();

    // Configures and starts both, and waits until they are connected; false with the reason.
    bool start(QString *reason);

    // Stops the two exchanging anything: each pauses the other device, as two machines apart.
    bool pause();
    bool resume();

    // Waits until both have scanned their folder, need nothing from each other, are idle, and
    // the two directories hold the same files, for a couple of looks in a row.
    // Meanwhile is called between the looks (to read what the programs print).
    bool wait_until_in_sync(int timeoutMs, QString *reason = nullptr,
                            const std::function<void()> &meanwhile = {});

    // The log of one instance (0 or 1), for a failure's message.
    QByteArray log(int which);

    static bool available();

private:
    struct Instance {
        QString home;
        QString folder;
        QString deviceId;
        int listenPort = 0;
        int guiPort = 0;
        std::unique_ptr<QProcess> process;
        QByteArray output;
    };

    bool configure(Instance &self, const Instance &other);
    // A REST call; the JSON of the answer, null on failure.
    QJsonDocument rest(Instance &self, const QByteArray &method, const QString &path);
    bool connected(Instance &self, const Instance &other);
    bool settled(Instance &self, const Instance &other, QString *reason);

    QString root;
    QProcessEnvironment environment;
    std::array<Instance, 2> instances;
    static constexpr const char *folderId = "folvara-data";
    static constexpr const char *apiKey = "folvara-e2e-key";
};

// Every file below a directory (the sync tool's own marker left out) with its content.
QMap<QString, QByteArray> folder_contents(const QString &directory);

#endif // FOLVARA_SYNCTHINGPAIR_H
