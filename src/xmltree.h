#ifndef FOLVARA_XMLTREE_H
#define FOLVARA_XMLTREE_H

#include <QDomDocument>
#include <QObject>
#include <QString>

// Reads the base file into a document object model and reports what went wrong.
class XmlTree : public QObject {
    Q_OBJECT

public:
    explicit XmlTree(QObject *parent = nullptr);
    ~XmlTree() override;

    // Shows its own box when the file cannot be read or parsed; true on success.
    bool load(QString fileName);

    QDomDocument get_dom_model() const;

    // The two boxes of a failed load, shared with every other reader of the base file.
    static void show_read_error(const QString &fileName, const QString &errorText);
    static void show_parse_error(const QString &fileName, int line, int column,
                                 const QString &message);

private:
    QDomDocument domModel;
};

#endif // FOLVARA_XMLTREE_H
