#ifndef FOLVARA_URLAUTOLINKER_H
#define FOLVARA_URLAUTOLINKER_H

#include <QObject>

class QKeyEvent;
class QTextEdit;

// Makes a web or mail address typed or pasted into the text a link once a space or Enter follows
// it. The key is typed first and the link made after it in an undo step of its own, so that one
// undo gives back the address as plain text and keeps the space.
class UrlAutoLinker : public QObject {
    Q_OBJECT

public:
    // Watches the area's keys; a child of the area.
    explicit UrlAutoLinker(QTextEdit *area);

    // The address that ends at position, as [start, end) in the document; false when the word
    // before the position is none (or is a link already).
    static bool address_before(const QTextEdit *area, int position, int *start, int *end);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool key_pressed(QKeyEvent *event);

    QTextEdit *area;
    bool typing;
};

#endif // FOLVARA_URLAUTOLINKER_H
