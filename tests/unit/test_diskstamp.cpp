#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "diskstamp.h"
#include "testsupport.h"

namespace {

// Rewrites a file where it stands: same inode, and as quick as it can be after the stamp.
void write_in_place(const QString &fileName, const QByteArray &content) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(content), content.size());
    file.resize(content.size());
}

void replace_by_rename(const QString &fileName, const QByteArray &content) {
    write_file(fileName + ".tmp", content);
    ASSERT_EQ(std::rename(QFile::encodeName(fileName + ".tmp").constData(),
                          QFile::encodeName(fileName).constData()),
              0);
}

struct StampCase {
    const char *what;
    std::function<void(const QString &)> change;
    bool changed;
};

class DiskStampTable : public ::testing::TestWithParam<StampCase> {};

TEST_P(DiskStampTable, TellsAChangedFileFromAnUnchangedOne) {
    const StampCase &c = GetParam();
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString fileName = dir.path() + "/folvara.xml";
    const QByteArray content = "<root>version one</root>";
    write_file(fileName, content);
    const DiskStamp stamp = DiskStamp::of_file(fileName, content);

    c.change(fileName);

    EXPECT_EQ(stamp.changed_elsewhere(fileName), c.changed);
    // Asked again, the answer stays: a look never takes a change for the stamp's own.
    EXPECT_EQ(stamp.changed_elsewhere(fileName), c.changed);
}

// The writer of the base file settles its stamp right after the write, for the next look to be
// a quick one: a change made in between is still told, and none is made up.
TEST_P(DiskStampTable, ASettledStampTellsTheSame) {
    const StampCase &c = GetParam();
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString fileName = dir.path() + "/folvara.xml";
    const QByteArray content = "<root>version one</root>";
    write_file(fileName, content);
    DiskStamp stamp = DiskStamp::of_file(fileName, content);

    c.change(fileName);
    stamp.settle(fileName, 200);

    EXPECT_EQ(stamp.changed_elsewhere(fileName), c.changed);
    // A change after the settling is told as well.
    write_in_place(fileName, "<root>version six</root>");
    EXPECT_TRUE(stamp.changed_elsewhere(fileName));
}

const StampCase stampCases[] = {
    {"untouched", [](const QString &) {}, false},
    {"same size, same inode, within the same tick",
     [](const QString &f) { write_in_place(f, "<root>version two</root>"); }, true},
    {"replaced by a rename", [](const QString &f) { replace_by_rename(f, "<root>v2</root>"); },
     true},
    {"replaced by a rename with the same content",
     [](const QString &f) { replace_by_rename(f, "<root>version one</root>"); }, false},
    {"times set back after a change",
     [](const QString &f) {
         const QDateTime before = QFileInfo(f).lastModified();
         write_in_place(f, "<root>version 2!!</root>");
         QFile file(f);
         file.open(QIODevice::ReadWrite);
         file.setFileTime(before, QFileDevice::FileModificationTime);
     },
     true},
    {"touched only",
     [](const QString &f) {
         QFile file(f);
         file.open(QIODevice::ReadWrite);
         file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                          QFileDevice::FileModificationTime);
     },
     false},
    {"removed", [](const QString &f) { QFile::remove(f); }, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, DiskStampTable, ::testing::ValuesIn(stampCases));

TEST(DiskStamp, AFileThatWasMissingCountsAsChangedOnceItIsThere) {
    QTemporaryDir dir;
    const QString fileName = dir.path() + "/text.html";
    const DiskStamp stamp = DiskStamp::of_file(fileName, {});
    EXPECT_FALSE(stamp.file_exists());
    EXPECT_FALSE(stamp.changed_elsewhere(fileName));
    write_file(fileName, "arrived");
    EXPECT_TRUE(stamp.changed_elsewhere(fileName));
}

TEST(DiskStamp, AStampOfAnOpenFileKnowsWhatWasRead) {
    QTemporaryDir dir;
    const QString fileName = dir.path() + "/folvara.xml";
    write_file(fileName, "read here");
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray content;
    const DiskStamp stamp = DiskStamp::of_open_file(file, &content);
    EXPECT_EQ(content, "read here");
    EXPECT_FALSE(stamp.changed_elsewhere(fileName));
    // Renamed over while still open: the stamp is of the version read.
    replace_by_rename(fileName, "written elsewhere");
    EXPECT_TRUE(stamp.changed_elsewhere(fileName));
}

// A large file is hashed in pieces, by several threads as it is read: the pieces make the very
// hash of the whole content, and a stamp finished with it knows the file.
TEST(DiskStamp, AFileHashedInPiecesIsKnownByItsStamp) {
    QByteArray content;
    for (int i = 0; content.size() < 3 * DiskStamp::hashPiece + 17; ++i)
        content += QByteArray::number(i) + ' ';
    std::vector<quint64> pieces;
    for (qsizetype i = 0; i * DiskStamp::hashPiece < content.size(); ++i)
        pieces.push_back(DiskStamp::piece_hash(DiskStamp::hash_piece_of(content, i), i));
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(DiskStamp::pieces_hash(pieces.data(), 4, content.size()),
              DiskStamp::content_hash(content));
    // Pieces in another order, or a byte changed anywhere, are another content.
    std::swap(pieces[1], pieces[2]);
    EXPECT_NE(DiskStamp::pieces_hash(pieces.data(), 4, content.size()),
              DiskStamp::content_hash(content));
    QByteArray changed = content;
    changed[2 * DiskStamp::hashPiece + 5] = '#';
    EXPECT_NE(DiskStamp::content_hash(changed), DiskStamp::content_hash(content));

    QTemporaryDir dir;
    const QString fileName = dir.path() + "/folvara.xml";
    write_file(fileName, content);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DiskStamp stamp = DiskStamp::before_reading(file);
    stamp.after_reading(file, DiskStamp::content_hash(content));
    EXPECT_TRUE(stamp.holds(content));
    EXPECT_FALSE(stamp.holds(changed));
    EXPECT_FALSE(stamp.changed_elsewhere(fileName));
    write_in_place(fileName, changed);
    EXPECT_TRUE(stamp.changed_elsewhere(fileName));

    // Written while it was read: the stamp stands for no version.
    write_file(fileName, content);
    QFile again(fileName);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    DiskStamp during = DiskStamp::before_reading(again);
    write_in_place(fileName, changed + "longer");
    during.after_reading(again, DiskStamp::content_hash(content));
    write_in_place(fileName, content);
    EXPECT_TRUE(during.changed_elsewhere(fileName));
}

TEST(DiskStamp, AnUnknownStampSeesNoChange) {
    EXPECT_FALSE(DiskStamp().changed_elsewhere("/nonexistent/file"));
}

} // namespace
