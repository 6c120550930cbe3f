/*
 * Turns the config object's write_failed signal into an error box that names the file.
 */
#include "settingswritereporter.h"

#include <QDir>
#include <QMessageBox>
#include <QWidget>

#include "appconfig.h"

SettingsWriteReporter::SettingsWriteReporter(AppConfig *config, QWidget *window)
    : QObject(window)
    , window(window) {
    // Shown from the event loop, not from inside the settings object's own write.
    connect(config, &AppConfig::write_failed, this, &SettingsWriteReporter::report,
            Qt::QueuedConnection);
}

// The queued call carries its own copy of the file name, so the reference stays valid after the
// emitter has returned.
void SettingsWriteReporter::report(const QString &fileName) {
    QMessageBox::critical(window, tr("Settings not saved"),
                          tr("The settings could not be saved to the file\n%1\n\nThe program "
                             "keeps them; the next change and Quit try again.")
                              .arg(QDir::toNativeSeparators(fileName)));
}
