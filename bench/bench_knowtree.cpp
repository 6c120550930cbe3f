// Loading and saving the base file against plain QDomDocument parsing and serialisation of the
// same file.

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

#include "basemerge.h"
#include "benchsupport.h"
#include "diskstamp.h"
#include "filehelpers.h"
#include "knowtreefile.h"
#include "knowtreemodel.h"
#include "recordtabledata.h"
#include "treeitem.h"

namespace {

// Entries are drawn by index, so adding, removing or moving a word changes the text of each
// generated base. The first 24 are plain ASCII and must stay in front, because random_note builds
// its urls from words.at(bounded(24)).
const QStringList words{
    "garden",    "plan",    "notes",   "meeting", "project",  "reading", "travel",   "recipe",
    "budget",    "letters", "archive", "ideas",   "research", "summer",  "winter",   "weekly",
    "report",    "draft",   "review",  "family",  "health",   "music",   "history",  "language",
    "Москва",    "заметки", "книги",   "встреча", "проект",   "сад",     "письма",   "идеи",
    "Übersicht", "café",    "naïve",   "Zürich",  "tomatoes", "seeds",   "schedule", "invoice"};

// Both bounds are inclusive: for (2, 8), bounded(7) yields 0 to 6 and the count comes out as 2 to
// 8. minWords must be at least 1, since the first character is replaced below, and maxWords must
// not be smaller than minWords.
QString sentence(QRandomGenerator &random, int minWords, int maxWords) {
    const int count = minWords + random.bounded(maxWords - minWords + 1);
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << words.at(random.bounded(words.size()));
    QString text = parts.join(' ');
    text[0] = text.at(0).toUpper();
    // Now and then the characters that need escaping.
    const int special = random.bounded(40);
    // Values 0, 1 and 2 out of 40 put an ampersand, quotes or angle brackets into the text, so
    // about three in forty sentences make a writer escape and a parser resolve entities.
    if (special == 0)
        text += " & more";
    else if (special == 1)
        text = "\"" + text + "\"";
    else if (special == 2)
        text += " <draft>";
    return text;
}

// The number alone makes a note's dir and id unique; everything else comes from the generator, so
// the order of the draws decides the content. Inserting or removing one draw shifts all the notes
// generated after it.
QMap<QString, QString> random_note(QRandomGenerator &random, int number) {
    QMap<QString, QString> fields;
    fields.insert("name", sentence(random, 2, 8));
    fields.insert("author", random.bounded(2) == 0 ? QString() : sentence(random, 2, 2));
    QString url;
    // Three notes in five get a url, the others an empty one.
    if (random.bounded(5) >= 2) {
        url = "https://www." + words.at(random.bounded(24)) + ".org/" +
              words.at(random.bounded(24)) + "/" + QString::number(random.bounded(100000));
        // One url in five carries a query, whose ampersand has to be escaped in the XML.
        if (random.bounded(5) == 0)
            url += "?id=" + QString::number(random.bounded(1000)) + "&lang=en";
    }
    fields.insert("url", url);
    QStringList tags;
    // Seven notes in ten get one to four tags. Words are drawn independently, so a note can hold
    // the same tag twice.
    if (random.bounded(10) >= 3)
        for (int i = 0, n = 1 + random.bounded(4); i < n; ++i)
            tags << words.at(random.bounded(words.size())).toLower();
    fields.insert("tags", tags.join(", "));
    // Fifteen years of 365 days are 473,040,000 seconds, which still fits the int that bounded
    // takes. The dates run from the start of 2010 to late December 2024.
    const QDateTime created =
        QDateTime(QDate(2010, 1, 1), QTime(0, 0)).addSecs(random.bounded(15 * 365 * 24 * 3600));
    fields.insert("ctime", created.toString("yyyyMMddhhmmss"));
    // Note 7 gets dir "0001000007" and id "500007". Branch ids count up from 100, so even the 1000
    // branches of the largest base end at 1099, well below the note ids.
    fields.insert("dir", QString::number(1000000 + number).rightJustified(10, '0'));
    fields.insert("file", "text.html");
    fields.insert("id", QString::number(500000 + number));
    return fields;
}

// A base of the given number of notes in a hundredth as many branches, nested up to five deep.
void grow_base(TreeItem *root, int noteCount) {
    // Seeding with the note count gives the same tree for the same size in each run, so figures
    // from different runs are about the same content.
    QRandomGenerator random(static_cast<quint32>(noteCount));
    // At least 100 notes are needed: fewer would leave no branch for the note loop at the end to
    // pick from.
    const int branchCount = noteCount / 100;

    QList<TreeItem *> branches;
    // Runs parallel to branches: depths.at(i) is the level of branches.at(i), with 1 for a child
    // of the root. The two lists must be appended to together.
    QList<int> depths;
    for (int i = 0; i < branchCount; ++i) {
        TreeItem *parent = root;
        int depth = 1;
        // The first branch goes under the root. Later ones try a random parent seven times in ten,
        // and a pick already at depth 5 falls back to the root with depth 1, while one at depth 4
        // gives a branch at depth 5.
        if (!branches.isEmpty() && random.bounded(10) >= 3) {
            const int pick = random.bounded(branches.size());
            if (depths.at(pick) < 5) {
                parent = branches.at(pick);
                depth = depths.at(pick) + 1;
            }
        }
        parent->addChildren();
        TreeItem *item = parent->child(parent->childCount() - 1);
        item->setData("id", QString::number(100 + i));
        item->setData("name", sentence(random, 1, 4));
        branches.append(item);
        depths.append(depth);
    }

    // Each note goes to a random branch, so a branch holds about 100 on average but the tables
    // differ in length.
    for (int i = 0; i < noteCount; ++i)
        branches.at(random.bounded(branches.size()))
            ->recordtable_gettabledata()
            ->append_record(random_note(random, i));
}

struct GeneratedBase {
    // The directory is what the loaders and savers are given; bytes is the length of the XML text
    // written there, reported as file_MB.
    QString directory;
    qint64 bytes = 0;
};

// Generated once per size, on first use.
const GeneratedBase &generated_base(int noteCount) {
    // References into a std::map stay valid when other sizes are added later, so benchmarks may
    // keep the returned reference for their whole run.
    static std::map<int, GeneratedBase> bases;
    auto it = bases.find(noteCount);
    if (it != bases.end())
        return it->second;

    GeneratedBase base;
    base.directory = bench_scratch_directory("base" + QString::number(noteCount));
    KnowTreeModel model;
    grow_base(model.root_item(), noteCount);
    // The text comes from the program's own writer, so the DOM and pugixml parsers are measured on
    // the very form the program produces.
    const QByteArray text = knowtree_to_xml(model);
    QFile file(knowtree_file_name(base.directory));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
    base.bytes = text.size();
    // The file is flushed and closed by its destructor on return, before the caller can open it.
    return bases.emplace(noteCount, base).first->second;
}

// Megabytes are decimal here: 2,500,000 bytes show as 2.5. The note count is the benchmark's first
// argument, so it only suits benchmarks registered with one.
void set_file_counters(benchmark::State &state, const GeneratedBase &base) {
    state.counters["file_MB"] = static_cast<double>(base.bytes) / 1e6;
    state.counters["notes"] = static_cast<double>(state.range(0));
}

// The second argument of setContent turns namespace processing on. A failure aborts, since timing
// an empty document would give a meaningless ratio.
void parse_dom(const QString &fileName, QDomDocument &doc) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || !doc.setContent(&file, true))
        std::abort();
}

