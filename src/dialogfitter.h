#ifndef FOLVARA_DIALOGFITTER_H
#define FOLVARA_DIALOGFITTER_H

#include <QObject>

class QDialog;

// Watches the application's dialogs as they open: each gets room for its whole title (message
// and input boxes size themselves by their text only, so a window manager cuts the title), and
// one without a parent window opens centred on the main window rather than on the screen.
class DialogFitter : public QObject {
    Q_OBJECT

public:
    explicit DialogFitter(QObject *parent = nullptr);

    // The width a dialog needs for its title in a window manager's title bar.
    static int title_width(const QDialog *dialog);
    // Widens the dialog to title_width when it is narrower.
    static void fit(QDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif // FOLVARA_DIALOGFITTER_H
