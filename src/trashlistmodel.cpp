/*
 * Presents the trash entries as table rows, narrowed by typed words and, if wanted, to the earlier
 * texts of one note. set_entries takes the list and prepares a lower-case search string for each
 * entry; the note texts and the sizes can follow through set_texts and set_sizes, matched to the
 * entries by position. apply_filter turns this into shown, a list of indexes into entries, and
 * each row number the view uses is looked up there. Since it changes the number and meaning of
 * rows, its callers wrap it in a model reset.
 */
#include "trashlistmodel.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include "filehelpers.h"

namespace {

// The space before each value keeps the end of one and the start of the next from joining into a
// word that neither holds.
void add_fields(const TrashNote &note, QString &haystack) {
    for (const QString &value : note.fields)
        haystack += ' ' + value;
}

// Takes in the whole subtree, so a branch is found by the fields of a note deep inside it.
void add_branch(const TrashBranch &branch, QString &haystack) {
    for (const QString &value : branch.fields)
        haystack += ' ' + value;
    for (const TrashNote &note : branch.notes)
        add_fields(note, haystack);
    for (const TrashBranch &sub : branch.branches)
        add_branch(sub, haystack);
}

QString haystack_of(const TrashArchive::Entry &entry) {
    QString haystack = entry.title + ' ' + entry.from;
    // Both are added without asking for the kind: a story fills either its note or its branch, and
    // the empty one adds nothing.
    add_fields(entry.story.note, haystack);
    add_branch(entry.story.branch, haystack);
    return haystack.toLower();
}

// Plain enough for matching words: the head goes, tags become spaces, the usual entities their
// characters.
QString plain_words(const QString &html) {
    static const QRegularExpression head("<head>.*</head>",
                                         QRegularExpression::DotMatchesEverythingOption |
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag("<[^>]*>");
    QString text = html;
    // Goes before the tags are replaced; otherwise the text between them, such as style rules,
    // would remain as words to match.
    text.remove(head);
    text.replace(tag, " ");
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&nbsp;", " ");
    // Comes last so that nothing is decoded twice: "&amp;lt;" ends as "&lt;", where the other
    // order would make it "<".
    text.replace("&amp;", "&");
    return text.simplified().toLower();
}

// Texts are read up to this size: the words a user remembers are rarely further in.
constexpr qint64 longestTextRead = 256 * 1024;

} // namespace

QStringList TrashListModel::texts_of(const QList<TrashArchive::Entry> &entries,
                                     const QString &trashDirectory) {
    QStringList result;
    result.reserve(entries.size());
    for (const TrashArchive::Entry &entry : entries) {
        QString words;
        for (const TrashNote *note : entry.story.all_notes()) {
            // Notes without a file field are looked up as text.html; the result is the text's name
            // in the trash.
            const QString name = note->files.value(note->fields.value("file", "text.html"));
            if (!is_plain_name(name))
                continue;
            QFile file(trashDirectory + "/" + name);
            // The limit holds for each note, not for the entry: of a 300 KiB text the first 262144
            // bytes are searched. A file that cannot be opened adds no words.
            if (file.open(QIODevice::ReadOnly))
                words += ' ' + plain_words(QString::fromUtf8(file.read(longestTextRead)));
        }
        // Added even when empty, because set_texts expects one text for each entry.
        result << words;
    }
    return result;
}

void TrashListModel::set_texts(const QStringList &newTexts) {
    // Texts gathered for a list that has since been replaced would land on the wrong entries. The
    // count is all that is compared, so the caller must keep to the order of the current entries.
    if (newTexts.size() != entries.size())
        return;
    texts = newTexts;
    // Nothing shown changes while no filter is typed: the selection stays.
    if (filterWords.isEmpty())
        return;
    beginResetModel();
    apply_filter();
    endResetModel();
}

void TrashListModel::set_sizes(const QList<quint64> &sizes) {
    if (sizes.size() != entries.size())
        return;
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].size = sizes.at(i);
    // Rows stay in place, so a change signal for the size column is enough and the selection
    // survives. With nothing shown the last row would be -1.
    if (!shown.isEmpty())
        emit dataChanged(index(0, Size), index(static_cast<int>(shown.size()) - 1, Size));
}

