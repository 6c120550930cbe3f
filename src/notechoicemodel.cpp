/*
 * Serves a list of notes as a table of two columns, narrowed by a filter over the titles.
 * set_notes stores the notes, folds their titles and shows them all; set_filter then rebuilds
 * shown, the indexes of the notes that match. A row reaches its note through shown, so
 * foldedTitles must keep the order of notes.
 */
#include "notechoicemodel.h"

NoteChoiceModel::NoteChoiceModel(QObject *parent)
    : QAbstractTableModel(parent) {}

void NoteChoiceModel::set_notes(QList<NoteLocator::Note> newNotes) {
    beginResetModel();
    notes = std::move(newNotes);
    foldedTitles.clear();
    foldedTitles.reserve(notes.size());
    // The filter text is not kept, so new notes stand unfiltered until set_filter is called again.
    shown.clear();
    shown.reserve(notes.size());
    for (int i = 0; i < notes.size(); ++i) {
        foldedTitles << notes.at(i).title.toCaseFolded();
        shown.push_back(i);
    }
    endResetModel();
}

void NoteChoiceModel::set_filter(const QString &filter) {
    // Folded like the titles, so plain comparison is enough. "Red  ca" gives "red" and "ca" and
    // finds "Car, red"; an empty filter gives no words and matches every title.
    const QStringList words = filter.toCaseFolded().split(' ', Qt::SkipEmptyParts);
    beginResetModel();
    shown.clear();
    for (int i = 0; i < foldedTitles.size(); ++i) {
        const QString &title = foldedTitles.at(i);
        bool matches = true;
        for (const QString &word : words) {
            if (!title.contains(word)) {
                matches = false;
                break;
            }
        }
        if (matches)
            shown.push_back(i);
    }
    endResetModel();
}

// The pointer leads into notes, so it must not be kept past the next set_notes.
const NoteLocator::Note *NoteChoiceModel::note(int row) const {
    if (row < 0 || row >= static_cast<int>(shown.size()))
        return nullptr;
    return &notes.at(shown.at(row));
}

int NoteChoiceModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown.size());
}

int NoteChoiceModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant NoteChoiceModel::data(const QModelIndex &index, int role) const {
    // An invalid index has row -1, for which note() returns null.
    const NoteLocator::Note *shownNote = note(index.row());
    if (shownNote == nullptr || index.column() > 1 || index.parent().isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return index.column() == 0 ? shownNote->title : shownNote->branchPath;
    return QVariant();
}

QVariant NoteChoiceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Title");
    if (section == 1)
        return tr("Branch");
    return QVariant();
}
