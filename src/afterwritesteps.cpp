/*
 * Holds callbacks by write number and moves the due ones out of the waiting list before calling
 * them, so that a step can add others meanwhile.
 */
#include "afterwritesteps.h"

#include <utility>

void AfterWriteSteps::add(quint64 write, Step step) {
    waiting.push_back({write, std::move(step)});
}

void AfterWriteSteps::ended(quint64 write, bool saved) {
    std::vector<Step> due;
    std::vector<Waiting> later;
    for (Waiting &entry : waiting) {
        // When write 5 ends, steps for 4 and 5 run; 6 waits.
        if (entry.write <= write)
            due.push_back(std::move(entry.step));
        else
            later.push_back(std::move(entry));
    }
    waiting = std::move(later);
    run(std::move(due), saved);
}

void AfterWriteSteps::end_all(bool saved) {
    std::vector<Step> due;
    for (Waiting &entry : waiting)
        due.push_back(std::move(entry.step));
    waiting.clear();
    run(std::move(due), saved);
}

void AfterWriteSteps::run(std::vector<Step> due, bool saved) {
    for (Step &step : due)
        step(saved);
}
