#include "directoryentrywatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Events on the directory itself only: none of them is about an entry's own content or
// attributes, so the kernel need not mark the entries.
constexpr uint32_t entryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

DirectoryEntryWatch::DirectoryEntryWatch(QObject *parent)
    : QObject(parent) {}

DirectoryEntryWatch::~DirectoryEntryWatch() {
    stop();
}

bool DirectoryEntryWatch::watch(const QString &path) {
    stop();
    watchedPath = path;
    descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0)
        return false;
    watchId = ::inotify_add_watch(descriptor, QFile::encodeName(path).constData(), entryEvents);
    if (watchId < 0) {
        stop();
        watchedPath = path;
        return false;
    }
    notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &DirectoryEntryWatch::read_events);
    return true;
}

void DirectoryEntryWatch::stop() {
    // Also stopped from the notifier's own signal.
    if (notifier != nullptr) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    notifier = nullptr;
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    watchId = -1;
    watchedPath.clear();
}

void DirectoryEntryWatch::read_events() {
    // Aligned as the events in it are.
    alignas(inotify_event) char buffer[4096];
    bool gone = false;
    bool any = false;
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        any = true;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // A directory removed or renamed away is watched no more; the watch's end comes
            // as its own event.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                gone = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (gone) {
        // The path is kept, so that its owner can watch it again once it is back.
        const QString path = watchedPath;
        stop();
        watchedPath = path;
    }
    if (any)
        emit entries_changed();
}
