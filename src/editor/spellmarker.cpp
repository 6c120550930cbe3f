/*
 * Underlines misspelt words in the visible part of a text edit. Edits, scrolling, resizing and
 * changed verdicts all call schedule(), whose timer runs update_marks() once for a whole burst of
 * them. That finds the paragraphs on screen, takes their misspelt words from misspelt_in() and
 * sets them as extra selections, which leave the document itself unchanged. Results are stored
 * with each paragraph and hold only while their generation equals the marker's, so an event that
 * makes them stale has to reset the paragraph or raise the generation before scheduling.
 */
#include "spellmarker.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QEvent>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "spellchecker.h"

namespace {

// Tells the marker's own extra selections from those of anyone else.
constexpr int markProperty = QTextFormat::UserProperty + 0x5e11;

// A paragraph's misspelt words as found in one generation of the checker's verdicts.
class BlockVerdict : public QTextBlockUserData {
public:
    // The value -1 marks a result as stale; forget_block_verdicts() writes it back after an edit.
    int generation = -1;
    // Start and length of each word, counted from the start of the paragraph, so that edits in
    // other paragraphs do not make them wrong.
    QList<QPair<int, int>> misspelt;
};

// Fonts for code by their names, without asking the font database (which would load every
// family's details): the generic family, Courier of HTML code, and the many "... Mono".
bool is_code_font_name(const QString &family) {
    // Looked for anywhere in the name and in any case: "DejaVu Sans Mono" is found by "mono",
    // "Courier New" by "courier".
    static const QStringList names = {"mono", "courier", "code", "consolas", "menlo", "monaco",
                                      "inconsolata", "terminal", "fixed"};
    for (const QString &name : names)
        if (family.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}

// The typewriter apostrophe and the typographic one, so "don't" is one word in either spelling.
bool is_apostrophe(QChar c) {
    return c == u'\'' || c == u'\u2019';
}

// Combining marks count as letters; otherwise an "e" followed by a separate accent would split its
// word in two.
bool is_word_letter(QChar c) {
    return c.isLetter() || c.isMark();
}

} // namespace

SpellMarker::SpellMarker(QTextEdit *edit, std::shared_ptr<SpellChecker> checker)
    : QObject(edit)
    , edit(edit)
    , checker(std::move(checker))
    , pending(new QTimer(this)) {
    // A zero interval fires when control returns to the event loop, so the marks are renewed after
    // the current change is complete and not in the middle of it.
    pending->setSingleShot(true);
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, this, &SpellMarker::update_marks);

    connect(edit->document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                forget_block_verdicts(position, removed, added);
                // The place just behind the inserted text, where the cursor stands while typing.
                // update_marks() leaves the word there unmarked until it is finished.
                typingAt = position + added;
                schedule();
            });
    connect(edit, &QTextEdit::cursorPositionChanged, this, [this]() {
        // Once the cursor leaves that place the word counts as finished, and a new pass may mark
        // it.
        if (typingAt >= 0 && this->edit->textCursor().position() != typingAt) {
            typingAt = -1;
            schedule();
        }
    });
    connect(edit->verticalScrollBar(), &QScrollBar::valueChanged, this, &SpellMarker::schedule);
    connect(edit->horizontalScrollBar(), &QScrollBar::valueChanged, this, &SpellMarker::schedule);
    // The constructor's parameter of the same name has been moved from, so the member must be
    // reached through this.
    connect(this->checker.get(), &SpellChecker::verdicts_changed, this, [this]() {
        forget_all_verdicts();
        schedule();
    });
    edit->viewport()->installEventFilter(this);
    schedule();
}

SpellMarker::~SpellMarker() = default;

// Only watches: the base class's result is returned, so the viewport still handles the event
// itself.
bool SpellMarker::eventFilter(QObject *watched, QEvent *event) {
    // What is on screen changes with the size of the view and when it is first shown.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        schedule();
    return QObject::eventFilter(watched, event);
}

