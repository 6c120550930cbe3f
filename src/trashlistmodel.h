#ifndef FOLVARA_TRASHLISTMODEL_H
#define FOLVARA_TRASHLISTMODEL_H

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include "trasharchive.h"

// The trash's entries as the Trash window lists them, newest first, and the filter over them.
// Each entry's titles, branch path and note fields are lowered into one string when the entries
// are set, so that a key typed into the filter goes over them without reading a file. The words
// of the texts come later, read away from the window's thread (texts_of), and are matched as
// soon as they are there.
class TrashListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { What, Title, From, When, Size, ColumnCount };

    explicit TrashListModel(QObject *parent = nullptr);

    void set_entries(const QList<TrashArchive::Entry> &entries);
    // Shows only the entries whose title, branch path or any note field holds every word of the
    // filter, in any case.
    void set_filter(const QString &filter);
    // Shows only the earlier texts of the note with that id (all entries again when empty).
    void set_note(const QString &noteId);

    // The lowered plain words of each entry's texts, read from the trash directory; a worker
    // thread may call it.
    static QStringList texts_of(const QList<TrashArchive::Entry> &entries,
                                const QString &trashDirectory);
    // The words of the texts of the entries last set, as texts_of gave them.
    void set_texts(const QStringList &texts);
    // The sizes of the entries last set, as TrashArchive::sizes_of gave them.
    void set_sizes(const QList<quint64> &sizes);

    // The entry of a shown row; null for a row not shown.
    const TrashArchive::Entry *entry(int row) const;
    // All entries, filtered or not.
    int entry_count() const { return static_cast<int>(entries.size()); }
    quint64 total_size() const;

    static QString kind_name(TrashArchive::Kind kind);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void apply_filter();

    QList<TrashArchive::Entry> entries;
    QStringList haystacks;
    QStringList texts;
    QStringList filterWords;
    QString onlyNote;
    QList<int> shown;
};

#endif // FOLVARA_TRASHLISTMODEL_H
