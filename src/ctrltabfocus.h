#ifndef FOLVARA_CTRLTABFOCUS_H
#define FOLVARA_CTRLTABFOCUS_H

#include <QObject>

// Ctrl+Tab and Ctrl+Shift+Tab move the keyboard focus on and back as Tab and Shift+Tab do, in
// every window of the program. Where Tab has a job of its own, in the note's text (a tab
// character) or in a table that walks its cells, they are the way out; elsewhere they are the
// same as Tab. Tab pages keep their own Ctrl+Tab, which turns the page.
class CtrlTabFocus : public QObject {
    Q_OBJECT

public:
    explicit CtrlTabFocus(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif // FOLVARA_CTRLTABFOCUS_H