void SpellMarker::set_code_families(const QStringList &families) {
    // Compared as sets, so the same families in another order or with repeats cause no recheck.
    const QSet<QString> changed(families.cbegin(), families.cend());
    if (changed == codeFamilies)
        return;
    codeFamilies = changed;
    forget_all_verdicts();
    schedule();
}

// A waiting timer is left alone, so many calls in a row lead to one update.
void SpellMarker::schedule() {
    if (!pending->isActive())
        pending->start();
}

// Makes every stored result stale at once without visiting a paragraph; each is renewed when it
// next comes on screen.
void SpellMarker::forget_all_verdicts() {
    ++generation;
}

// Resets the paragraphs touched by an edit. Changes of formatting arrive here as well, and they
// matter because text in a code font is not checked.
void SpellMarker::forget_block_verdicts(int position, int removed, int added) {
    Q_UNUSED(removed);
    QTextDocument *document = edit->document();
    const QTextBlock first = document->findBlock(position);
    // The end may lie past the last paragraph, in which case the block is invalid and everything
    // is forgotten. A span of 64 block numbers is still visited one by one, 65 is not.
    const QTextBlock last = document->findBlock(position + added);
    // A new text or a large paste: cheaper to forget everything than to visit each paragraph.
    if (!first.isValid() || !last.isValid() || last.blockNumber() - first.blockNumber() > 64) {
        forget_all_verdicts();
        return;
    }
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (auto *verdict = dynamic_cast<BlockVerdict *>(block.userData()))
            verdict->generation = -1;
        if (block == last)
            break;
    }
}

// Returns start and length of the words worth checking, counted from the start of the block.
// Ranges in code fonts and addresses are collected first, then the text is cut into words and
// those that touch such a range are dropped.
QList<QPair<int, int>> SpellMarker::words_to_check(const QTextBlock &block,
                                                   const QSet<QString> &codeFamilies) {
    const QString text = block.text();
    QList<QPair<int, int>> skipped;
    const int blockStart = block.position();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        bool code = format.fontFixedPitch();
        QStringList families = format.fontFamilies().toStringList();
        // Both the list of families and the single family property are read, so a code font is
        // noticed whichever of them names it.
        if (format.hasProperty(QTextFormat::FontFamily))
            families << format.stringProperty(QTextFormat::FontFamily);
        for (const QString &family : families)
            code = code || codeFamilies.contains(family) || is_code_font_name(family);
        // Fragment positions count from the start of the document, while the words below count
        // from the start of the block.
        if (code)
            skipped.append({fragment.position() - blockStart, fragment.length()});
    }
    // A cheap test that spares most paragraphs the regular expression: each of its alternatives
    // needs one of these.
    if (text.contains(u':') || text.contains(u'@') || text.contains(QLatin1String("www."))) {
        static const QRegularExpression address(
            QStringLiteral("(?:[A-Za-z][A-Za-z0-9+.-]*:(?://)?|www\\.)\\S+|\\S+@\\S+\\.\\S+"));
        // "word:" ends a sentence's part, not an address: only a scheme followed by something.
        QRegularExpressionMatchIterator matches = address.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QString found = match.captured();
            // The expression also matches text such as "note:this", which has none of these signs
            // and so stays open to checking.
            if (found.contains(QLatin1String("://")) || found.startsWith(QLatin1String("www.")) ||
                found.contains(u'@') || found.startsWith(QLatin1String("mailto:")))
                skipped.append({static_cast<int>(match.capturedStart()),
                                static_cast<int>(match.capturedLength())});
        }
    }

    QList<QPair<int, int>> words;
    const int size = static_cast<int>(text.size());
    int i = 0;
    while (i < size) {
        if (!is_word_letter(text.at(i)) && !text.at(i).isDigit() && text.at(i) != u'_') {
            ++i;
            continue;
        }
        // Digits and underscores are taken into the run so that "utf8_name" is dropped as a whole;
        // stopping at them would leave "utf" and "name" to be checked. An apostrophe belongs to
        // the run only before another letter, so "don't" is one word and "dogs'" ends before the
        // apostrophe.
        const int start = i;
        bool withDigits = false;
        while (i < size) {
            const QChar c = text.at(i);
            if (is_word_letter(c)) {
                ++i;
            } else if (c.isDigit() || c == u'_') {
                withDigits = true;
                ++i;
            } else if (is_apostrophe(c) && i + 1 < size && is_word_letter(text.at(i + 1)) &&
                       i > start) {
                ++i;
            } else {
                break;
            }
        }
        const int length = i - start;
        // Beyond the longest words of any language: a code, a key or a run of letters.
        if (withDigits || length < 2 || length > 60)
            continue;
        bool inSkipped = false;
        for (const auto &[from, count] : skipped)
            if (start < from + count && from < start + length)
                inSkipped = true;
        if (!inSkipped)
            words.append({start, length});
    }
    return words;
}

