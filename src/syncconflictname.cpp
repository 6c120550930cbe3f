/*
 * Recognises sync tools' file names by pattern, from the name alone and without touching the disk.
 * parse tries one form after another and rebuilds the original name from the part before the
 * tool's mark and the extension after it; is_conflict_copy_of rests on parse. is_sync_tool_file is
 * a separate test that callers make first: "text (conflicted copy 2024-01-02).part" would
 * otherwise parse as a copy of "text.part".
 */
#include "syncconflictname.h"

#include <QRegularExpression>

namespace {

// The extension a tool keeps at the end is the last one only ("a.tar.sync-conflict-....gz").
const QString extension = QStringLiteral("(\\.[^.]*)?");

} // namespace

SyncConflictName::Conflict SyncConflictName::parse(const QString &fileName) {
    // "text.sync-conflict-20240102-030405-ABCDEFG.html" gives "text.html". The first group is
    // greedy, so a copy of a conflict copy loses only its last mark.
    static const QRegularExpression syncthing("^(.+)\\.sync-conflict-(\\d{8}-\\d{6}-[A-Z0-9]{7})" +
                                              extension + "$");
    static const QRegularExpression dropbox(
        "^(.+) \\((.+)['\u2019]s conflicted copy ([^()]*(?:\\(\\d+\\))?)\\)" + extension + "$");
    static const QRegularExpression nextcloud("^(.+) \\(conflicted copy ([^()]*)\\)" + extension +
                                              "$");
    static const QRegularExpression owncloud("^(.+)_conflict-(\\d{8}-\\d{6})" + extension + "$");

    Conflict conflict;
    QRegularExpressionMatch match = syncthing.match(fileName);
    if (match.hasMatch()) {
        conflict.tool = Tool::Syncthing;
        conflict.original = match.captured(1) + match.captured(3);
        conflict.detail = match.captured(2);
        return conflict;
    }
    match = dropbox.match(fileName);
    if (match.hasMatch()) {
        conflict.tool = Tool::Dropbox;
        // This form has a group more, for the host, so the extension is the fourth. A name without
        // extension leaves that group empty.
        conflict.original = match.captured(1) + match.captured(4);
        conflict.detail = match.captured(2) + " " + match.captured(3);
        return conflict;
    }
    // Both forms number their groups alike and count as one tool.
    for (const QRegularExpression *form : {&nextcloud, &owncloud}) {
        match = form->match(fileName);
        if (match.hasMatch()) {
            conflict.tool = Tool::Nextcloud;
            conflict.original = match.captured(1) + match.captured(3);
            conflict.detail = match.captured(2);
            return conflict;
        }
    }
    return conflict;
}

bool SyncConflictName::is_conflict_copy_of(const QString &fileName, const QString &original) {
    const Conflict conflict = parse(fileName);
    // The comparison is exact, including case.
    return conflict.is_conflict() && conflict.original == original;
}

bool SyncConflictName::is_sync_tool_file(const QString &fileName) {
    static const QRegularExpression nextcloudDownload("^\\..+\\.~[0-9a-fA-F]+$");
    // Matches ".sync_1a2b.db" and "._sync_1a2b.db-wal".
    static const QRegularExpression journal("^\\._?sync_[0-9a-fA-F]*\\.db(-wal|-shm)?$");
    if ((fileName.startsWith(".syncthing.") || fileName.startsWith("~syncthing~")) &&
        fileName.endsWith(".tmp"))
        return true;
    if (fileName == ".stfolder" || fileName == ".stignore" || fileName == ".stversions")
        return true;
    if (fileName.startsWith(".~lock.") || fileName.startsWith(".dropbox") ||
        fileName.endsWith(".part"))
        return true;
    if (fileName == ".owncloudsync.log" || fileName == ".nextcloudsync.log")
        return true;
    return nextcloudDownload.match(fileName).hasMatch() || journal.match(fileName).hasMatch();
}
