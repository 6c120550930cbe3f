#ifndef FOLVARA_SVGICONENGINE_H
#define FOLVARA_SVGICONENGINE_H

#include <QHash>
#include <QIconEngine>
#include <QPixmap>
#include <QString>

#include <memory>

class QSvgRenderer;

// An icon drawn from an SVG file that is read only when the icon is first drawn or measured, and
// then once for all sizes. Qt's own SVG icons read and parse their file as they are made and again
// when they are drawn: with some fifty buttons that is a tenth of the program's start-up.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(const QString &fileName);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    // A file that cannot be drawn makes a null icon, as with Qt's own SVG icons.
    bool isNull() override;

private:
    // Shared by the copies of the icon: what one of them read or drew, the others need not.
    struct Drawing {
        QString fileName;
        std::unique_ptr<QSvgRenderer> renderer;
        QHash<QString, QPixmap> pixmaps;

        ~Drawing();
        const QSvgRenderer &read();
    };

    std::shared_ptr<Drawing> drawing;
};

#endif // FOLVARA_SVGICONENGINE_H
