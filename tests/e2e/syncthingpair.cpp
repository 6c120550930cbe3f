/*
 * Runs two Syncthing instances on this machine that share one folder, and tells a test when both
 * copies agree. start() has to come first: it creates the identities, writes both configurations,
 * launches the processes and waits for the connection. From then on everything is asked through
 * each instance's local REST interface by way of rest(), which blocks until the answer is there
 * and also gathers the process output for log(). Being in sync is judged from two sides, by what
 * the instances report and by comparing the files themselves.
 */
#include "syncthingpair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// Listening on port 0 lets the system choose a free port. The probe gives it up on return, because
// Syncthing has to bind it itself; 0 means that none was found.
int free_port() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The escaped characters include the ampersand, the angle brackets and the double quote, which is
// what a value inside a double-quoted XML attribute needs. A folder called "R&D" would otherwise
// make the configuration unreadable.
QString xml_escaped(const QString &text) {
    return text.toHtmlEscaped();
}

} // namespace

// Maps each file's path relative to the directory to its bytes, so two folders can be compared
// with ==. The directory must come without a trailing slash: for "/tmp/a" the file
// "/tmp/a/b/c.txt" is cut after 7 characters and becomes "b/c.txt". Conflict copies are kept as
// content, and so is .stignore, which Syncthing does not transfer; both folders need the same one
// to compare equal.
QMap<QString, QByteArray> folder_contents(const QString &directory) {
    QMap<QString, QByteArray> contents;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(directory.size() + 1);
        // The tool's own files, those in transit, and what the test has it ignore (each
        // machine's lock of its program) are no content of the folder.
        const QString bare = it.fileName();
        if (name.startsWith(".stfolder") || name.startsWith(".stversions") ||
            (bare.startsWith(".syncthing.") && bare.endsWith(".tmp")) ||
            (bare.startsWith(".folvara-") && bare.endsWith(".lock")))
            continue;
        QFile file(path);
        // A file that cannot be opened, perhaps because it vanished after being listed, is entered
        // as empty rather than left out.
        contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return contents;
}

bool SyncthingPair::available() {
    return !QStandardPaths::findExecutable("syncthing").isEmpty();
}

// Only records the paths and settings; nothing runs before start(). The parameter hides the member
// of the same name, hence this->environment.
SyncthingPair::SyncthingPair(const QString &root, const QString &first, const QString &second,
                             const QProcessEnvironment &environment)
    : root(root)
    , environment(environment) {
    instances[0].home = root + "/syncthing-1";
    instances[1].home = root + "/syncthing-2";
    instances[0].folder = first;
    instances[1].folder = second;
    // No upgrade, no default folder, no restart by itself.
    this->environment.insert("STNOUPGRADE", "1");
    this->environment.insert("STNODEFAULTFOLDER", "1");
    this->environment.insert("STNORESTART", "1");
}

SyncthingPair::~SyncthingPair() {
    for (Instance &instance : instances) {
        // After a start() that failed halfway, an instance may have no process at all.
        if (!instance.process || instance.process->state() == QProcess::NotRunning)
            continue;
        // Shutting down over REST lets the instance close its database properly; the kill is for
        // one that does not answer or does not finish.
        rest(instance, "POST", "/rest/system/shutdown");
        if (!instance.process->waitForFinished(5000)) {
            instance.process->kill();
            instance.process->waitForFinished(5000);
        }
    }
}

// Returns everything since the start, not just what is new: rest() moves output into the same
// buffer, and this adds what has arrived since.
QByteArray SyncthingPair::log(int which) {
    Instance &instance = instances.at(which);
    if (instance.process)
        instance.output += instance.process->readAll();
    return instance.output;
}

