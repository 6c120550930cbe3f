#ifndef FOLVARA_GLOBALPARAMETERS_H
#define FOLVARA_GLOBALPARAMETERS_H

#include <QObject>
#include <QString>

// Knows the work directory: the directory whose conf.ini belongs to this program.
class GlobalParameters : public QObject {
    Q_OBJECT

public:
    explicit GlobalParameters(QObject *parent = nullptr);

    void initWorkDirectory();
    bool isFolvaraIniConfig(QString fileName);
    QString getWorkDirectory() const;

private:
    QString workDirectory;
};

#endif // FOLVARA_GLOBALPARAMETERS_H
