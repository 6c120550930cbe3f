/*
 * Loads an XML file into a QDomDocument held as a member, and shows a message box for each of the
 * two ways this can fail. load() has to return true before get_dom_model() gives the tree of that
 * file.
 */
#include "xmltree.h"

#include <QFile>
#include <QMessageBox>

XmlTree::XmlTree(QObject *parent)
    : QObject(parent) {}

XmlTree::~XmlTree() = default;

bool XmlTree::load(QString fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        show_read_error(fileName, file.errorString());
        return false;
    }

    QString errorStr;
    int errorLine = 0;
    int errorColumn = 0;
    // The true turns namespace processing on. Line and column are passed on to the box only when
    // parsing fails.
    if (!domModel.setContent(&file, true, &errorStr, &errorLine, &errorColumn)) {
        show_parse_error(fileName, errorLine, errorColumn, errorStr);
        return false;
    }

    return true;
}

QDomDocument XmlTree::get_dom_model() const {
    return domModel;
}

void XmlTree::show_read_error(const QString &fileName, const QString &errorText) {
    QMessageBox::information(nullptr, tr("Error"),
                             tr("Cannot read file %1:\n%2.").arg(fileName, errorText));
}

void XmlTree::show_parse_error(const QString &fileName, int line, int column,
                               const QString &message) {
    QMessageBox::information(
        nullptr, tr("Error converting to DOM"),
        tr("Parse error in file %1 at line %2, column %3:\n%4")
            .arg(fileName, QString::number(line), QString::number(column), message));
}
