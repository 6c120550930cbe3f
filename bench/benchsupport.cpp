/*
 * Gives the benchmarks scratch directories and memory figures, and prints how pairs of them
 * compare. The register functions store pairs by name while static objects are initialized, before
 * anything is measured. During the run ReportRuns collects times and counters under each run's
 * full name, and Finalize matches the pairs against those names once everything has run, so
 * measured and baseline may run in either order. A pair with no results for one side is left out
 * silently.
 */
#include "benchsupport.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>
#include <utility>

#include "globalparameters.h"
#include "main.h"

namespace {

// One comparison to print. The names are those of the benchmark functions, without arguments;
// Finalize adds the suffixes.
struct Ratio {
    std::string measured;
    std::string baseline;
    std::string counter; // empty: the real time
    bool difference = false;
    // Against the same benchmark with its smallest argument instead of another benchmark.
    bool growth = false;
};

// A local static is built at the first call. Other source files register pairs from their own
// static initializers, whose order across files is not fixed, so a plain global might not exist
// yet.
std::vector<Ratio> &ratios() {
    static std::vector<Ratio> pairs;
    return pairs;
}

// The name without the suffixes that only repeat how it was run.
std::string short_name(std::string name) {
    // Each with its value, as "/iterations:12": a cut at a fixed length would leave digits of a
    // count that took more than one.
    for (const std::string part : {"/real_time", "/manual_time", "/iterations:"}) {
        const size_t at = name.find(part);
        if (at == std::string::npos)
            continue;
        // The cut runs to the next slash or to the end: "BM_RestoreBranch/1000/iterations:3"
        // becomes "BM_RestoreBranch/1000", and the argument stays.
        const size_t end = name.find('/', at + 1);
        name.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return name;
}

} // namespace

QString bench_scratch_directory(const QString &name) {
    const QString path = globalParameters.getWorkDirectory() + "/scratch/" + name;
    QDir().mkpath(path);
    return path;
}

MemoryFigures memory_figures() {
    MemoryFigures figures;
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks are mapped separately and counted in hblkhd, not in uordblks, so the heap in
    // use is the sum of both.
    figures.heap_in_use = static_cast<long long>(heap.uordblks + heap.hblkhd);
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return figures;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        // The kernel gives these in kB: "VmRSS: 5120 kB" splits into three parts and yields
        // 5242880 bytes.
        if (parts.at(0) == "VmRSS:")
            figures.resident = parts.at(1).toLongLong() * 1024;
        else if (parts.at(0) == "VmHWM:")
            figures.peak = parts.at(1).toLongLong() * 1024;
    }
    return figures;
}

void start_memory_measurement() {
    // Freed heap pages go back to the system first; otherwise they would still be resident and the
    // new peak would start too high.
    malloc_trim(0);
    QFile clearRefs("/proc/self/clear_refs");
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5"); // resets the peak to the present resident size
}

void register_ratio(const std::string &measured, const std::string &baseline) {
    ratios().push_back({measured, baseline, std::string()});
}

void register_difference(const std::string &measured, const std::string &baseline) {
    ratios().push_back({measured, baseline, std::string(), true});
}

void register_growth(const std::string &measured) {
    // The benchmark stands as its own baseline here; Finalize puts the run with the smallest
    // argument in its place.
    ratios().push_back({measured, measured, std::string(), false, true});
}

void register_counter_ratio(const std::string &measured, const std::string &baseline,
                            const std::string &counter) {
    ratios().push_back({measured, baseline, counter});
}

// Colour codes are written only to a terminal, so redirected output stays plain text.
RatioReporter::RatioReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

// Called repeatedly as benchmarks finish, so everything here adds to what earlier calls left.
// Failed runs leave no trace and thus drop out of the comparisons.
void RatioReporter::ReportRuns(const std::vector<Run> &reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
        if (run.error_occurred)
            continue;
        const std::string name = run.run_name.str();
        // Repetitions and aggregates share one run name, which is kept once, in order of first
        // appearance.
        if (std::find(order.begin(), order.end(), name) == order.end())
            order.push_back(name);
        // The adjusted time is in the run's own unit; dividing by units per second gives seconds.
        // 2500 us / 1000000 * 1000 = 2.5 ms.
        const double ms =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000.0;
        if (run.run_type == Run::RT_Aggregate) {
            // Only the aggregates are reported when asked so: the median and its variation.
            if (run.aggregate_name == "median")
                aggregated[name].first = ms;
            else if (run.aggregate_name == "cv")
                aggregated[name].second = run.real_accumulated_time;
            if (run.aggregate_name == "median")
                for (const auto &[counterName, counter] : run.counters)
                    counters[name][counterName] = counter.value;
            continue;
        }
        milliseconds[name].push_back(ms);
        for (const auto &[counterName, counter] : run.counters)
            counters[name][counterName] = counter.value;
    }
}

