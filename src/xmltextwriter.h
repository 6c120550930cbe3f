#ifndef FOLVARA_XMLTEXTWRITER_H
#define FOLVARA_XMLTEXTWRITER_H

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Writes an XML document of elements and attributes in UTF-8, laid out the way QDomDocument
// lays out a document saved with an indentation of one space: one element per line, empty
// elements as <x/>, attributes in the order they are given, and the same character escapes.
// Unlike QDomDocument it keeps the attribute order, and it leaves out the characters that XML
// cannot carry (control characters other than tab, line feed and carriage return, U+FFFE and
// U+FFFF), which would make the file unreadable.
class XmlTextWriter {
public:
    // Appends to output, which must outlive the writer.
    explicit XmlTextWriter(QByteArray &output);

    void write_processing_instruction(const QString &target, const QString &data);
    void write_doctype(const QString &name);

    // Names are UTF-8; an element's name must stay alive until its end_element().
    void start_element(QByteArrayView name);
    void write_attribute(QByteArrayView name, const QString &value);
    // The same for a value that is valid UTF-8 already.
    void write_attribute_utf8(QByteArrayView name, QByteArrayView value);
    void end_element();

    // An element without children and its attributes in one go, the values in valid UTF-8:
    // the form of every note, written a hundred thousand times in a large base.
    void write_empty_element_utf8(QByteArrayView name, const QByteArrayView *attributeNames,
                                  const QByteArrayView *values, int count);

    // Appends an attribute value in UTF-8 with the escapes QDomDocument uses for attributes.
    static void append_attribute_value(QByteArray &output, const QString &value);
    static void append_attribute_value_utf8(QByteArray &output, QByteArrayView value);

private:
    void close_start_tag();
    void write_indent(int depth);
    // Room for at least n more bytes, growing the output by at least its size.
    void reserve_more(qsizetype n);

    QByteArray &out;
    QList<QByteArrayView> openElements;
    bool startTagOpen = false;
};

#endif // FOLVARA_XMLTEXTWRITER_H
