/*
 * Draws icons from SVG files at the size asked for, adapting their colours to a dark palette.
 * paint() works out the size in device pixels and takes the picture from pixmap(), which answers
 * from a cache or sizes the drawing with actualSize(), renders it, lightens it and lets the style
 * alter it for modes other than normal. Clones share one loaded file and one cache.
 */
#include "svgiconengine.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include "themepalette.h"

SvgIconEngine::SvgIconEngine(const QString &fileName)
    : drawing(std::make_shared<Drawing>()) {
    drawing->fileName = fileName;
}

SvgIconEngine::Drawing::~Drawing() = default;

// Loads the file on first need, so making an engine reads nothing; a file that fails to load stays
// as an invalid renderer and is not tried again.
const QSvgRenderer &SvgIconEngine::Drawing::read() {
    if (renderer == nullptr)
        renderer = std::make_unique<QSvgRenderer>(fileName);
    return *renderer;
}

void SvgIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                          QIcon::State state) {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
    // At ratio 2 a 16x16 rectangle has asked for 32x32 pixels. Setting the ratio detaches this
    // copy, so the cached pixmap keeps its own.
    drawn.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, drawn);
}

QSize SvgIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State) {
    const QSvgRenderer &renderer = drawing->read();
    if (!renderer.isValid())
        return QSize();
    QSize actual = renderer.defaultSize();
    if (actual.isEmpty())
        return size;
    // A 24x12 drawing asked for at 16x16 becomes 16x8.
    actual.scale(size, Qt::KeepAspectRatio);
    return actual;
}

namespace {

// On a dark background the drawings' dark lines and fills would sink in: each of their colours
// is made lighter, keeping its hue, until it stands out from the background as a picture must.
void lift_from_background(QImage &image, const QList<QColor> &backgrounds) {
    QHash<QRgb, QRgb> lifted;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb premultiplied = line[x];
            if (qAlpha(premultiplied) == 0)
                continue;
            // Contrast must be judged on the true colour: white at alpha 128 is stored as
            // 128,128,128 and would pass for grey.
            const QRgb plain = qUnpremultiply(premultiplied);
            auto known = lifted.constFind(plain);
            if (known == lifted.constEnd()) {
                QColor colour = QColor::fromRgba(plain);
                for (const QColor &background : backgrounds)
                    colour = ThemePalette::readable_on(colour, background,
                                                       ThemePalette::graphicContrast);
                known = lifted.insert(plain, colour.rgba());
            }
            line[x] = qPremultiply(*known);
        }
    }
}

} // namespace

QPixmap SvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) {
    const QPalette palette = QGuiApplication::palette();
    const bool dark = ThemePalette::is_dark(palette);
    const QList<QColor> backgrounds = {palette.color(QPalette::Window),
                                       palette.color(QPalette::Button)};
    // The backgrounds join the key only on a dark palette, where they shape the colours; a light
    // one gives "24x24/0/1/" for a normal icon in the off state.
    const QString cacheKey = QString("%1x%2/%3/%4/%5")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(mode)
                                 .arg(state)
                                 .arg(dark ? QString::number(backgrounds.at(0).rgba()) +
                                                 QString::number(backgrounds.at(1).rgba())
                                           : QString());
    const auto cached = drawing->pixmaps.constFind(cacheKey);
    if (cached != drawing->pixmaps.constEnd())
        return *cached;

    const QSize actual = actualSize(size, mode, state);
    if (actual.isEmpty())
        return QPixmap();

    QImage image(actual, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // The renderer exists by now because actualSize() above has called read().
        drawing->renderer->render(&painter);
    }
    if (dark)
        lift_from_background(image, backgrounds);
    QPixmap drawn = QPixmap::fromImage(image);

    // Disabled and selected buttons look as the style makes them from the normal picture.
    if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The style needs a widget application; under any other, each mode gets the normal
        // picture.
        QStyleOption option(0);
        option.palette = palette;
        drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
    }
    drawing->pixmaps.insert(cacheKey, drawn);
    return drawn;
}

QString SvgIconEngine::key() const {
    return QStringLiteral("svg");
}

QIconEngine *SvgIconEngine::clone() const {
    return new SvgIconEngine(*this);
}

// load_icon() depends on this, through QIcon::isNull(), to turn to the compiled copy.
bool SvgIconEngine::isNull() {
    return !drawing->read().isValid();
}