// Single runs take precedence over reported aggregates. An even count averages the two middle
// samples: 4, 6, 10 and 20 give 8. An unknown name gives 0 and an empty spread.
double RatioReporter::median_of(const std::string &name, std::string *spread) const {
    char text[64] = "";
    double median = 0;
    const auto samples = milliseconds.find(name);
    if (samples != milliseconds.end()) {
        std::vector<double> sorted = samples->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        if (n > 1)
            std::snprintf(text, sizeof text, " (%zu runs %.2f-%.2f)", n, sorted.front(),
                          sorted.back());
    } else if (const auto it = aggregated.find(name); it != aggregated.end()) {
        const auto &[aggregateMedian, cv] = it->second;
        median = aggregateMedian;
        std::snprintf(text, sizeof text, " (median, cv %.1f%%)", cv * 100);
    }
    *spread = text;
    return median;
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::FILE *out = stdout;
    bool header = false;
    // The first argument of a name after the benchmark's own, as a number.
    const auto argument_of = [](const std::string &name, const std::string &benchmark) {
        // Skips the name and its slash; strtoll stops at the next slash, so "/1000/real_time"
        // gives 1000. Compared as text, 1000 would come before 200.
        return std::strtoll(name.c_str() + benchmark.size() + 1, nullptr, 10);
    };
    for (const Ratio &ratio : ratios()) {
        // Stays empty unless the pair is a growth. The smallest run is then also listed against
        // itself, with ratio 1.00.
        std::string smallest;
        for (const std::string &name : order)
            if (ratio.growth && name.rfind(ratio.measured + "/", 0) == 0 &&
                (smallest.empty() ||
                 argument_of(name, ratio.measured) < argument_of(smallest, ratio.measured)))
                smallest = name;
        for (const std::string &name : order) {
            // The slash keeps a name from matching a longer one that begins the same; a run with
            // no suffix at all is passed over.
            if (name.rfind(ratio.measured + "/", 0) != 0)
                continue;
            // The whole suffix is carried over: "BM_OpenTrashWindow/10000" looks for
            // "BM_ListTrashDirectory/10000". Both therefore need the same arguments and the same
            // settings that show in the name, or the pair is not printed.
            const std::string baseName =
                ratio.growth ? smallest : ratio.baseline + name.substr(ratio.measured.size());
            if (!milliseconds.count(baseName) && !aggregated.count(baseName))
                continue;

            std::string spread;
            std::string baseSpread;
            double value = median_of(name, &spread);
            double baseValue = median_of(baseName, &baseSpread);
            std::string unit = "ms";
            if (!ratio.counter.empty()) {
                if (!counters[name].count(ratio.counter) ||
                    !counters[baseName].count(ratio.counter))
                    continue;
                value = counters[name][ratio.counter];
                baseValue = counters[baseName][ratio.counter];
                unit = ratio.counter;
                // The spreads describe times and would mislead beside a counter.
                spread.clear();
                baseSpread.clear();
            }
            // Printed with the first comparison, so a run without any shows no empty heading.
            if (!header) {
                std::fprintf(out,
                             "\nRatios to the baselines (times are real time per iteration)\n");
                header = true;
            }
            std::fprintf(out, "  %-28s %10.2f %-7s%s  %-28s %10.2f %-7s%s  ",
                         short_name(name).c_str(), value, unit.c_str(), spread.c_str(),
                         short_name(baseName).c_str(), baseValue, unit.c_str(), baseSpread.c_str());
            if (ratio.difference)
                std::fprintf(out, "difference %.2f %s\n", value - baseValue, unit.c_str());
            else
                std::fprintf(out, "ratio %5.2f\n", baseValue > 0 ? value / baseValue : 0.0);
        }
    }
    std::fflush(out);
}
