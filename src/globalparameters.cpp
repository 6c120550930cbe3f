/*
 * Finds the directory whose conf.ini belongs to this program and keeps its path for
 * getWorkDirectory(). The search runs in the constructor: the current directory is tried first,
 * then .folvara under the home directory. A candidate counts only when the content of its conf.ini
 * fits, not merely because the file exists; when neither fits, critical_error() is called.
 */
#include "globalparameters.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "main.h"
#include "settingsvalue.h"

GlobalParameters::GlobalParameters(QObject *parent)
    : QObject(parent) {
    initWorkDirectory();
}

void GlobalParameters::initWorkDirectory() {
    workDirectory.clear();

    // The current directory always wins, so a copy of the program can run on a base of its own.
    if (isFolvaraIniConfig("conf.ini")) {
        workDirectory = QDir("./").absolutePath();
    } else {
        const QString candidate = QDir::homePath() + "/.folvara";
        qDebug().noquote() << "Detect home directory" << candidate;
        if (isFolvaraIniConfig(candidate + "/conf.ini"))
            workDirectory = candidate;
    }

    if (workDirectory.isEmpty())
        critical_error("Can not find conf.ini, can not set work directory");

    qDebug().noquote() << "Set work directory to" << workDirectory;
}

bool GlobalParameters::isFolvaraIniConfig(QString fileName) {
    qDebug().noquote() << "Check config file" << fileName;

    const QFileInfo info(fileName);
    if (!info.exists())
        return false;

    qDebug().noquote() << "Config file" << fileName << "is exists";
    qDebug().noquote() << "Short config file name" << info.fileName();
    qDebug().noquote() << "Config directory name" << info.absolutePath();

    const QSettings conf(fileName, QSettings::IniFormat);

    if (!conf.contains("version"))
        return false;

    // Text that is not a number becomes 0. Version 4 needs programm to equal folvara; version 3,
    // or 0, needs only the key folvadir, whatever its value.
    const int version = settings_value_text(conf, "version").toInt();
    if (version > 3)
        return conf.contains("programm") && settings_value_text(conf, "programm") == "folvara";

    return conf.contains("folvadir");
}

QString GlobalParameters::getWorkDirectory() const {
    return workDirectory;
}
