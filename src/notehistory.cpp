/*
 * Keeps the visited ids in one list with current as the place in it: visit cuts the list after
 * current and appends, while back and forward step along it and drop entries they can not use.
 */
#include "notehistory.h"

void NoteHistory::visit(const QString &id) {
    if (id.isEmpty() || current_id() == id)
        return;
    visited.resize(current + 1);
    visited.append(id);
    while (visited.size() > maximumLength)
        visited.removeFirst();
    current = visited.size() - 1;
}

QString NoteHistory::back(const Opener &open) {
    while (current > 0) {
        const QString candidate = visited.at(current - 1);
        // With a, b, c visited, c shown and b gone, current falls to 1, b is removed and c slides
        // into its place, so current names c again before a is tried.
        --current;
        if (candidate != visited.at(current + 1) && open(candidate))
            return candidate;
        // Gone, or the same note as the one shown once a gone one between them left.
        visited.removeAt(current);
    }
    return QString();
}

QString NoteHistory::forward(const Opener &open) {
    while (current + 1 < visited.size()) {
        const QString candidate = visited.at(current + 1);
        if (candidate != visited.at(current) && open(candidate)) {
            ++current;
            return candidate;
        }
        visited.removeAt(current + 1);
    }
    return QString();
}
