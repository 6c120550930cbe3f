#ifndef FOLVARA_SHOWNTEXT_H
#define FOLVARA_SHOWNTEXT_H

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QTextDocument>

// What the user reads of a text given to a label, message box or tooltip: markup is read as Qt
// reads it (rich text by choice, or by guess when the format is left automatic).
inline QString shown_text(const QString &text, Qt::TextFormat format) {
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    // Rich text shows line breaks and paragraphs as line breaks.
    return document.toPlainText().replace(QChar::LineSeparator, '\n');
}

inline QString shown_text(const QLabel *label) {
    return shown_text(label->text(), label->textFormat());
}

inline QString shown_text(const QMessageBox *box) {
    const auto *label = box->findChild<QLabel *>("qt_msgbox_label");
    return label != nullptr ? shown_text(label) : QString();
}

// A tooltip guesses, always.
inline QString shown_tooltip(const QString &tip) {
    return shown_text(tip, Qt::AutoText);
}

#endif // FOLVARA_SHOWNTEXT_H