// Checks a paragraph only when it has no result of the current generation, so scrolling back over
// unchanged text costs no lookups.
QList<QPair<int, int>> SpellMarker::misspelt_in(const QTextBlock &block) {
    auto *verdict = dynamic_cast<BlockVerdict *>(block.userData());
    if (verdict != nullptr && verdict->generation == generation)
        return verdict->misspelt;
    if (verdict == nullptr) {
        verdict = new BlockVerdict;
        // The document takes ownership and deletes the result with its paragraph. The block is
        // copied because the parameter is const; the copy refers to the same paragraph.
        QTextBlock(block).setUserData(verdict);
    }
    verdict->misspelt.clear();
    const QString text = block.text();
    for (const auto &[start, length] : words_to_check(block, codeFamilies))
        if (!checker->is_correct(text.mid(start, length)))
            verdict->misspelt.append({start, length});
    verdict->generation = generation;
    return verdict->misspelt;
}

// Collects the marks for the visible paragraphs and hands them to the edit if they differ from
// those shown. While the checker is inactive the collection stays empty, which removes all earlier
// marks.
void SpellMarker::update_marks() {
    pending->stop();
    QList<QTextCursor> found;
    QTextDocument *document = edit->document();
    if (checker->is_active()) {
        // The first paragraph on screen by bisection over the paragraphs' places: a long text
        // is laid out from its start in steps, and one not laid out yet is not on screen.
        QAbstractTextDocumentLayout *layout = document->documentLayout();
        const qreal top = edit->verticalScrollBar()->value();
        const qreal bottom = top + edit->viewport()->height();
        // Finds the first paragraph whose bottom edge reaches the top of the view. With bottoms at
        // 400, 900, 1300 and 2000 and the top at 1000, number 1 lies above, so low becomes 2;
        // number 2 reaches the view, so high becomes 2 and the search ends there.
        int low = 0;
        int high = document->blockCount() - 1;
        while (low < high) {
            const int middle = (low + high) / 2;
            const QRectF place = layout->blockBoundingRect(document->findBlockByNumber(middle));
            if (place.isNull() || place.bottom() >= top)
                high = middle;
            else
                low = middle + 1;
        }
        QTextBlock first = document->findBlockByNumber(low);
        // A paragraph cut by the edge of the view belongs to it on both sides.
        if (first.previous().isValid())
            first = first.previous();
        const QTextCursor cursor = edit->textCursor();
        // With a selection no word counts as being typed; -1 lies before every word, so none is
        // spared below.
        const int typed = cursor.hasSelection() ? -1 : typingAt;
        // The cells of a table row follow one another in the text, each from the row's top:
        // a few paragraphs below the view do not end it yet.
        int below = 0;
        // The walk ends after 21 paragraphs in a row that lie below the view or are not laid out;
        // one that does neither starts the count again.
        for (QTextBlock block = first; block.isValid() && below <= 20; block = block.next()) {
            const QRectF place = layout->blockBoundingRect(block);
            if (place.isNull() || place.top() > bottom)
                ++below;
            else
                below = 0;
            if (!block.isVisible() || place.isNull())
                continue;
            for (const auto &[start, length] : misspelt_in(block)) {
                const int from = block.position() + start;
                // Both ends count as inside. After typing "teh" at 10 the typing place is 13, the
                // end of the word, and it stays unmarked; a space moves the place to 14 and the
                // mark appears.
                if (typed >= from && typed <= from + length)
                    continue;
                // Cursors move along with later edits, so a mark stays on its word until the next
                // update.
                QTextCursor mark(document);
                mark.setPosition(from);
                mark.setPosition(from + length, QTextCursor::KeepAnchor);
                found << mark;
            }
        }
    }
    // Cursors compare by their position alone; a mark is its anchor as well.
    const auto same = [](const QList<QTextCursor> &a, const QList<QTextCursor> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a.at(i).anchor() != b.at(i).anchor() || a.at(i).position() != b.at(i).position())
                return false;
        return true;
    };
    // Setting equal selections again would only repaint the view, for instance at each step of a
    // scroll within the same paragraphs.
    if (same(found, shown))
        return;
    shown = found;

    // setExtraSelections() replaces the whole list, so selections without the marker's property
    // are carried over and only its own are renewed.
    QList<QTextEdit::ExtraSelection> selections;
    for (const QTextEdit::ExtraSelection &other : edit->extraSelections())
        if (!other.format.hasProperty(markProperty))
            selections << other;
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    format.setProperty(markProperty, true);
    for (const QTextCursor &mark : shown)
        selections << QTextEdit::ExtraSelection{mark, format};
    edit->setExtraSelections(selections);
}

