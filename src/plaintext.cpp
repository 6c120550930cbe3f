/*
 * Keeps typed text literal where Qt would read it as markup, in message boxes, or as its modified
 * marker, in window titles.
 */
#include "plaintext.h"

void plain_message_box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                       const QString &text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString plain_window_title(const QString &title) {
    // A doubled placeholder is shown once, as text.
    QString shown = title;
    return shown.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}
