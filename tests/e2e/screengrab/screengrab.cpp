// Saves a screenshot of the X display (or of one window) as a PNG file, so that an end-to-end
// run can be looked at afterwards:
//   folvara_screengrab FILE [WINDOW_ID]

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE [WINDOW_ID]\n", argv[0]);
        return 2;
    }
    const WId window = argc > 2 ? QByteArray(argv[2]).toULongLong() : 0;
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        fprintf(stderr, "no screenshot saved\n");
        return 1;
    }
    return 0;
}
