#ifndef FOLVARA_AFTERWRITESTEPS_H
#define FOLVARA_AFTERWRITESTEPS_H

#include <QtGlobal>

#include <functional>
#include <vector>

// Keeps what has to wait until the base file carries a change: the files of deleted notes go to
// the trash only once the base file on disk no longer names them, or a kill in between would
// leave a base that names directories that are gone. The base file is written in a thread of
// its own, so these steps wait here instead of holding the interface's thread for the write.
//
// Writes are counted as they start. A step added while a write runs waits for the write after
// it, the first that carries its change; a step runs once, in the order added, with whether that
// write reached the disk.
class AfterWriteSteps {
public:
    using Step = std::function<void(bool saved)>;

    // Step runs once the write numbered write (or a later one) has ended.
    void add(quint64 write, Step step);
    // The writes up to and including write have ended; saved says whether the last of them is
    // on disk. The steps waiting for them run.
    void ended(quint64 write, bool saved);
    // Every step runs now: a write of the whole tree as shown has ended, or none is coming.
    void end_all(bool saved);
    bool empty() const { return waiting.empty(); }

private:
    // A step may change the tree and save again, which can end further writes: the steps due
    // are taken out before any of them runs.
    void run(std::vector<Step> due, bool saved);

    struct Waiting {
        quint64 write = 0;
        Step step;
    };
    std::vector<Waiting> waiting;
};

#endif // FOLVARA_AFTERWRITESTEPS_H
