#ifndef FOLVARA_BENCHSUPPORT_H
#define FOLVARA_BENCHSUPPORT_H

#include <QString>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// A directory for generated data, below the benchmark's own work directory.
QString bench_scratch_directory(const QString &name);

// Memory of this process in bytes: resident and peak from /proc/self/status, and what the heap
// has handed out. The resident size alone cannot tell what a load holds: pages that earlier work
// freed stay mapped and are reused without growing it.
struct MemoryFigures {
    long long resident = 0;
    long long peak = 0;
    long long heap_in_use = 0;
};
MemoryFigures memory_figures();

// Gives freed memory back to the system and starts a new peak at the present size, so that
// what follows can be measured on its own.
void start_memory_measurement();

// Pairs a measured benchmark with its baseline: at the end of the run the time of every
// "<measured>/<arg>" is printed next to that of "<baseline>/<arg>" with their ratio. With
// repetitions the medians are compared, and the spread of each is printed beside it.
void register_ratio(const std::string &measured, const std::string &baseline);

// The same with the difference of the two times instead of their ratio: for a measured piece
// of work that contains the baseline's.
void register_difference(const std::string &measured, const std::string &baseline);

// The same for one benchmark run with several sizes: the time of each size beside that of the
// smallest one, measured in the same run.
void register_growth(const std::string &measured);

// The same for a counter of the two benchmarks instead of their time.
void register_counter_ratio(const std::string &measured, const std::string &baseline,
                            const std::string &counter);

// The console output of Google Benchmark followed by the table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // In colour only on a terminal.
    RatioReporter();

    void ReportRuns(const std::vector<Run> &reports) override;
    void Finalize() override;

private:
    // The median of a benchmark's real time in milliseconds, and how far it spread.
    double median_of(const std::string &name, std::string *spread) const;

    // Every repetition's time, or else the median and the variation of the aggregates.
    std::map<std::string, std::vector<double>> milliseconds;
    std::map<std::string, std::pair<double, double>> aggregated;
    std::map<std::string, std::map<std::string, double>> counters;
    std::vector<std::string> order;
};

#endif // FOLVARA_BENCHSUPPORT_H