TrashListModel::TrashListModel(QObject *parent)
    : QAbstractTableModel(parent) {}

void TrashListModel::set_entries(const QList<TrashArchive::Entry> &newEntries) {
    beginResetModel();
    entries = newEntries;
    // The old texts belong to the old entries. Until new ones come, apply_filter searches the
    // haystacks alone; the filter words and the chosen note stay in force.
    texts.clear();
    haystacks.clear();
    haystacks.reserve(entries.size());
    for (const TrashArchive::Entry &entry : entries)
        haystacks << haystack_of(entry);
    apply_filter();
    endResetModel();
}

void TrashListModel::set_filter(const QString &filter) {
    beginResetModel();
    // Lower case matches the haystacks and texts. " Tax  2020" gives "tax" and "2020"; a blank
    // filter gives no words and lets every entry through.
    filterWords = filter.toLower().split(' ', Qt::SkipEmptyParts);
    apply_filter();
    endResetModel();
}

void TrashListModel::set_note(const QString &noteId) {
    beginResetModel();
    onlyNote = noteId;
    apply_filter();
    endResetModel();
}

void TrashListModel::apply_filter() {
    shown.clear();
    for (int i = 0; i < haystacks.size(); ++i) {
        const TrashArchive::Entry &entry = entries.at(i);
        bool matches = onlyNote.isEmpty() || (entry.kind == TrashArchive::Kind::EarlierText &&
                                              entry.story.note.fields.value("id") == onlyNote);
        // Each word must be found, but not all in the same place: for "work budget", "work" may
        // stand in the path and "budget" in the text.
        for (const QString &word : filterWords) {
            if (!haystacks.at(i).contains(word) &&
                (i >= texts.size() || !texts.at(i).contains(word))) {
                matches = false;
                break;
            }
        }
        if (matches)
            shown << i;
    }
}

// Takes a row of the filtered table. The pointer leads into entries, so it must not be kept across
// set_entries or set_sizes.
const TrashArchive::Entry *TrashListModel::entry(int row) const {
    if (row < 0 || row >= shown.size())
        return nullptr;
    return &entries.at(shown.at(row));
}

quint64 TrashListModel::total_size() const {
    quint64 total = 0;
    // Counts the entries hidden by the filter too.
    for (const TrashArchive::Entry &entry : entries)
        total += entry.size;
    return total;
}

QString TrashListModel::kind_name(TrashArchive::Kind kind) {
    switch (kind) {
    case TrashArchive::Kind::Note:
        return tr("Note");
    case TrashArchive::Kind::Branch:
        return tr("Branch");
    case TrashArchive::Kind::EarlierText:
        return tr("Earlier text");
    }
    return QString();
}

int TrashListModel::rowCount(const QModelIndex &parent) const {
    // Cells have no children; without this a view could take each cell for the parent of the whole
    // table again.
    return parent.isValid() ? 0 : static_cast<int>(shown.size());
}

int TrashListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrashListModel::data(const QModelIndex &index, int role) const {
    // entry() checks the range, so an index from before a reset gives an empty value instead of
    // reading past the end.
    const TrashArchive::Entry *shownEntry = index.isValid() ? entry(index.row()) : nullptr;
    if (shownEntry == nullptr || role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case What:
        return kind_name(shownEntry->kind);
    case Title:
        return shownEntry->title;
    case From:
        return shownEntry->from;
    case When:
        return QLocale().toString(shownEntry->when.toLocalTime(), QLocale::ShortFormat);
    case Size:
        return QLocale().formattedDataSize(static_cast<qint64>(shownEntry->size));
    }
    return QVariant();
}

QVariant TrashListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case What:
        return tr("What");
    case Title:
        return tr("Title");
    case From:
        return tr("From");
    case When:
        return tr("When");
    case Size:
        return tr("Size");
    }
    return QVariant();
}
