#ifndef FOLVARA_NOTECHOICEMODEL_H
#define FOLVARA_NOTECHOICEMODEL_H

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include "notelocator.h"

// The notes to choose from in the note link dialog: title and branch path, narrowed by a filter
// whose words must each occur in the title, in any order and case. The case-folded titles are
// made once, so a key typed into the filter at a hundred thousand notes only compares strings.
class NoteChoiceModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit NoteChoiceModel(QObject *parent = nullptr);

    void set_notes(QList<NoteLocator::Note> notes);
    void set_filter(const QString &filter);

    // The note shown at row, or null.
    const NoteLocator::Note *note(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<NoteLocator::Note> notes;
    QStringList foldedTitles;
    std::vector<int> shown;
};

#endif // FOLVARA_NOTECHOICEMODEL_H
