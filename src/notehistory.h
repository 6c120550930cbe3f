#ifndef FOLVARA_NOTEHISTORY_H
#define FOLVARA_NOTEHISTORY_H

#include <QString>
#include <QStringList>

#include <functional>

// The notes visited, by id, for going back and forward as in a web browser: a visit after going
// back drops the notes ahead, and only the latest visits are kept.
class NoteHistory {
public:
    static constexpr int maximumLength = 100;

    // Opens the note of an id; false when it cannot (the note is gone).
    using Opener = std::function<bool(const QString &id)>;

    // A visit of the note already current changes nothing.
    void visit(const QString &id);

    bool can_go_back() const { return current > 0; }
    bool can_go_forward() const { return current + 1 < visited.size(); }
    // Moves to the nearest note that way that open accepts and gives its id, or "" when there is
    // none; the notes open refuses on the way leave the history.
    QString back(const Opener &open);
    QString forward(const Opener &open);

    QString current_id() const { return current >= 0 ? visited.at(current) : QString(); }
    QStringList ids() const { return visited; }

private:
    QStringList visited;
    qsizetype current = -1;
};

#endif // FOLVARA_NOTEHISTORY_H
