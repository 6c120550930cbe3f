#ifndef FOLVARA_BROKENLINKHIGHLIGHTER_H
#define FOLVARA_BROKENLINKHIGHLIGHTER_H

#include <QString>
#include <QSyntaxHighlighter>

#include <functional>

// Draws a link to a note that does not exist grey and struck through. Only the drawing changes:
// the document, its stored HTML, its modified state and its undo history stay as they are, so
// a link that was broken works again as it was once its note is back.
class BrokenLinkHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    using NoteExists = std::function<bool(const QString &noteId)>;

    BrokenLinkHighlighter(QTextDocument *document, NoteExists exists);

protected:
    void highlightBlock(const QString &text) override;

private:
    NoteExists exists;
};

#endif // FOLVARA_BROKENLINKHIGHLIGHTER_H
