/*
 * Tables of file names for the parser that recognises the conflict copies and working files of
 * sync tools. The parser looks at the name alone, so no files are needed. One table pairs names
 * with the tool and the original name, the other says whether a name belongs to a sync tool's own
 * machinery, and a last test ties a copy to its original.
 */
#include <gtest/gtest.h>

#include "syncconflictname.h"

namespace {

using Tool = SyncConflictName::Tool;

struct NameCase {
    const char *name;
    Tool tool;
    const char *original;
};

class ConflictNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ConflictNames, TellsToolAndOriginal) {
    // The names are decoded as UTF-8 because some contain a typographic apostrophe. The last check
    // holds for every row: a conflict copy must not pass for a tool's own file as well, since such
    // files are left alone.
    const NameCase c = GetParam();
    const SyncConflictName::Conflict conflict = SyncConflictName::parse(QString::fromUtf8(c.name));
    EXPECT_EQ(conflict.tool, c.tool);
    EXPECT_EQ(conflict.original, QString::fromUtf8(c.original));
    EXPECT_FALSE(SyncConflictName::is_sync_tool_file(QString::fromUtf8(c.name)));
}

// The marker sits before the last extension, so "notes.tar" plus marker plus ".gz" becomes
// "notes.tar.gz"; a name without an extension simply loses the marker. A possessive owner before
// "conflicted copy" tells Dropbox from Nextcloud, with either form of apostrophe. The near misses
// each break one part of a pattern, such as a missing time, a device id in small letters or
// nothing in front of the marker.
INSTANTIATE_TEST_SUITE_P(
    Table, ConflictNames,
    ::testing::Values(
        NameCase{"text.sync-conflict-20261221-154210-ABCDEF7.html", Tool::Syncthing, "text.html"},
        NameCase{"folvara.sync-conflict-20261221-154210-ZZ23XY4.xml", Tool::Syncthing,
                 "folvara.xml"},
        NameCase{"notes.tar.sync-conflict-20261221-154210-ABCDEF7.gz", Tool::Syncthing,
                 "notes.tar.gz"},
        NameCase{"README.sync-conflict-20261221-154210-ABCDEF7", Tool::Syncthing, "README"},
        NameCase{"text (conflicted copy 2026-12-21 154210).html", Tool::Nextcloud, "text.html"},
        NameCase{"folvara (conflicted copy anna 2026-12-21 154210).xml", Tool::Nextcloud,
                 "folvara.xml"},
        NameCase{"text_conflict-20261221-154210.html", Tool::Nextcloud, "text.html"},
        NameCase{"text (Laptop's conflicted copy 2026-12-21).html", Tool::Dropbox, "text.html"},
        NameCase{"folvara (Anna’s MacBook's conflicted copy 2026-12-21 (1)).xml", Tool::Dropbox,
                 "folvara.xml"},
        NameCase{"text (Laptop’s conflicted copy 2026-12-21).html", Tool::Dropbox, "text.html"},
        // Names that only look alike are the user's own.
        NameCase{"text.html", Tool::None, ""}, NameCase{"text.sync-conflict.html", Tool::None, ""},
        NameCase{"text.sync-conflict-2026-ABCDEF7.html", Tool::None, ""},
        NameCase{"text.sync-conflict-20261221-154210-abcdef7.html", Tool::None, ""},
        NameCase{"my conflicted copy.html", Tool::None, ""},
        NameCase{"text (copy 2026-12-21).html", Tool::None, ""},
        NameCase{".sync-conflict-20261221-154210-ABCDEF7.html", Tool::None, ""}));

struct ToolFileCase {
    const char *name;
    bool toolFile;
};

class SyncToolFiles : public ::testing::TestWithParam<ToolFileCase> {};

TEST_P(SyncToolFiles, AreLeftAlone) {
    const ToolFileCase c = GetParam();
    EXPECT_EQ(SyncConflictName::is_sync_tool_file(QString::fromUtf8(c.name)), c.toolFile) << c.name;
}

// The false rows set the limits: "syncthing.tmp" has the word and the ending but not the leading
// mark, and ordinary notes, pictures and directories must go through, or the intake would pass
// over them.
INSTANTIATE_TEST_SUITE_P(
    Table, SyncToolFiles,
    ::testing::Values(ToolFileCase{".syncthing.text.html.tmp", true},
                      ToolFileCase{"~syncthing~folvara.xml.tmp", true},
                      ToolFileCase{".stfolder", true}, ToolFileCase{".stignore", true},
                      ToolFileCase{".stversions", true}, ToolFileCase{".~lock.text.html#", true},
                      ToolFileCase{"text.html.part", true}, ToolFileCase{".text.html.~3f2a", true},
                      ToolFileCase{".sync_0123abcd.db", true},
                      ToolFileCase{"._sync_0123abcd.db-wal", true},
                      ToolFileCase{".owncloudsync.log", true}, ToolFileCase{".dropbox", true},
                      ToolFileCase{".dropbox.cache", true}, ToolFileCase{"text.html", false},
                      ToolFileCase{"0000001001", false}, ToolFileCase{"syncthing.tmp", false},
                      ToolFileCase{"picture.png", false}, ToolFileCase{"folvara.xml", false}));

TEST(SyncConflictName, CopyOfNamesItsOwnFileOnly) {
    EXPECT_TRUE(SyncConflictName::is_conflict_copy_of(
        "text.sync-conflict-20261221-154210-ABCDEF7.html", "text.html"));
    // Being a conflict copy is not enough, the name of the original has to match too; and a file
    // is no copy of itself.
    EXPECT_FALSE(SyncConflictName::is_conflict_copy_of(
        "text.sync-conflict-20261221-154210-ABCDEF7.html", "folvara.xml"));
    EXPECT_FALSE(SyncConflictName::is_conflict_copy_of("text.html", "text.html"));
}

} // namespace
