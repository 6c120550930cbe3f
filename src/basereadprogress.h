#ifndef FOLVARA_BASEREADPROGRESS_H
#define FOLVARA_BASEREADPROGRESS_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <memory>

class QLabel;
class QProgressBar;
class QWidget;

// Shows how far start-up has read the base file, in a small window with a progress bar, while
// the main window waits for its tree: a base of a gigabyte takes long enough to look like a
// program that does not start. Only a file of a few megabytes or more gets the window, and only
// once its reading has gone on for a moment, so that an ordinary start shows nothing. The
// window goes when the reading ends, before any message about the file.
//
// Reports come in the interface's thread; the window is painted from them, and no input is
// handled meanwhile (the main window is still being built).
class BaseReadProgress {
    Q_DECLARE_TR_FUNCTIONS(BaseReadProgress)

public:
    static constexpr qint64 smallestShownSize = 4 * 1024 * 1024;
    static constexpr int defaultDelayMs = 300;

    explicit BaseReadProgress(const QString &fileName, int delayMs = defaultDelayMs);
    ~BaseReadProgress();

    // Bytes read so far of the file's size.
    void report(qint64 done, qint64 total);
    // The reading has ended, however it went.
    void finish();

    // Whether the window was shown at some time, and the window while it is there.
    bool was_shown() const { return shown; }
    QWidget *window() const { return box.get(); }

private:
    void setup_ui();

    QString fileName;
    int delayMs;
    QElapsedTimer sinceStart;
    QElapsedTimer sincePaint;
    std::unique_ptr<QWidget> box;
    QLabel *label = nullptr;
    QProgressBar *bar = nullptr;
    bool shown = false;
    bool finished = false;
};

#endif // FOLVARA_BASEREADPROGRESS_H