QList<QTextCursor> SpellMarker::marks() const {
    return shown;
}

// Both ends belong to the word: a mark from 10 to 13 is found for positions 10 to 13. Without a
// match the cursor returned is null.
QTextCursor SpellMarker::mark_at(int position) const {
    for (const QTextCursor &mark : shown)
        if (mark.selectionStart() <= position && position <= mark.selectionEnd())
            return mark;
    return {};
}

// Builds the entries for the marked word at a position, or an empty list if there is none or
// checking is off. The actions belong to the menu and are deleted with it.
QList<QAction *> SpellMarker::context_actions(int position, QMenu *menu) {
    QList<QAction *> actions;
    const QTextCursor mark = mark_at(position);
    if (mark.isNull() || !checker->is_active())
        return actions;
    const QString word = mark.selectedText();
    const bool editable = !edit->isReadOnly() && (edit->textInteractionFlags() & Qt::TextEditable);

    const QStringList suggestions = checker->suggestions(word, 7);
    for (const QString &suggestion : suggestions) {
        auto *replace = new QAction(suggestion, menu);
        replace->setEnabled(editable);
        // The captured cursor follows edits elsewhere in the text. If the word itself was changed,
        // the selected text differs from the captured word and nothing is replaced.
        connect(replace, &QAction::triggered, this, [this, mark, word, suggestion]() {
            // The menu may have stayed open while the text changed under it.
            QTextCursor target = mark;
            if (target.selectedText() == word) {
                target.insertText(suggestion);
                edit->setTextCursor(target);
            }
        });
        actions << replace;
    }
    if (suggestions.isEmpty()) {
        auto *none = new QAction(tr("No suggestions"), menu);
        none->setEnabled(false);
        actions << none;
    }

    auto *add = new QAction(tr("Add to dictionary"), menu);
    // On success nothing needs doing here: the checker's verdicts_changed signal makes every
    // marker that shares it renew its marks.
    connect(add, &QAction::triggered, this, [this, word]() {
        QString reason;
        if (!checker->add_to_dictionary(word, &reason))
            QMessageBox::warning(
                edit, tr("Word not added"),
                tr("The word could not be added to the personal dictionary:\n%1").arg(reason));
    });
    actions << add;

    auto *ignore = new QAction(tr("Ignore"), menu);
    connect(ignore, &QAction::triggered, this, [this, word]() { checker->ignore(word); });
    actions << ignore;

    // Closes the group, so the entries stay apart from whatever follows them in a menu.
    auto *separator = new QAction(menu);
    separator->setSeparator(true);
    actions << separator;
    return actions;
}