// Replaces the configuration that "syncthing generate" wrote. It uses the device ids and listening
// ports of both sides, so both instances must have theirs before either is configured.
bool SyncthingPair::configure(Instance &self, const Instance &other) {
    const QString escapedFolder = xml_escaped(self.folder);
    // All eight values go in with one arg() call, which does not look for placeholders in inserted
    // text, so a folder path containing "%3" stays as it is. The lone percent signs of the units
    // are no placeholders, since no digit follows them.
    const QByteArray config =
        QString(
            "<configuration version=\"36\">\n"
            "  <folder id=\"%1\" label=\"folvara\" path=\"%2\" type=\"sendreceive\" "
            "rescanIntervalS=\"2\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\">\n"
            "    <device id=\"%3\"></device>\n"
            "    <device id=\"%4\"></device>\n"
            "    <minDiskFree unit=\"%\">0</minDiskFree>\n"
            // Unset it would be 0, and the older of two versions changed at once would go.
            "    <maxConflicts>10</maxConflicts>\n"
            "    <markerName>.stfolder</markerName>\n"
            "  </folder>\n"
            "  <device id=\"%3\" name=\"self\"><address>dynamic</address></device>\n"
            "  <device id=\"%4\" name=\"other\"><address>tcp://127.0.0.1:%5</address></device>\n"
            "  <gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:%6</address>"
            "<apikey>%7</apikey></gui>\n"
            "  <options>\n"
            "    <listenAddress>tcp://127.0.0.1:%8</listenAddress>\n"
            "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
            "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
            "    <relaysEnabled>false</relaysEnabled>\n"
            "    <natEnabled>false</natEnabled>\n"
            "    <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
            "    <stunServer></stunServer>\n"
            "    <announceLANAddresses>false</announceLANAddresses>\n"
            "    <startBrowser>false</startBrowser>\n"
            "    <urAccepted>-1</urAccepted>\n"
            "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
            "    <crashReportingEnabled>false</crashReportingEnabled>\n"
            "    <reconnectionIntervalS>1</reconnectionIntervalS>\n"
            "    <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n"
            "  </options>\n"
            "</configuration>\n")
            .arg(folderId, escapedFolder, self.deviceId, other.deviceId,
                 QString::number(other.listenPort), QString::number(self.guiPort), apiKey,
                 QString::number(self.listenPort))
            .toUtf8();
    QFile file(self.home + "/config.xml");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(config) != config.size())
        return false;
    // The folder's marker, which Syncthing wants before it shares a folder.
    return QDir().mkpath(self.folder + "/.stfolder");
}

// Works in passes over both instances, because each configuration names the other's id and port.
// On failure it returns false with the cause in reason, which must not be null; processes already
// started are left to the destructor.
bool SyncthingPair::start(QString *reason) {
    for (Instance &instance : instances) {
        QProcess generate;
        generate.setProcessEnvironment(environment);
        generate.start("syncthing", {"generate", "--home=" + instance.home, "--no-default-folder",
                                     "--skip-port-probing"});
        if (!generate.waitForFinished(60000) || generate.exitCode() != 0) {
            *reason = "syncthing generate failed: " + generate.readAll();
            return false;
        }
        QProcess id;
        id.setProcessEnvironment(environment);
        // With --device-id the command prints the id that belongs to the generated certificate and
        // ends, without serving anything.
        id.start("syncthing", {"serve", "--home=" + instance.home, "--device-id"});
        if (!id.waitForFinished(60000) || id.exitCode() != 0) {
            *reason = "no device id: " + id.readAll();
            return false;
        }
        instance.deviceId = QString::fromLatin1(id.readAllStandardOutput().trimmed());
        instance.listenPort = free_port();
        instance.guiPort = free_port();
    }
    for (int i = 0; i < 2; ++i) {
        // 1 - i is the other instance: 0 is paired with 1, and 1 with 0.
        if (!configure(instances[i], instances[1 - i])) {
            *reason = "could not write the configuration of " + instances[i].home;
            return false;
        }
    }
    for (Instance &instance : instances) {
        instance.process = std::make_unique<QProcess>();
        instance.process->setProcessEnvironment(environment);
        // With both channels merged, readAll() also returns what goes to standard error, in the
        // order it was written.
        instance.process->setProcessChannelMode(QProcess::MergedChannels);
        instance.process->start("syncthing", {"serve", "--home=" + instance.home, "--no-browser",
                                              "--no-restart", "--no-upgrade"});
        if (!instance.process->waitForStarted(10000)) {
            *reason = "syncthing did not start";
            return false;
        }
    }
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // Both sides have to report the connection. While an instance is not answering yet, rest()
        // gives a null document, which connected() takes as no, so the loop simply tries again.
        if (connected(instances[0], instances[1]) && connected(instances[1], instances[0]))
            return true;
        QThread::msleep(200);
    }
    *reason = "the two instances did not connect";
    return false;
}

// Sends one request and waits for it in a local event loop, so other pending events of the test
// are handled meanwhile. A null document means that the request failed, and nothing else: a
// successful answer without JSON, such as the empty one to a pause, becomes {"ok": true}.
QJsonDocument SyncthingPair::rest(Instance &self, const QByteArray &method, const QString &path) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1%2").arg(self.guiPort).arg(path)));
    request.setRawHeader("X-API-Key", apiKey);
    // Also guarantees that the loop below ends when the instance accepts the request but never
    // answers.
    request.setTransferTimeout(10000);
    QNetworkReply *reply = manager.sendCustomRequest(request, method);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    if (self.process)
        self.output += self.process->readAll();
    if (!ok)
        return QJsonDocument();
    const QJsonDocument answer = QJsonDocument::fromJson(body);
    // Some calls answer with nothing at all.
    return answer.isNull() ? QJsonDocument(QJsonObject{{"ok", true}}) : answer;
}

