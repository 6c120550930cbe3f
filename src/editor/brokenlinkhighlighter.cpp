/*
 * Walks the fragments of the block being highlighted and draws grey and struck through those whose
 * note link has an id the supplied callback does not know.
 */
#include "brokenlinkhighlighter.h"

#include <QTextBlock>
#include <QTextCharFormat>

#include "notelink.h"

BrokenLinkHighlighter::BrokenLinkHighlighter(QTextDocument *document, NoteExists exists)
    : QSyntaxHighlighter(document)
    , exists(std::move(exists)) {}

void BrokenLinkHighlighter::highlightBlock(const QString &) {
    const QTextBlock block = currentBlock();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || !fragment.charFormat().isAnchor())
            continue;
        const QString id = NoteLink::note_id(fragment.charFormat().anchorHref());
        if (id.isEmpty() || exists(id))
            continue;
        QTextCharFormat broken;
        broken.setForeground(Qt::gray);
        broken.setFontStrikeOut(true);
        // setFormat() counts from the start of the block, a fragment's position from the start of
        // the document.
        setFormat(fragment.position() - block.position(), fragment.length(), broken);
    }
}
