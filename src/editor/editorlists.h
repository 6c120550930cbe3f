#ifndef FOLVARA_EDITORLISTS_H
#define FOLVARA_EDITORLISTS_H

class QTextBlock;
class QTextCursor;

// The list commands: numbered, bulleted and check lists on the paragraph at the cursor or on
// every paragraph a selection touches, the level of list items, and ticking checklist items.
// A checklist is a bulleted list whose items carry the document's checked or unchecked marker,
// which its HTML writer stores as <li class="checked"> and <li class="unchecked">.
class EditorLists {
public:
    enum class Kind { None, Numbered, Bulleted, Checklist };

    static Kind kind(const QTextBlock &block);

    // The paragraphs become a list of that kind; when the paragraph at the cursor already is
    // one, they leave their lists and keep the left margin of the paragraph at the cursor.
    // One undo step.
    static void toggle(const QTextCursor &cursor, Kind kind);

    // Moves the list items among the touched paragraphs one level deeper (step 1) or higher
    // (step -1); an item on the first level leaves its list. False, changing nothing, when no
    // touched paragraph is a list item. One undo step.
    static bool change_level(const QTextCursor &cursor, int step);

    // Ticks or unticks the checklist item; false when the paragraph is none.
    static bool toggle_checked(const QTextBlock &block);
};

#endif // FOLVARA_EDITORLISTS_H
