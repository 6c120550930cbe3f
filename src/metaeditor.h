#ifndef FOLVARA_METAEDITOR_H
#define FOLVARA_METAEDITOR_H

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include "editor.h"

class QGridLayout;
class QLabel;

// The note editor of the main window: the rich-text editor with a header above the text (title,
// author) and a footer below it (URL, tags). The header always shows the note the editor holds.
// Field values are shown as plain text, never as markup of their own.
class MetaEditor : public Editor {
    Q_OBJECT

public:
    MetaEditor();
    ~MetaEditor() override;

    // The title label is always shown, also for an empty title.
    void set_name(QString name);
    // The others are shown only when their value is not empty.
    void set_author(QString author);
    // A link to the whole URL; a URL of more than 64 characters shows its first 64 and "...".
    void set_url(QString url);
    void set_tags(QString tags);
    // A line above the text saying why the note is shown read-only; empty hides it.
    void set_notice(const QString &notice);

    // The line "Linked from:" under the header with the titles of the notes (id, title) whose
    // texts link to this one, each opening its note; hidden when there are none.
    void set_backlinks(const QList<QPair<QString, QString>> &notes);

    // The value last given for "name", "author", "url" or "tags", as given.
    QString shown_field(const QString &name) const;

signals:
    // A title of the "Linked from:" line was activated.
    void backlink_activated(const QString &noteId);

public slots:
    // "name", "author", "url" or "tags"; any other name is a broken invariant.
    void set_field(QString n, QString v);
    // Empties the header and the text and unbinds the editor from any note.
    void clear_all();

private:
    void setup_labels();
    void assembly();

    QLabel *recordName;
    QLabel *recordAuthor;
    QLabel *labelUrl;
    QLabel *recordUrl;
    QLabel *labelTags;
    QLabel *recordTags;
    QLabel *recordNotice;
    QLabel *recordBacklinks;

    QGridLayout *metaEditorAssemblyLayout;

    QMap<QString, QString> shownFields;
};

#endif // FOLVARA_METAEDITOR_H
