#include "resourcefiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

#include "svgiconengine.h"

namespace {

// Renders the icon once: a file that exists but cannot be drawn (cut short, not an SVG) must not
// win over the compiled copy.
bool draws(const QIcon &icon) {
    return !icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull();
}

// Whether the file holds exactly the compiled copy, which draws: as it is on a usual work
// directory, whose pictures are the program's own. Rendering each of some fifty icons to see
// that it draws would cost a tenth of the start-up.
bool same_as_compiled(const QString &relative) {
    QFile file(relative);
    QFile compiled(":/" + relative);
    if (!file.open(QIODevice::ReadOnly) || !compiled.open(QIODevice::ReadOnly))
        return false;
    const QByteArray builtIn = compiled.readAll();
    return file.size() == builtIn.size() && file.readAll() == builtIn;
}

QIcon icon_from_file(const QString &fileName) {
    if (fileName.endsWith(".svg", Qt::CaseInsensitive))
        return QIcon(new SvgIconEngine(fileName));
    return QIcon(fileName);
}

} // namespace

QIcon load_icon(const QString &iconFile) {
    const QString relative = QDir::cleanPath(iconFile);

    if (QFileInfo(relative).isFile()) {
        QIcon icon = icon_from_file(relative);
        if (same_as_compiled(relative) || draws(icon))
            return icon;
        qDebug().noquote() << "Icon file" << relative << "cannot be drawn, using the built-in copy";
    }

    const QString compiled = ":/" + relative;
    if (QFileInfo(compiled).isFile())
        return icon_from_file(compiled);

    qWarning().noquote() << "No icon" << relative;
    return QIcon();
}

QString load_translation(QTranslator &translator, const QString &workDirectory,
                         const QString &language) {
    const QString bareName = "folvara_" + language + ".qm";
    const QString candidates[] = {workDirectory + "/resource/translations/" + bareName,
                                  ":/resource/translations/" + bareName};
    for (const QString &fileName : candidates) {
        if (QFileInfo(fileName).isFile() && translator.load(fileName))
            return fileName;
    }
    return QString();
}

QString load_qt_translation(QTranslator &translator, const QString &language) {
    const QString fileName =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" + language + ".qm";
    if (QFileInfo(fileName).isFile() && translator.load(fileName))
        return fileName;
    return QString();
}
