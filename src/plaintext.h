#ifndef FOLVARA_PLAINTEXT_H
#define FOLVARA_PLAINTEXT_H

#include <QMessageBox>
#include <QString>

class QWidget;

// Texts that carry what the user typed (a note's title, a branch's name, a path) are shown as
// typed. A message box reads its text as markup when the first line looks like markup, so "a
// <b>b</b>" or "a &lt; b" would lose characters; a window title drops "[*]".

// A modal box whose text is shown as plain text.
void plain_message_box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                       const QString &text);

// The window title that shows exactly this text.
QString plain_window_title(const QString &title);

#endif // FOLVARA_PLAINTEXT_H
