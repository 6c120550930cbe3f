#ifndef FOLVARA_NOTEHTMLWRITER_H
#define FOLVARA_NOTEHTMLWRITER_H

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTextCharFormat>

#include <optional>

// Writes a note's stored text straight from paragraphs of formatted text, the same bytes the
// editor stores for that text once it stands in a document. An import of many notes would
// otherwise spend most of its time building a document per note only to write it out. Qt's own
// writer still decides the markup: the markup of each distinct format and paragraph is taken
// from it once, from a document of one paragraph, and kept in the Styles that every note of an
// import shares.
class NoteHtmlWriter {
public:
    // The character formats an import gives text.
    struct Format {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
        bool monospace = false;
        // Invalid: none.
        QColor foreground;
        QColor background;
        std::optional<int> sizeAdjustment;
        // A heading level the characters are marked with (0: none): a paragraph whose visible
        // characters all carry one level becomes a heading of that level.
        int heading = 0;
        QTextCharFormat::VerticalAlignment verticalAlignment = QTextCharFormat::AlignNormal;
        // A link's target; empty: no link.
        QString href;

        QTextCharFormat to_char_format() const;
        // The same for equal formats, links aside.
        QString style_key() const;
        bool operator==(const Format &other) const;
    };
    static constexpr int headingProperty = QTextFormat::UserProperty + 27;

    // The markup of formats and paragraphs, safe to use from several threads at once.
    class Styles {
    public:
        // The font the notes are written in; without one, the font a bare document has.
        explicit Styles(const std::optional<QFont> &font);
        QString prefix();
        // The markup before and after text of the format (links aside).
        std::pair<QString, QString> span(const Format &format);
        // The opening and closing tags of a paragraph with text, or of an empty one whose
        // characters would take blockChars.
        std::pair<QString, QString> paragraph(int heading, std::optional<Qt::Alignment> alignment,
                                              const Format *emptyWith);

    private:
        QString stored_html(class QTextDocument &document) const;

        std::optional<QFont> font;
        QMutex mutex;
        QString head;
        QHash<QString, std::pair<QString, QString>> spans;
        QHash<QString, std::pair<QString, QString>> paragraphs;
    };

    explicit NoteHtmlWriter(Styles &styles);

    // Text in the format; a line feed begins a new paragraph, of the alignment of the one before,
    // whose characters take the format.
    void add_text(const QString &text, const Format &format);
    // The alignment of the paragraph being written.
    void set_alignment(Qt::Alignment alignment);
    // Whether the text holds only characters written here the way a document would take them:
    // other paragraph breaks and object characters are left to a document.
    static bool can_write(const QString &text);

    QString html() const;

private:
    struct Piece {
        Format format;
        QString text;
    };
    struct Paragraph {
        std::optional<Qt::Alignment> alignment;
        Format chars;
        QList<Piece> pieces;
    };
    void append(const QString &text, const Format &format);

    Styles &styles;
    QList<Paragraph> paragraphs;
};

#endif // FOLVARA_NOTEHTMLWRITER_H
