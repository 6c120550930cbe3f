#ifndef FOLVARA_LINKOPENER_H
#define FOLVARA_LINKOPENER_H

#include <QObject>
#include <QString>

class QTextCursor;
class QTextEdit;
class QWidget;

// Follows the links of a text area: Ctrl+click on a link, or Ctrl+Enter with the cursor on one,
// opens it, and pointing at a link tells its target. Note links are handed on by id, web and mail
// links go to the desktop's handler for them; any other href is never opened and the status
// line says why. Without Ctrl a click and Enter edit the text as always.
class LinkOpener : public QObject {
    Q_OBJECT

public:
    // Watches the area's keys and its viewport's mouse; a child of the area.
    explicit LinkOpener(QTextEdit *area);

    // The href of the link at the cursor (the character after it, else the one before), or "".
    static QString href_at(const QTextCursor &cursor);

    void open(const QString &href);

signals:
    void note_link_activated(const QString &noteId);
    // A text for the status line; "" clears it.
    void status_message(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hovered(const QString &href);

    QTextEdit *area;
    QWidget *viewport;
    QString hoveredHref;
    bool pressOpened;
};

#endif // FOLVARA_LINKOPENER_H
