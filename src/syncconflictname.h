#ifndef FOLVARA_SYNCCONFLICTNAME_H
#define FOLVARA_SYNCCONFLICTNAME_H

#include <QString>

// Tells the names that sync tools give the files they put beside the user's.
//
// A conflict copy is what a tool keeps when a file was changed on two machines at once: one
// version stays under the file's name, the other is written beside it under a name made from
// it. Syncthing: "NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT"; Nextcloud and ownCloud:
// "NAME (conflicted copy DATE).EXT" (newer clients put the user's name before the date, newer
// ownCloud clients write "NAME_conflict-YYYYMMDD-HHMMSS.EXT"); Dropbox: "NAME (HOST's
// conflicted copy DATE).EXT", with " (1)" and on when there are several.
//
// A tool's own files are those it writes while a file is on its way (Syncthing's
// ".syncthing.NAME.tmp" and "~syncthing~NAME.tmp", Nextcloud's ".NAME.~1a2b" and "*.part") and
// its bookkeeping (".stfolder", ".stignore", ".stversions", ".~lock.*", ".dropbox*", the sync
// journals): the program leaves them alone.
class SyncConflictName {
public:
    enum class Tool { None, Syncthing, Nextcloud, Dropbox };

    struct Conflict {
        Tool tool = Tool::None;
        // The name of the file the copy is a conflict copy of.
        QString original;
        // What the tool put into the name: the date, the device or host.
        QString detail;

        bool is_conflict() const { return tool != Tool::None; }
    };

    // Tool None when the name is no conflict copy.
    static Conflict parse(const QString &fileName);

    static bool is_conflict_copy(const QString &fileName) { return parse(fileName).is_conflict(); }
    // Whether the name is a conflict copy of the file of that name.
    static bool is_conflict_copy_of(const QString &fileName, const QString &original);

    static bool is_sync_tool_file(const QString &fileName);
};

#endif // FOLVARA_SYNCCONFLICTNAME_H
