/*
 * Drives an SVG icon engine through QIcon, the way widgets use it. Every test writes its drawing
 * into a temporary directory, builds an icon from the path and then checks sizes, pixels or whole
 * images. Order matters in the first test: the icon is made before its file, and the file is
 * rewritten after the first drawing, so the colours show when the engine reads.
 */
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "svgiconengine.h"
#include "testsupport.h"

namespace {

// Twice as wide as it is high, of one colour.
QByteArray wide_drawing(const char *colour) {
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"16\" "
                      "viewBox=\"0 0 32 16\"><rect width=\"32\" height=\"16\" fill=\"") +
           colour + "\"/></svg>";
}

// The results are compared with qRgb, whose alpha is 255, so a match also means that the middle of
// the drawing is fully opaque.
QRgb centre(const QPixmap &pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    return image.pixel(image.width() / 2, image.height() / 2);
}

TEST(SvgIconEngineTest, FileIsReadWhenFirstDrawnOnceForAllSizesAndKeepsItsShape) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.path() + "/wide.svg";
    // Made before the file exists: nothing is read yet.
    const QIcon icon(new SvgIconEngine(fileName));
    write_file(fileName, wide_drawing("#ff0000"));

    const QPixmap small = icon.pixmap(QSize(16, 16));
    // The drawing is 2:1, so a 16x16 request is filled in width and halved in height, giving 16x8;
    // 64x64 gives 64x32 in the same way.
    EXPECT_EQ(small.size(), QSize(16, 8));
    EXPECT_EQ(centre(small), qRgb(255, 0, 0));

    // Read once: a later change of the file does not reach this icon, at no size.
    write_file(fileName, wide_drawing("#00ff00"));
    const QPixmap large = icon.pixmap(QSize(64, 64));
    EXPECT_EQ(large.size(), QSize(64, 32));
    EXPECT_EQ(centre(large), qRgb(255, 0, 0));

    // Painted straight into a widget's picture, as item views draw their icons.
    QImage target(QSize(32, 16), QImage::Format_ARGB32);
    // A new QImage has undefined pixels; after this fill, red in the middle can only come from the
    // paint call.
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        icon.paint(&painter, QRect(0, 0, 32, 16));
    }
    EXPECT_EQ(target.pixel(16, 8), qRgb(255, 0, 0));
}

TEST(SvgIconEngineTest, AFileThatCannotBeDrawnMakesANullIcon) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *what;
        QByteArray content; // empty: no file
    } cases[] = {
        {"missing", QByteArray()},
        {"cut short", wide_drawing("#ff0000").left(40)},
        {"not an SVG", "\x89PNG nonsense"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString fileName = dir.path() + "/" + c.what + ".svg";
        if (!c.content.isEmpty())
            write_file(fileName, c.content);
        const QIcon icon(new SvgIconEngine(fileName));
        // This is asked before any drawing, so the engine has to find out by itself that the file
        // is unusable.
        EXPECT_TRUE(icon.isNull());
        EXPECT_TRUE(icon.pixmap(QSize(16, 16)).isNull());
    }
}

TEST(SvgIconEngineTest, DisabledAndSelectedLookAsTheStyleMakesThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.path() + "/wide.svg";
    write_file(fileName, wide_drawing("#ff0000"));
    const QIcon icon(new SvgIconEngine(fileName));
    const QPixmap normal = icon.pixmap(QSize(32, 16));

    QStyleOption option(0);
    option.palette = QGuiApplication::palette();
    for (const QIcon::Mode mode : {QIcon::Disabled, QIcon::Selected}) {
        SCOPED_TRACE(mode);
        const QImage expected =
            QApplication::style()->generatedIconPixmap(mode, normal, &option).toImage();
        EXPECT_EQ(icon.pixmap(QSize(32, 16), mode).toImage(), expected);
    }
    // Without this the loop would also pass if the style handed the normal picture back unchanged
    // for Disabled.
    EXPECT_NE(icon.pixmap(QSize(32, 16), QIcon::Disabled).toImage(), normal.toImage());
}

} // namespace
