#ifndef FOLVARA_DOCUMENTSNAPSHOT_H
#define FOLVARA_DOCUMENTSNAPSHOT_H

#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextFormat>
#include <QTextOption>
#include <QUrl>
#include <QVector>

#include <memory>

class QTextDocument;

// What a document holds, taken cheaply in the document's own thread, so that another thread can
// build an equal document and export it. Turning a large document into HTML takes far longer than
// copying its text and the indices of its formats; the export is what must leave the editor's
// thread. A snapshot is only taken of what it understands: take() refuses anything else, and the
// caller then exports the document itself.
class DocumentSnapshot {
public:
    // False, leaving the snapshot empty, when the document holds something not rebuilt here.
    bool take(const QTextDocument *document);

    // Builds the equal document in the calling thread and checks that its structure is the one
    // taken; nullptr when it is not (the copy must then come from the document itself).
    std::unique_ptr<QTextDocument> rebuild() const;

    // The names of the pictures the text shows, each once.
    QStringList image_names() const { return imageNames; }

private:
    struct Fragment {
        int position;
        int length;
        int format;
    };
    // A block ends with a separator; what the separator opens or closes, if anything.
    enum class Separator { Paragraph, TableStart, TableCell, FrameStart, FrameEnd, DocumentEnd };
    struct Block {
        int position;
        int length;
        int blockFormat;
        int charFormat;
        int list; // index into lists, -1 outside lists
        Separator separator;
        int object;        // index into objects for a separator that opens or closes one
        int row, column;   // of the cell a TableCell separator opens
        int firstFragment; // into fragments
        int fragmentCount;
    };
    struct Cell {
        int row, column, rowSpan, columnSpan;
    };
    struct Object {
        bool table;
        int format; // index into formats of the frame's or table's format
        int rows, columns;
        QVector<Cell> cells; // merged cells only
    };

    bool matches(const QTextDocument *rebuilt) const;

    QString text;
    QList<QTextFormat> formats;
    QVector<Block> blocks;
    QVector<Fragment> fragments;
    QVector<int> lists; // format index of each list
    QVector<Object> objects;
    QStringList imageNames;

    QFont defaultFont;
    QTextOption defaultTextOption;
    qreal documentMargin = 0;
    qreal indentWidth = 0;
    QSizeF pageSize;
    bool useDesignMetrics = false;
    QString defaultStyleSheet;
    QString title;
    QString url;
    QUrl baseUrl;
    QTextFrameFormat rootFrameFormat;
};

#endif // FOLVARA_DOCUMENTSNAPSHOT_H