void BM_BareDomParse(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto doc = std::make_unique<QDomDocument>();
        parse_dom(knowtree_file_name(base.directory), *doc);
        // The document lives on the heap so that it can be freed while the clock stands still; as
        // a local object it would be destroyed inside the measured time.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    set_file_counters(state, base);
}

void BM_KnowTreeLoad(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<KnowTreeModel> model = load_knowtree_file(base.directory);
        benchmark::DoNotOptimize(model.get());
        // Freeing the model is left out here and measured by BM_KnowTreeFree.
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    set_file_counters(state, base);
}

// The load and pugixml's parse of the same file one right after the other, in turns, so that
// each pair meets the machine in the same state: the median of the pairs' ratios is steadier
// than a ratio of two runs made seconds apart on a machine whose speed comes and goes.
void BM_KnowTreeLoadPaired(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    // Pugixml takes a char path; it is converted once, outside the timed work.
    const QByteArray fileName = QFile::encodeName(knowtree_file_name(base.directory));
    std::vector<double> loads;
    std::vector<double> parses;
    std::vector<double> ratios;
    const auto seconds_of = [](auto &&work) {
        const auto began = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    for (auto _ : state) {
        const auto load = [&] {
            std::unique_ptr<KnowTreeModel> model = load_knowtree_file(base.directory);
            benchmark::DoNotOptimize(model.get());
            return model;
        };
        const auto parse = [&] {
            auto doc = std::make_unique<pugi::xml_document>();
            if (!doc->load_file(fileName.constData()))
                std::abort();
            return doc;
        };
        // Both are empty when their work starts, so assigning the result frees nothing inside the
        // timed call. They are released only after both times are taken.
        std::unique_ptr<KnowTreeModel> model;
        std::unique_ptr<pugi::xml_document> doc;
        double loadSeconds = 0;
        double parseSeconds = 0;
        // The order alternates: pair 0 loads first, pair 1 parses first, and so on. Whatever
        // running second gains or loses thus falls on both sides equally.
        if (loads.size() % 2 == 0) {
            loadSeconds = seconds_of([&] { model = load(); });
            parseSeconds = seconds_of([&] { doc = parse(); });
        } else {
            parseSeconds = seconds_of([&] { doc = parse(); });
            loadSeconds = seconds_of([&] { model = load(); });
        }
        model.reset();
        doc.reset();
        loads.push_back(loadSeconds);
        parses.push_back(parseSeconds);
        ratios.push_back(loadSeconds / parseSeconds);
        // Only the load counts as the benchmark's time, which is why paired_sizes asks for manual
        // time. The parse shows up in the counters alone.
        state.SetIterationTime(loadSeconds);
    }
    // Takes a copy because it sorts. {3, 1, 2} gives 2, {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and
    // an empty list gives 0.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    state.counters["load_ms"] = median(loads) * 1e3;
    state.counters["pugixml_ms"] = median(parses) * 1e3;
    // The median of the ratios of single pairs, which need not equal load_ms divided by
    // pugixml_ms.
    state.counters["ratio"] = median(ratios);
    state.counters["pairs"] = static_cast<double>(ratios.size());
    set_file_counters(state, base);
}

void BM_BareDomSerialise(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    QDomDocument doc;
    // Parsed once before the loop, so only the writing is timed.
    parse_dom(knowtree_file_name(base.directory), doc);
    const QString target =
        bench_scratch_directory("dom" + QString::number(state.range(0))) + "/folvara.xml";
    for (auto _ : state) {
        // As the base file used to be written: the document through a UTF-8 text stream.
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            std::abort();
        QTextStream stream(&file);
        stream.setEncoding(QStringConverter::Utf8);
        doc.save(stream, 1);
        // The text is handed to the system without a sync, unlike in BM_PugixmlSave, so waiting
        // for the disk is no part of this figure.
        stream.flush();
        file.close();
    }
    set_file_counters(state, base);
}

void BM_KnowTreeSave(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    std::unique_ptr<KnowTreeModel> model = load_knowtree_file(base.directory);
    const QString target = bench_scratch_directory("save" + QString::number(state.range(0)));
    // QFile::copy refuses to overwrite, so a file left by an earlier call has to go first. With
    // the copy in place, the first save meets an existing base file just as the later ones do, and
    // the shared generated base stays untouched.
    QFile::remove(knowtree_file_name(target));
    QFile::copy(knowtree_file_name(base.directory), knowtree_file_name(target));
    for (auto _ : state)
        save_knowtree_file(*model, target);
    set_file_counters(state, base);
}

// The save with what a later save compares against: the stamp of the written file and its text.
void BM_KnowTreeSaveStamped(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    std::unique_ptr<KnowTreeModel> model = load_knowtree_file(base.directory);
    const QString target = bench_scratch_directory("savestamped" + QString::number(state.range(0)));
    QFile::remove(knowtree_file_name(target));
    QFile::copy(knowtree_file_name(base.directory), knowtree_file_name(target));
    // Kept across the rounds, so each save after the first gets the state filled by the one
    // before.
    KnowTreeDiskState disk;
    for (auto _ : state)
        save_knowtree_file(*model, target, nullptr, &disk);
    set_file_counters(state, base);
}

// The look before a save right after the previous one: the file's times cannot tell yet, so its
// content is read and hashed once.
void BM_BaseStampCheckAfterSave(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    const QString fileName = knowtree_file_name(base.directory);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray text = file.readAll();
    for (auto _ : state) {
        state.PauseTiming();
        // The same bytes written again: the times are of now, as right after a save.
        QFile rewrite(fileName);
        // ReadWrite does not truncate, and the same number of bytes covers the old content
        // exactly. The generated base, which the other benchmarks share, therefore keeps its
        // content.
        if (!rewrite.open(QIODevice::ReadWrite) || rewrite.write(text) != text.size())
            std::abort();
        rewrite.close();
        // Taken after the close, when the bytes and the times of the file are final.
        const DiskStamp stamp = DiskStamp::of_file(fileName, text);
        state.ResumeTiming();
        // The content is the same, so a reported change means the check is wrong and its time
        // worthless.
        if (stamp.changed_elsewhere(fileName))
            std::abort();
    }
    set_file_counters(state, base);
}

// Taking in a base file changed elsewhere while a note was added here: both versions and the
// ancestor read from their texts, merged.
void BM_BaseMergeTakeIn(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    std::unique_ptr<KnowTreeModel> ours = load_knowtree_file(base.directory);
    // Taken before the note is appended below, so that ours differs from the ancestor by exactly
    // that note.
    const QByteArray ancestorText = knowtree_to_xml(*ours);
    TreeItem *first = ours->root_item()->child(0);
    first->recordtable_gettabledata()->append_record(
        QMap<QString, QString>{{"name", "ours"}, {"id", "9000001"}, {"dir", "0009000001"}});
    // Theirs differs from the ancestor by one more top-level branch, put in just before the
    // closing tag.
    QByteArray theirsText = ancestorText;
    theirsText.replace("</content>", "<node name=\"theirs\" id=\"9000002\"/></content>");
    // Both suppliers draw from one counter, so no number is handed out twice, and it starts above
    // the ids of the generated notes and of the two additions.
    int next = 9100000;
    const BaseMerge::Names names{[&next] { return QString::number(next++); },
                                 [&next] { return QString::number(next++); }};
    for (auto _ : state) {
        // Parsing both texts belongs to the measured work, while ours stays loaded, as in a
        // running program.
        const std::unique_ptr<TreeItem> ancestor = knowtree_from_text(ancestorText);
        const std::unique_ptr<TreeItem> theirs = knowtree_from_text(theirsText);
        BaseMerge::Result result =
            BaseMerge::merge(ancestor.get(), *ours->root_item(), *theirs, names);
        // Only the branch from theirs adds a child to the root; the note added to ours sits in a
        // branch's table and does not count here.
        if (result.root->childCount() != ours->root_item()->childCount() + 1)
            std::abort();
        benchmark::DoNotOptimize(result.root.get());
    }
    set_file_counters(state, base);
}

void BM_PugixmlParse(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    const QByteArray fileName = QFile::encodeName(knowtree_file_name(base.directory));
    for (auto _ : state) {
        auto doc = std::make_unique<pugi::xml_document>();
        if (!doc->load_file(fileName.constData()))
            std::abort();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    set_file_counters(state, base);
}

void BM_PugixmlSave(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    pugi::xml_document doc;
    // The encoded name is a temporary that lives until the end of the whole condition, long enough
    // for load_file to use its pointer.
    if (!doc.load_file(QFile::encodeName(knowtree_file_name(base.directory)).constData()))
        std::abort();
    const QByteArray target = QFile::encodeName(
        bench_scratch_directory("pugi" + QString::number(state.range(0))) + "/folvara.xml");
    for (auto _ : state) {
        // The same care as the base file's save: the text reaches the disk before it counts.
        std::FILE *file = std::fopen(target.constData(), "wb");
        if (file == nullptr)
            std::abort();
        pugi::xml_writer_file writer(file);
        doc.save(writer, " ");
        // The order matters: fflush moves the C library's buffer to the system, fsync moves that
        // to the disk, and fclose comes last because fileno needs an open file. Syncing first
        // would miss what is still buffered.
        if (std::fflush(file) != 0 || ::fsync(fileno(file)) != 0 || std::fclose(file) != 0)
            std::abort();
    }
    set_file_counters(state, base);
}

// Freeing a loaded base, the larger part of quitting once everything is saved.
void BM_KnowTreeFree(benchmark::State &state) {
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The load is the untimed preparation here; only the reset runs against the clock.
        state.PauseTiming();
        std::unique_ptr<KnowTreeModel> model = load_knowtree_file(base.directory);
        state.ResumeTiming();
        model.reset();
    }
    set_file_counters(state, base);
}

// Load takes the base's directory and returns an owning pointer. The result must stay alive until
// the second reading, or held_MB would miss it.
template <class Load>
void measure_memory(benchmark::State &state, Load load) {
    // Comes before the measurement starts, as generating a base on first use takes memory of its
    // own.
    const GeneratedBase &base = generated_base(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        start_memory_measurement();
        const MemoryFigures before = memory_figures();
        auto loaded = load(base.directory);
        const MemoryFigures after = memory_figures();
        benchmark::DoNotOptimize(loaded.get());
        // The peak is counted from what was resident before the load: 60 MB before and a peak of
        // 180 MB give 120. It includes buffers already freed again, which the held figures leave
        // out.
        state.counters["peak_MB"] = static_cast<double>(after.peak - before.resident) / 1e6;
        const auto held = static_cast<double>(after.heap_in_use - before.heap_in_use);
        state.counters["held_MB"] = held / 1e6;
        // 30,000,000 bytes held for 100,000 notes give 300 per note.
        state.counters["held_B_per_note"] = held / static_cast<double>(state.range(0));
    }
    set_file_counters(state, base);
}

void BM_BareDomParseMemory(benchmark::State &state) {
    measure_memory(state, [](const QString &directory) {
        auto doc = std::make_unique<QDomDocument>();
        parse_dom(knowtree_file_name(directory), *doc);
        return doc;
    });
}

void BM_KnowTreeLoadMemory(benchmark::State &state) {
    measure_memory(state, [](const QString &directory) { return load_knowtree_file(directory); });
}

// Real time rather than processor time, because a save also waits for the disk.
void base_sizes(benchmark::internal::Benchmark *b) {
    for (int notes : {1000, 10000, 100000})
        b->Arg(notes);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void paired_sizes(benchmark::internal::Benchmark *b) {
    for (int notes : {1000, 10000, 100000})
        b->Arg(notes);
    // At least two seconds of load time are gathered, so that the medians rest on more pairs.
    b->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
}

void base_sizes_once(benchmark::internal::Benchmark *b) {
    base_sizes(b);
    // One round only: the counters are overwritten each time, and memory kept by the allocator
    // from an earlier round would distort the next figures.
    b->Iterations(1);
}

// The comma expression runs the registrations during static initialisation, before main; the
// constant itself carries no information. The names must match the functions registered below.
// BM_KnowTreeLoadPaired has no entry, since it works out its own ratio.
const bool ratiosRegistered =
    (register_ratio("BM_KnowTreeLoad", "BM_BareDomParse"),
     register_ratio("BM_KnowTreeSave", "BM_BareDomSerialise"),
     register_ratio("BM_KnowTreeLoad", "BM_PugixmlParse"),
     register_ratio("BM_KnowTreeSave", "BM_PugixmlSave"),
     register_ratio("BM_KnowTreeFree", "BM_KnowTreeLoad"),
     register_counter_ratio("BM_KnowTreeLoadMemory", "BM_BareDomParseMemory", "peak_MB"), true);

} // namespace

BENCHMARK(BM_BareDomParse)->Apply(base_sizes);
BENCHMARK(BM_KnowTreeLoad)->Apply(base_sizes);
BENCHMARK(BM_KnowTreeLoadPaired)->Apply(paired_sizes);
BENCHMARK(BM_BareDomSerialise)->Apply(base_sizes);
BENCHMARK(BM_KnowTreeSave)->Apply(base_sizes);
BENCHMARK(BM_KnowTreeSaveStamped)->Apply(base_sizes);
BENCHMARK(BM_BaseStampCheckAfterSave)->Apply(base_sizes);
BENCHMARK(BM_BaseMergeTakeIn)->Apply(base_sizes);
BENCHMARK(BM_PugixmlParse)->Apply(base_sizes);
BENCHMARK(BM_PugixmlSave)->Apply(base_sizes);
BENCHMARK(BM_KnowTreeFree)->Apply(base_sizes);
// These two need base_sizes_once; the peak_MB ratio registered above compares them.
BENCHMARK(BM_BareDomParseMemory)->Apply(base_sizes_once);
BENCHMARK(BM_KnowTreeLoadMemory)->Apply(base_sizes_once);