// Each missing step on the way, from a failed request to an unknown device, yields an empty object
// and in the end false.
bool SyncthingPair::connected(Instance &self, const Instance &other) {
    const QJsonDocument answer = rest(self, "GET", "/rest/system/connections");
    return answer.object()
        .value("connections")
        .toObject()
        .value(other.deviceId)
        .toObject()
        .value("connected")
        .toBool();
}

// Each side is told to pause its link to the other. If the first request fails, the second is not
// sent.
bool SyncthingPair::pause() {
    return !rest(instances[0], "POST", "/rest/system/pause?device=" + instances[1].deviceId)
                .isNull() &&
           !rest(instances[1], "POST", "/rest/system/pause?device=" + instances[0].deviceId)
                .isNull();
}

// Only asks for the links again and does not wait for them; wait_until_in_sync() does, since
// settled() requires a connection.
bool SyncthingPair::resume() {
    return !rest(instances[0], "POST", "/rest/system/resume?device=" + instances[1].deviceId)
                .isNull() &&
           !rest(instances[1], "POST", "/rest/system/resume?device=" + instances[0].deviceId)
                .isNull();
}

// Asks one instance for both directions: what it still needs itself, and what it believes the
// other still needs. A failed request leaves an empty object, whose state is not "idle" and whose
// completion is 0, so it never counts as settled.
bool SyncthingPair::settled(Instance &self, const Instance &other, QString *reason) {
    if (!connected(self, other)) {
        *reason = "not connected";
        return false;
    }
    const QJsonObject status =
        rest(self, "GET", QString("/rest/db/status?folder=") + folderId).object();
    const QJsonObject completion =
        rest(self, "GET",
             QString("/rest/db/completion?folder=%1&device=%2").arg(folderId, other.deviceId))
            .object();
    if (status.value("state").toString() != "idle" || status.value("needTotalItems").toInt() != 0) {
        *reason = "state " + status.value("state").toString() + ", needs " +
                  QString::number(status.value("needTotalItems").toInt());
        return false;
    }
    // The percentage alone is not enough; no item may be outstanding either.
    if (completion.value("completion").toDouble() < 100 || completion.value("needItems").toInt()) {
        *reason = "the other needs " + QString::number(completion.value("needItems").toInt());
        return false;
    }
    return true;
}

// Succeeds after three good looks in a row. Every round sleeps for a second in total, so the third
// begins after two seconds at the earliest, and a timeoutMs of 2000 or less cannot succeed. The
// optional meanwhile is called twice a round, for work that has to go on during the wait.
bool SyncthingPair::wait_until_in_sync(int timeoutMs, QString *reason,
                                       const std::function<void()> &meanwhile) {
    QDeadlineTimer deadline(timeoutMs);
    int settledLooks = 0;
    QString why;
    while (!deadline.hasExpired()) {
        // A change made just now is looked for at once rather than at the next rescan.
        for (Instance &instance : instances)
            rest(instance, "POST", QString("/rest/db/scan?folder=") + folderId);
        if (meanwhile)
            meanwhile();
        QThread::msleep(500);
        const QMap<QString, QByteArray> first = folder_contents(instances[0].folder);
        const QMap<QString, QByteArray> second = folder_contents(instances[1].folder);
        const bool same = first == second;
        // Both reports are needed besides equal files: the folders may already match while an
        // instance is still scanning or has not heard of the other's state.
        const bool ok = settled(instances[0], instances[1], &why) &&
                        settled(instances[1], instances[0], &why) && same;
        if (!same) {
            QStringList differ;
            QStringList names = first.keys() + second.keys();
            names.removeDuplicates();
            // The fallback value stands for a missing file. With a plain empty default, an empty
            // file present on one side only would not be listed as a difference.
            for (const QString &name : std::as_const(names))
                if (first.value(name, "\n-") != second.value(name, "\n-"))
                    differ << name;
            why = "the two folders differ: " + differ.join(", ");
        }
        // One bad look starts the count again: good, good, bad, good leaves it at 1. This keeps a
        // short lull between two transfers from passing as the end.
        settledLooks = ok ? settledLooks + 1 : 0;
        if (settledLooks >= 3)
            return true;
        // The test runs no event loop of its own here, so events waiting in its process are
        // delivered now.
        QCoreApplication::processEvents();
        if (meanwhile)
            meanwhile();
        QThread::msleep(500);
    }
    // Gives the cause from the latest look that found one, with differing files taking precedence
    // over what the instances reported.
    if (reason != nullptr)
        *reason = why;
    return false;
}
