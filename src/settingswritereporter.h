#ifndef FOLVARA_SETTINGSWRITEREPORTER_H
#define FOLVARA_SETTINGSWRITEREPORTER_H

#include <QObject>
#include <QPointer>
#include <QString>

class AppConfig;
class QWidget;

// Tells the user when conf.ini could not be written after a change (a full disk, a protected
// file), at the moment it happens rather than at the next quit. Told once until a write
// succeeds again: while the cause stays, every later change fails alike. Quit checks and tells
// for itself.
class SettingsWriteReporter : public QObject {
    Q_OBJECT

public:
    // The box is shown over window, which also owns the reporter.
    SettingsWriteReporter(AppConfig *config, QWidget *window);

private slots:
    void report(const QString &fileName);

private:
    QPointer<QWidget> window;
};

#endif // FOLVARA_SETTINGSWRITEREPORTER_H
