#ifndef FOLVARA_VISIBLETEXT_H
#define FOLVARA_VISIBLETEXT_H

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// What the base search compares a query with: the words of a text, case-folded, one after the
// other with a line feed between them, in UTF-8. A query word (a run of word characters)
// occurs inside a text exactly when it occurs inside this form, so the search never needs the
// text itself.
//
// For a note's body the words are those of the visible text that a rich-text document shows
// for its HTML. Building that document costs about a millisecond per note, so the HTML Qt
// writes is read here in one pass instead; anything unusual in it (an unknown tag or entity,
// tags out of order, text where a document would drop or move it) is left to the document,
// so that both always give the same words.
class VisibleText {
public:
    // Word characters are letters, digits, marks and the underscore; everything else
    // separates words.
    static const QString &word_separator_pattern();
    static bool is_word_char(char32_t codePoint);

    // The text cut into words at every run of non-word characters, empty pieces dropped.
    static QStringList text_decompose(const QString &text);

    // The search form of a plain text.
    static QByteArray words_of_plain_text(QStringView text);
    // The same into a buffer that keeps its room from one call to the next.
    static void words_of_plain_text(QStringView text, QByteArray &into);
    // The same of a text in UTF-8 as a note's fields are held, read as CompactRecord::text
    // reads it, without making a string of it first.
    static void words_of_utf8(QByteArrayView utf8, QByteArray &into);
    // The search form of a word list, such as text_decompose gives.
    static QByteArray words_of_list(const QStringList &words);

    // The search form of a note body.
    static QByteArray words_of_html(const QString &html);
    // The same with buffers that keep their room from one note to the next.
    static void words_of_html(const QString &html, QString &plainBuffer, QByteArray &into);

    // The visible text of the HTML as a rich-text document gives it.
    static QString document_plain_text(const QString &html);

    // The visible text read in one pass, with a line feed wherever a block or line ends and
    // the object character where a picture stands. False when the HTML holds something this
    // reader does not handle exactly as a document does.
    static bool fast_plain_text(QStringView html, QString &plainText);

    // How a note file's bytes become its HTML, the same as when the note is opened.
    static QString decode_note_file(QByteArrayView content);
};

#endif // FOLVARA_VISIBLETEXT_H
