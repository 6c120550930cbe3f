#ifndef FOLVARA_RESOURCEFILES_H
#define FOLVARA_RESOURCEFILES_H

#include <QIcon>
#include <QString>

class QTranslator;

// The icon of a file named by its path relative to the current directory, as
// "resource/pic/edit_bold.svg". A file there that draws wins; when it is missing or broken, the
// copy compiled into the program under the same path is used, so that no button goes blank in a
// work directory prepared by an older version.
QIcon load_icon(const QString &iconFile);

// Loads the interface translation for a language: the work directory's
// resource/translations/folvara_<language>.qm when it loads, else the copy compiled into the
// program. Returns the name of the file that was loaded, empty when none was (the interface then
// keeps its English texts).
QString load_translation(QTranslator &translator, const QString &workDirectory,
                         const QString &language);

// Loads Qt's own translation of its standard texts (the buttons of message boxes and dialogs,
// the file chooser) for a language from the translations that come with Qt. Returns the name of
// the file that was loaded, empty when there is none for the language.
QString load_qt_translation(QTranslator &translator, const QString &language);

#endif // FOLVARA_RESOURCEFILES_H
