#ifndef FOLVARA_SCREENFIT_H
#define FOLVARA_SCREENFIT_H

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

// Keeps a window that is restored from the settings on its screen. The stored geometry may come
// from a larger screen or a smaller scale factor; the window is then made to fit the screen's
// free area, frame and title bar included, and moved onto it. The frame is known only once the
// window is shown, so the first showing is checked once more.
class ScreenFit : public QObject {
    Q_OBJECT

public:
    // Watches the window's first showing; owned by the window.
    explicit ScreenFit(QWidget *window);

    // The window's own area (without the frame) for a stored one, so that together with the
    // frame it lies inside the available area.
    static QRect fit(const QRect &stored, const QRect &available, const QMargins &frame);

    // Resizes and moves the window to the stored geometry made to fit its screen.
    void restore(const QRect &stored);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMargins frame_margins() const;
    void fit_shown_window();

    QWidget *window;
    bool checkShown;
    QRect restored;
};

#endif // FOLVARA_SCREENFIT_H
