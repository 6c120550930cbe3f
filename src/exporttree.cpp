/*
 * Copies a branch's names and note fields into two flat lists in one recursive walk, run by the
 * constructor. Branches and notes refer to each other by list index, so the tree items are not
 * needed afterwards. Note texts are not part of the copy: read_text() fetches each from disk when
 * asked.
 */
#include "exporttree.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "filehelpers.h"
#include "recordtabledata.h"
#include "treeitem.h"

ExportTree::ExportTree(const TreeItem *top, const QString &baseDirectory)
    : wholeBase(top->parent() == nullptr) {
    add_branch(top, -1, baseDirectory);
}

QString ExportTree::title() const {
    if (wholeBase || branchList.first().name.trimmed().isEmpty())
        return tr("Knowledge base");
    return branchList.first().name;
}

void ExportTree::add_branch(const TreeItem *item, int parent, const QString &baseDirectory) {
    // Kept as an index because the recursion below appends to branchList, which may move its
    // elements. Parents come before their children: a top with children A and B, where A has a
    // child C, gives top 0, A 1, C 2, B 3.
    const int index = int(branchList.size());
    Branch branch;
    branch.parent = parent;
    branch.name = item->parent() == nullptr ? QString() : item->data("name").toString();
    branchList << branch;
    if (parent >= 0)
        branchList[parent].children << index;

    const RecordTableData *table = item->recordtable_gettabledata();
    for (int row = 0; row < table->size(); ++row) {
        const QMap<QString, QString> fields = table->get_all_fields(row);
        Note note;
        note.id = fields.value("id");
        note.name = fields.value("name");
        note.author = fields.value("author");
        note.url = fields.value("url");
        note.tags = fields.value("tags");
        note.ctime = fields.value("ctime");
        note.file = fields.value("file");
        const QString dir = fields.value("dir");
        // A note that fails this check stays in the list with an empty directory, which makes
        // read_text() return false.
        if (note_file_is_inside(baseDirectory, dir, note.file))
            note.directory = baseDirectory + "/" + dir;
        note.branch = index;
        const int noteIndex = int(noteList.size());
        // The first note of an id is the one its links mean.
        if (!note.id.isEmpty() && !byId.contains(note.id))
            byId.insert(note.id, noteIndex);
        branchList[index].notes << noteIndex;
        noteList << note;
    }

    for (int i = 0; i < item->childCount(); ++i)
        add_branch(item->child(i), index, baseDirectory);
}

bool ExportTree::read_text(int note, QString *html) const {
    const Note &n = noteList.at(note);
    if (n.directory.isEmpty())
        return false;
    QFile file(n.directory + "/" + n.file);
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    // readAll() returns what it got before an error, so only this check tells a partial text from
    // a whole one.
    if (file.error() != QFileDevice::NoError)
        return false;
    // The text ends at the first zero byte; whatever follows is dropped.
    const qsizetype zero = content.indexOf('\0');
    if (zero >= 0)
        content.truncate(zero);
    QStringDecoder decoder(QStringDecoder::Utf8);
    *html = decoder.decode(content);
    return true;
}
