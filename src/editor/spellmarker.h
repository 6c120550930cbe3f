#ifndef FOLVARA_SPELLMARKER_H
#define FOLVARA_SPELLMARKER_H

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTextCursor>

#include <memory>

class QAction;
class QMenu;
class QTextBlock;
class QTextEdit;
class QTimer;
class SpellChecker;

// Underlines the misspelt words of a text edit with a red wave. Only the text on screen is
// looked at: a paragraph is checked when it comes into view and again after it changes, and
// its verdict is kept with the paragraph until then, so a key typed into a long note costs the
// words of one paragraph. The marks are extra selections of the edit: drawn, never part of the
// document, so they reach neither the stored HTML nor the undo history.
//
// Not checked: text in a monospace or code font, web and mail addresses, words with digits, and
// the word being typed at the cursor until the cursor leaves it.
class SpellMarker : public QObject {
    Q_OBJECT

public:
    SpellMarker(QTextEdit *edit, std::shared_ptr<SpellChecker> checker);
    ~SpellMarker() override;

    // Families whose text is code, beside the fixed-pitch ones.
    void set_code_families(const QStringList &families);

    // Checks what is on screen now, instead of when the event loop comes round.
    void update_marks();
    // The marked words as the user sees them, in document order.
    QList<QTextCursor> marks() const;
    // The marked word around a document position; a null cursor when there is none.
    QTextCursor mark_at(int position) const;

    // The entries of the context menu for a marked word at a document position: its
    // suggestions, "Add to dictionary" and "Ignore", children of the menu. None for an
    // unmarked word.
    QList<QAction *> context_actions(int position, QMenu *menu);

    // The words a paragraph's text has to be checked in, as (start, length) in the text.
    static QList<QPair<int, int>> words_to_check(const QTextBlock &block,
                                                 const QSet<QString> &codeFamilies);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedule();
    void forget_block_verdicts(int position, int removed, int added);
    void forget_all_verdicts();
    // The misspelt words of a paragraph, from its kept verdict or checked now.
    QList<QPair<int, int>> misspelt_in(const QTextBlock &block);

    QTextEdit *edit;
    std::shared_ptr<SpellChecker> checker;
    QSet<QString> codeFamilies;
    QList<QTextCursor> shown;
    QTimer *pending;
    int generation = 0;
    // Where the last insertion ended: the word there is being typed.
    int typingAt = -1;
};

#endif // FOLVARA_SPELLMARKER_H
