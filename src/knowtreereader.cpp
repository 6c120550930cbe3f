#include "knowtreereader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "diskstamp.h"
#include "knowtreemodel.h"
#include "recordtabledata.h"
#include "treeitem.h"

namespace {

// The field names of every note share one copy of each name.
QString shared_field_name(QStringView name) {
    for (const QString &known : RecordTableData::stored_field_names())
        if (name == known)
            return known;
    return name.toString();
}

} // namespace

namespace {

// Gives back the whole pages of a read-only file mapping from from to to; returns where the
// pages not given back begin.
const char *release_pages(const char *from, const char *to) {
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
    if (last <= first)
        return from;
    // Only for pages of a file: pages of memory would lose their content.
    madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
    return reinterpret_cast<const char *>(last);
}

// While it lives, the heap grows in large steps: pages of a step not used are never touched and
// cost nothing.
class HeapGrowth {
public:
    explicit HeapGrowth(qsizetype textSize) {
        if (textSize >= largeText)
            mallopt(M_TOP_PAD, largeStep);
        active = textSize >= largeText;
    }
    ~HeapGrowth() {
        if (active)
            mallopt(M_TOP_PAD, usualStep);
    }
    HeapGrowth(const HeapGrowth &) = delete;
    HeapGrowth &operator=(const HeapGrowth &) = delete;

private:
    static constexpr qsizetype largeText = qsizetype(1) << 24;
    static constexpr int largeStep = 1 << 25;
    // The C library's own default.
    static constexpr int usualStep = 128 * 1024;
    bool active;
};

// A fast pass for the documents this program writes and for anything as plain: elements with
// attributes and white space between them, at most the usual declaration and a document type
// without an internal subset, ASCII names without prefixes, values in valid UTF-8 with the
// predefined and numeric references only. Anything else (text, comments, entities, other
// encodings, errors of any kind) is declined, and the complete reader goes over the text from
// the start, so that every message and position stays its own.
class PlainXmlPass {
public:
    PlainXmlPass(const QByteArray &text, TreeItem *root)
        : p(text.constData())
        , begin(text.constData())
        , end(text.constData() + text.size())
        , keptFrom(text.constData())
        , root(root) {}
    ~PlainXmlPass() { join_helpers(); }

    // Notes are most of a large text: the parts of the text from these offsets on have their
    // notes read by threads of their own while this pass reads what comes before them.
    void split_at(const std::vector<qsizetype> &offsets);

    // For a text that is a read-only mapping of a file: the pages read are given back as the
    // reading goes on, so that a base file of a hundred megabytes is not held in memory
    // beside the tree it becomes. A page looked at again is read again from the file.
    void give_back_pages() { givesPagesBack = true; }

    // Called with the offset reached about every megabyte, and with the whole size at the end.
    void set_progress(const KnowTreeReader::Progress *report) {
        progress = report != nullptr && *report ? report : nullptr;
    }

    // False when the text is not plain in that sense; root then holds a part of the tree.
    bool run();
    bool node_found() const { return nodeFound; }
    // After a run that was true: the KnowTreeModel::directory_hash() of every non-empty
    // directory name of the notes read, in lists of any length.
    std::vector<std::vector<quint64>> take_directory_hashes() {
        directoryHashes.push_back(std::move(ownHashes));
        ownHashes.clear();
        return std::move(directoryHashes);
    }

private:
    // Notes read ahead by a helper: empty record elements one after the other, from the '<' of
    // the first to where the pass goes on after the last (past the white space that follows).
    struct RecordRun {
        const char *begin = nullptr;
        const char *end = nullptr;
        QList<CompactRecord> records;
        std::vector<quint64> hashes;
    };
    struct Part {
        const char *from;
        const char *to;
        std::vector<RecordRun> runs;
        std::thread thread;
    };

    enum class Role { DocumentElement, Content, Node, RecordTable, Ignored };

    struct Frame {
        Role role;
        TreeItem *item;
        QByteArrayView name;
        bool firstChild;
    };

    template <qsizetype N>
    static bool named(QByteArrayView name, const char (&literal)[N]) {
        return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
    }

    struct Attribute {
        QByteArrayView name;
        QByteArrayView value; // with the references replaced
        int stored;           // the index of a note's stored field of that name, or -1
    };

    static bool is_name_start(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool is_name_char(char c) {
        return charClass()[static_cast<unsigned char>(c)] & NameChar;
    }

    enum : quint8 { NameChar = 1, ValueStop = 2 };
    // Per byte: whether it may stand in a name, and whether a value's plain run stops at it.
    static const quint8 *charClass() {
        static const auto table = [] {
            std::array<quint8, 256> t{};
            for (int c = 0; c < 256; ++c) {
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                    (c >= '0' && c <= '9') || c == '-' || c == '.')
                    t[c] |= NameChar;
                if (c < 0x20 || c >= 0x80 || c == '<' || c == '&' || c == '"' || c == '\'')
                    t[c] |= ValueStop;
            }
            return t;
        }();
        return table.data();
    }

    bool at(const char *literal) const {
        const qsizetype n = qsizetype(std::strlen(literal));
        return end - p >= n && std::memcmp(p, literal, size_t(n)) == 0;
    }
    bool skip_space() {
        const char *start = p;
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t'))
            ++p;
        return p != start;
    }
    // A literal of at most sixteen bytes, padded for a compare in one go.
    struct ShortLiteral {
        alignas(16) char bytes[16];
        qsizetype size;
    };
    static constexpr ShortLiteral short_literal(std::string_view text) {
        ShortLiteral literal{};
        for (size_t i = 0; i < text.size(); ++i)
            literal.bytes[i] = text[i];
        literal.size = qsizetype(text.size());
        return literal;
    }
    // Whether the text goes on with the literal.
    bool starts_with(const ShortLiteral &literal) const {
#ifdef __SSE2__
        if (end - p >= 16) {
            const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i wanted = _mm_load_si128(reinterpret_cast<const __m128i *>(literal.bytes));
            const unsigned equal = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(text, wanted)));
            const unsigned all = (1u << literal.size) - 1;
            return (equal & all) == all;
        }
#endif
        return end - p >= literal.size && std::memcmp(p, literal.bytes, size_t(literal.size)) == 0;
    }
    bool read_name(QByteArrayView *name);
    bool read_value(char quote, int slot, QByteArrayView *value);
    bool read_start_tag(bool *empty);
    void start_element();
    CompactRecord take_record();
    // The hash of the directory name of the record just taken, when it has one.
    void hash_directory(std::vector<quint64> *hashes) const {
        static const int dirSlot = CompactRecord::stored_index(QByteArrayView("dir"));
        const QByteArrayView dir = storedValues[dirSlot];
        if (!dir.isEmpty())
            hashes->push_back(KnowTreeModel::directory_hash(dir));
    }
    void collect_runs(const char *to, std::vector<RecordRun> *runs);
    bool adopt_run();
    void join_helpers();
    void give_back_pages_before(const char *to) {
        if (!givesPagesBack || to - keptFrom < givenBackStep)
            return;
        keptFrom = release_pages(keptFrom, to);
    }
    void report_progress() {
        (*progress)(p - begin, end - begin);
        nextReport = p + progressStep;
    }

    static constexpr qsizetype progressStep = 1 << 20;
    static constexpr qsizetype givenBackStep = 1 << 20;

    const char *p;
    const char *begin;
    const char *end;
    const KnowTreeReader::Progress *progress = nullptr;
    const char *nextReport = nullptr;
    bool givesPagesBack = false;
    // Where the pages not yet given back begin.
    const char *keptFrom;
    TreeItem *root;
    std::vector<Frame> open;
    std::vector<Attribute> attributes;
    // The stored fields of the element just read, those whose bit is set in storedSeen.
    QByteArrayView storedValues[CompactRecord::storedCount];
    unsigned storedSeen = 0;
    // Values with references replaced: one per stored field, then one per other attribute.
    static constexpr int maxAttributes = 16;
    QByteArray unescaped[CompactRecord::storedCount + maxAttributes];
    bool contentSeen = false;
    bool nodeFound = false;
    std::vector<Part> parts;
    bool helpersJoined = true;
    // The runs of every part in text order once the helpers are done, and the next to look at.
    std::vector<RecordRun *> runs;
    size_t nextRun = 0;
    // The directory hashes of the notes this pass read itself, and those of the runs it took.
    std::vector<quint64> ownHashes;
    std::vector<std::vector<quint64>> directoryHashes;
};

bool PlainXmlPass::read_name(QByteArrayView *name) {
    const char *start = p;
    if (p >= end || !is_name_start(*p))
        return false;
    while (p < end && is_name_char(*p))
        ++p;
    *name = QByteArrayView(start, p - start);
    // Names of the xml family carry namespaces and other meanings.
    return !(name->size() >= 3 && (start[0] | 0x20) == 'x' && (start[1] | 0x20) == 'm' &&
             (start[2] | 0x20) == 'l');
}

bool PlainXmlPass::read_value(char quote, int slot, QByteArrayView *value) {
    // Kept in a local: stores through the text's pointer would make the compiler reload it.
    const char *q = p;
    const char *const start = q;
    QByteArray *out = nullptr;
    const char *copied = start;
    const quint8 *classes = charClass();
    for (;;) {
#ifdef __SSE2__
        // Plain runs sixteen bytes at a time: a signed compare below the space catches the
        // control characters and every byte of a multi-byte character at once. Bytes past
        // the value are only looked at, never taken.
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i dq = _mm_set1_epi8('"');
        const __m128i sq = _mm_set1_epi8('\'');
        while (end - q >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
            const __m128i stop = _mm_or_si128(
                _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, lt)),
                _mm_or_si128(_mm_cmpeq_epi8(v, amp),
                             _mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, sq))));
            const int mask = _mm_movemask_epi8(stop);
            if (mask != 0) {
                q += __builtin_ctz(static_cast<unsigned>(mask));
                break;
            }
            q += 16;
        }
#endif
        while (q < end && !(classes[static_cast<unsigned char>(*q)] & ValueStop))
            ++q;
        if (q >= end)
            return false;

        const auto c = static_cast<unsigned char>(*q);
        if (c == static_cast<unsigned char>(quote))
            break;
        if (c < 0x80) {
            // Line breaks and tabs would be normalised; a raw '<' is an error.
            if (c < 0x20 || c == '<')
                return false;
            if (c != '&') {
                ++q; // the other quote
                continue;
            }
            if (out == nullptr) {
                out = &unescaped[slot];
                out->resize(0);
            }
            out->append(copied, q - copied);
            const char *semicolon = static_cast<const char *>(
                std::memchr(q, ';', size_t(std::min<qsizetype>(end - q, 12))));
            if (semicolon == nullptr)
                return false;
            const QByteArrayView entity(q + 1, semicolon - q - 1);
            if (entity == "lt")
                out->append('<');
            else if (entity == "gt")
                out->append('>');
            else if (entity == "amp")
                out->append('&');
            else if (entity == "quot")
                out->append('"');
            else if (entity == "apos")
                out->append('\'');
            else if (entity.size() >= 2 && entity.at(0) == '#') {
                bool ok = false;
                const uint code =
                    entity.at(1) == 'x'
                        ? QByteArrayView(entity.data() + 2, entity.size() - 2).toUInt(&ok, 16)
                        : QByteArrayView(entity.data() + 1, entity.size() - 1).toUInt(&ok, 10);
                const bool character =
                    ok && (code == 0x9 || code == 0xa || code == 0xd ||
                           (code >= 0x20 && code <= 0xd7ff) || (code >= 0xe000 && code <= 0xfffd) ||
                           (code >= 0x10000 && code <= 0x10ffff));
                // Digits only: the number parser would also take signs and spaces.
                for (char d : entity.sliced(entity.at(1) == 'x' ? 2 : 1))
                    if (!std::isxdigit(static_cast<unsigned char>(d)))
                        return false;
                if (!character)
                    return false;
                // Not through a UCS-4 string: that would take U+FEFF for a byte order mark.
                out->append(QStringView(QChar::fromUcs4(code)).toUtf8());
            } else {
                return false;
            }
            q = semicolon + 1;
            copied = q;
            continue;
        }

        // Strict UTF-8 of XML characters only. Two-byte characters, the letters of most
        // alphabets beyond Latin, are all XML characters; a word of them is taken at once.
        if (c >= 0xc2 && c <= 0xdf) {
            do {
                if (end - q < 2 || (static_cast<unsigned char>(q[1]) & 0xc0) != 0x80)
                    return false;
                q += 2;
            } while (q < end && static_cast<unsigned char>(*q) >= 0xc2 &&
                     static_cast<unsigned char>(*q) <= 0xdf);
            continue;
        }
        int length;
        char32_t u;
        if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            u = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            u = c & 0x07;
        } else {
            return false;
        }
        if (end - q < length)
            return false;
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(q[i]);
            if ((next & 0xc0) != 0x80)
                return false;
            u = (u << 6) | (next & 0x3f);
        }
        const bool shortest =
            (length == 3 && u >= 0x800) || (length == 4 && u >= 0x10000 && u <= 0x10ffff);
        if (!shortest || (u >= 0xd800 && u <= 0xdfff) || u == 0xfffe || u == 0xffff)
            return false;
        q += length;
    }

    if (out == nullptr) {
        *value = QByteArrayView(start, q - start);
    } else {
        out->append(copied, q - copied);
        *value = QByteArrayView(out->constData(), out->size());
    }
    p = q + 1; // past the closing quote
    return true;
}

// After the '<' of a start tag: the name and the attributes up to '>' or "/>".
bool PlainXmlPass::read_start_tag(bool *empty) {
    QByteArrayView name;
    if (!read_name(&name))
        return false;
    attributes.clear();
    storedSeen = 0;
    if (!open.empty() && open.back().role == Role::RecordTable && named(name, "record")) {
        // A note as this program writes it: the stored fields in their order, in double
        // quotes. Whatever follows, or a note written otherwise, takes the general way below.
        static constexpr ShortLiteral noteAttributes[] = {
            short_literal(" name=\""), short_literal(" author=\""), short_literal(" url=\""),
            short_literal(" tags=\""), short_literal(" ctime=\""),  short_literal(" dir=\""),
            short_literal(" file=\""), short_literal(" id=\"")};
        static_assert(std::size(noteAttributes) == CompactRecord::storedCount);
        for (int i = 0; i < CompactRecord::storedCount; ++i) {
            const ShortLiteral &expected = noteAttributes[i];
            if (!starts_with(expected))
                break;
            p += expected.size;
            // Read into its place: a copy of what was just stored would stall.
            if (!read_value('"', i, &storedValues[i]))
                return false;
            storedSeen |= 1u << i;
        }
    }
    for (;;) {
        const bool spaced = skip_space();
        if (p >= end)
            return false;
        if (*p == '>') {
            ++p;
            *empty = false;
            break;
        }
        if (*p == '/') {
            if (end - p < 2 || p[1] != '>')
                return false;
            p += 2;
            *empty = true;
            break;
        }
        if (!spaced || attributes.size() >= maxAttributes)
            return false;
        Attribute attribute;
        if (!read_name(&attribute.name))
            return false;
        skip_space();
        if (p >= end || *p != '=')
            return false;
        ++p;
        skip_space();
        if (p >= end || (*p != '"' && *p != '\''))
            return false;
        const char quote = *p++;
        if (!read_value(quote, CompactRecord::storedCount + int(attributes.size()),
                        &attribute.value))
            return false;
        // A name given twice is an error; the usual names are told apart by a bit each.
        attribute.stored = CompactRecord::stored_index(attribute.name);
        if (attribute.stored >= 0) {
            if (storedSeen & (1u << attribute.stored))
                return false;
            storedSeen |= 1u << attribute.stored;
            storedValues[attribute.stored] = attribute.value;
        } else {
            for (const Attribute &other : attributes)
                if (other.name == attribute.name)
                    return false;
        }
        attributes.push_back(attribute);
    }
    open.push_back({Role::Ignored, nullptr, name, true});
    return true;
}

// Gives the element just opened its role, as the complete reader does.
void PlainXmlPass::start_element() {
    Frame &frame = open.back();
    if (open.size() == 1) {
        frame.role = Role::DocumentElement;
        return;
    }
    Frame &parent = open[open.size() - 2];
    const bool firstChild = parent.firstChild;
    parent.firstChild = false;

    switch (parent.role) {
    case Role::DocumentElement:
        if (!contentSeen && named(frame.name, "content")) {
            contentSeen = true;
            frame.role = Role::Content;
        }
        break;
    case Role::Content:
    case Role::Node:
        if (named(frame.name, "node")) {
            nodeFound = nodeFound || parent.role == Role::Content;
            TreeItem *owner = parent.role == Role::Content ? root : parent.item;
            owner->addChildren();
            TreeItem *item = owner->child(owner->childCount() - 1);
            QString id;
            QString name;
            for (const Attribute &attribute : attributes) {
                if (named(attribute.name, "id"))
                    id = CompactRecord::text(attribute.value);
                else if (named(attribute.name, "name"))
                    name = CompactRecord::text(attribute.value);
            }
            item->setData("id", id);
            item->setData("name", name);
            frame.role = Role::Node;
            frame.item = item;
        } else if (parent.role == Role::Node && firstChild && named(frame.name, "recordtable")) {
            frame.role = Role::RecordTable;
            frame.item = parent.item;
        }
        break;
    case Role::RecordTable:
        if (named(frame.name, "record")) {
            parent.item->recordtable_gettabledata()->append_record(take_record());
            hash_directory(&ownHashes);
        }
        break;
    case Role::Ignored:
        break;
    }
}

CompactRecord PlainXmlPass::take_record() {
    CompactRecord record;
    for (int i = 0; i < CompactRecord::storedCount; ++i) {
        // A null view stands for a missing field; an empty one is there.
        if (!(storedSeen & (1u << i)))
            storedValues[i] = QByteArrayView();
        else if (storedValues[i].isNull())
            storedValues[i] = QByteArrayView("", 0);
    }
    for (const Attribute &attribute : attributes)
        if (attribute.stored < 0)
            record.set_extra(QString::fromLatin1(attribute.name),
                             CompactRecord::text(attribute.value));
    record.assign_utf8(storedValues);
    return record;
}

void PlainXmlPass::split_at(const std::vector<qsizetype> &offsets) {
    std::vector<qsizetype> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const char *const text = p;
    for (qsizetype offset : sorted)
        if (offset > 0 && offset < end - text)
            parts.push_back(Part{text + offset, end, {}, {}});
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        parts[i].to = parts[i + 1].from;
}

// Reads ahead from the first tag at or after the start of its part: each note it meets as if it
// stood in a recordtable element, which is all a note's reading depends on. Whether it does
// stand in one is only known to the pass that comes to it from the beginning; that pass takes a
// run only where it stands itself, in a recordtable, and reads everything else on its own.
void PlainXmlPass::collect_runs(const char *to, std::vector<RecordRun> *found) {
    static const QByteArrayView tableName("recordtable");
    static constexpr ShortLiteral recordOpen = short_literal("<record");
    p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
    open.assign(1, Frame{Role::RecordTable, nullptr, tableName, false});
    RecordRun run;
    while (p != nullptr && p < to) {
        give_back_pages_before(p);
        const char *const tag = p;
        bool record = false;
        if (starts_with(recordOpen)) {
            ++p;
            bool empty = false;
            record = read_start_tag(&empty) && empty && named(open.back().name, "record");
            open.resize(1); // the element just read
        }
        if (record) {
            if (run.begin == nullptr)
                run.begin = tag;
            run.records.append(take_record());
            hash_directory(&run.hashes);
            skip_space();
            run.end = p;
            if (p < end && *p == '<')
                continue;
        }
        if (run.begin != nullptr) {
            // Here, while the pass from the beginning is busy: the list is most often taken
            // whole as its table.
            run.records.squeeze();
            found->push_back(std::move(run));
            run = RecordRun();
        }
        if (record)
            break; // not followed by a tag: the pass from the beginning stops there too
        p = static_cast<const char *>(std::memchr(tag + 1, '<', size_t(end - tag - 1)));
    }
    if (run.begin != nullptr) {
        run.records.squeeze();
        found->push_back(std::move(run));
    }
}

// Just past the '<' of a tag in a recordtable: takes the notes a helper read from that tag on,
// if it read any.
bool PlainXmlPass::adopt_run() {
    const char *const tag = p - 1;
    if (!helpersJoined && tag >= parts.front().from)
        join_helpers();
    if (!helpersJoined || runs.empty())
        return false;
    while (nextRun < runs.size() && runs[nextRun]->begin < tag)
        ++nextRun;
    if (nextRun == runs.size() || runs[nextRun]->begin != tag)
        return false;
    RecordRun &run = *runs[nextRun++];
    Frame &table = open.back();
    table.item->recordtable_gettabledata()->append_records(std::move(run.records));
    run.records = QList<CompactRecord>();
    directoryHashes.push_back(std::move(run.hashes));
    run.hashes = std::vector<quint64>();
    table.firstChild = false;
    p = run.end;
    return true;
}

void PlainXmlPass::join_helpers() {
    if (helpersJoined)
        return;
    for (Part &part : parts)
        if (part.thread.joinable())
            part.thread.join();
    for (Part &part : parts)
        for (RecordRun &run : part.runs)
            runs.push_back(&run);
    helpersJoined = true;
}

bool PlainXmlPass::run() {
    if (!parts.empty()) {
        helpersJoined = false;
        const QByteArray whole = QByteArray::fromRawData(p, end - p);
        for (Part &part : parts) {
            part.thread = std::thread([&part, whole, this] {
                PlainXmlPass helper(whole, nullptr);
                helper.p = part.from;
                helper.keptFrom = part.from;
                helper.givesPagesBack = givesPagesBack;
                helper.collect_runs(part.to, &part.runs);
            });
        }
    }

    if (at("<?xml")) {
        if (at("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))
            p += 38;
        else if (at("<?xml version=\"1.0\"?>"))
            p += 21;
        else
            return false;
    }
    skip_space();
    if (at("<!DOCTYPE")) {
        p += 9;
        QByteArrayView name;
        if (!skip_space() || !read_name(&name))
            return false;
        skip_space();
        if (p >= end || *p != '>')
            return false;
        ++p;
        skip_space();
    }

    if (p >= end || *p != '<')
        return false;
    ++p;
    bool empty = false;
    if (!read_start_tag(&empty))
        return false;
    start_element();
    if (empty)
        open.pop_back();

    while (!open.empty()) {
        if (progress != nullptr && p >= nextReport)
            report_progress();
        give_back_pages_before(p);
        skip_space();
        if (p >= end || *p != '<')
            return false;
        ++p;
        if (p < end && *p == '/') {
            ++p;
            QByteArrayView name;
            if (!read_name(&name) || name != open.back().name)
                return false;
            skip_space();
            if (p >= end || *p != '>')
                return false;
            ++p;
            // A table is complete: the room kept for its growth goes.
            if (open.back().role == Role::RecordTable)
                open.back().item->recordtable_gettabledata()->squeeze();
            open.pop_back();
            continue;
        }
        if (open.back().role == Role::RecordTable && adopt_run())
            continue;
        if (!read_start_tag(&empty))
            return false;
        start_element();
        if (empty)
            open.pop_back();
    }

    skip_space();
    if (p != end)
        return false;
    if (progress != nullptr)
        report_progress();
    return true;
}

} // namespace

KnowTreeReader::KnowTreeReader() = default;

std::vector<qsizetype> KnowTreeReader::split_points(qsizetype size) const {
    if (splitPoints)
        return *splitPoints;
    // Below a megabyte the whole read takes a few milliseconds; threads would not pay.
    constexpr qsizetype divided = 1 << 20;
    constexpr unsigned mostParts = 8;
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, mostParts);
    // The pass from the beginning also builds the tree and takes in what the others read:
    // its own part is half as large as theirs.
    std::vector<qsizetype> offsets;
    if (size >= divided && count > 1)
        for (unsigned i = 1; i < count; ++i)
            offsets.push_back(qsizetype(double(size) * (double(i) - 0.5) / (double(count) - 0.5)));
    return offsets;
}

bool KnowTreeReader::read(QIODevice *device, TreeItem *root) {
    directoryHashes.reset();
    const auto plain_pass = [this, root](const QByteArray &text, bool mapped) {
        PlainXmlPass plain(text, root);
        if (mapped)
            plain.give_back_pages();
        plain.split_at(split_points(text.size()));
        plain.set_progress(&progress);
        plainPass = plain.run();
        if (plainPass && !plain.node_found())
            qDebug() << "Unable load xml tree, first content node not found.";
        if (plainPass)
            directoryHashes = plain.take_directory_hashes();
        return plainPass;
    };

    // A base file is read where it lies, without a copy. A text without carriage returns reads
    // the same with or without the text mode.
    bool plainTried = false;
    auto *file = qobject_cast<QFile *>(device);
    if (file != nullptr && file->pos() == 0 && file->size() > 0) {
        if (uchar *mapped = file->map(0, file->size())) {
            const QByteArray text =
                QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), file->size());
            // The plain pass declines any carriage return, so the text is searched for one
            // only when it declined.
            const bool read = plain_pass(text, true);
            plainTried = read || !text.contains('\r');
            file->unmap(mapped);
            if (read)
                return true;
            root->removeChildren(0, root->childCount());
        }
    }

    QByteArray text;
    if (device->isTextModeEnabled() && !device->isSequential()) {
        const qint64 start = device->pos();
        device->setTextModeEnabled(false);
        text = device->readAll();
        device->setTextModeEnabled(true);
        if (text.contains('\r') && device->seek(start))
            text = device->readAll();
    } else {
        text = device->readAll();
    }
    if (!plainTried && plain_pass(text, false))
        return true;

    // What the plain pass built so far goes; the complete reader starts from the beginning.
    root->removeChildren(0, root->childCount());

    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    localNames = true;
    if (read_completely(&buffer, root))
        return true;
    if (!namespace_error())
        return false;

    // The earlier program's parser took a prefix that nothing declares, or a declaration it
    // could not use, as part of the name; such a base is read without namespaces, as the
    // document model reads it then: every name as written.
    root->removeChildren(0, root->childCount());
    buffer.seek(0);
    localNames = false;
    return read_completely(&buffer, root);
}

bool KnowTreeReader::namespace_error() const {
    // The parser tells these errors only by their messages.
    const auto matches = [this](const char *message) {
        const QStringList parts =
            QCoreApplication::translate("QXmlStream", message).split(QStringLiteral("%1"));
        const QString error = xml.errorString();
        return parts.size() == 2 ? error.startsWith(parts[0]) && error.endsWith(parts[1])
                                 : error == parts[0];
    };
    return matches("Namespace prefix '%1' not declared") ||
           matches("Illegal namespace declaration.") || matches("Attribute '%1' redefined.");
}

bool KnowTreeReader::read_plain(QFile *file, TreeItem *root) {
    directoryHashes.reset();
    plainPass = false;
    contentNodeFound = false;
    if (file->pos() != 0 || file->size() <= 0)
        return false;
    uchar *mapped = file->map(0, file->size());
    if (mapped == nullptr)
        return false;
    const QByteArray text =
        QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), file->size());

    // The hash of the text is made beside the reading, piece by piece, each piece's pages
    // given back once hashed: a second reading of a large file after the first would take
    // about as long again.
    std::vector<quint64> pieces;
    std::atomic<qsizetype> nextPiece{0};
    std::vector<std::thread> hashers;
    if (hashText) {
        const qsizetype count = (text.size() + DiskStamp::hashPiece - 1) / DiskStamp::hashPiece;
        pieces.resize(size_t(count));
        const unsigned threads = count > 1 ? hashThreads : 1;
        for (unsigned i = 0; i < threads; ++i)
            hashers.emplace_back([&text, &pieces, &nextPiece, count] {
                for (qsizetype piece = nextPiece++; piece < count; piece = nextPiece++) {
                    const QByteArrayView bytes = DiskStamp::hash_piece_of(text, piece);
                    pieces[size_t(piece)] = DiskStamp::piece_hash(bytes, piece);
                    release_pages(bytes.data(), bytes.data() + bytes.size());
                }
            });
    }

    // The notes of a large base are a million small blocks made by several threads at once.
    // Each thread's heap grows by a change of its mapping, which waits for every page fault of
    // the process to end: grown by the usual steps of a page or so, the threads would spend
    // more time waiting for each other than reading.
    const HeapGrowth growth(text.size());
    PlainXmlPass plain(text, root);
    plain.give_back_pages();
    plain.split_at(split_points(text.size()));
    plain.set_progress(&progress);
    plainPass = plain.run();
    contentNodeFound = plain.node_found();
    if (plainPass)
        directoryHashes = plain.take_directory_hashes();
    for (std::thread &hasher : hashers)
        hasher.join();
    if (hashText)
        textHash = DiskStamp::pieces_hash(pieces.data(), qsizetype(pieces.size()), text.size());
    file->unmap(mapped);
    if (!plainPass)
        root->removeChildren(0, root->childCount());
    return plainPass;
}

bool KnowTreeReader::read_completely(QIODevice *device, TreeItem *root) {
    xml.setDevice(device);
    xml.setNamespaceProcessing(localNames);
    open.clear();
    contentSeen = false;
    nodeFound = false;

    // Besides the parser's own checks, QDomDocument refuses a second document type declaration
    // and any declaration after the prolog; so does this reader, in the same words.
    bool inProlog = true;
    bool dtdSeen = false;
    unsigned tokens = 0;
    while (!xml.atEnd()) {
        if (progress && (++tokens & 0xfff) == 0)
            progress(device->pos(), device->size());
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (xml.hasError())
            break;

        switch (token) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::DTD:
            if (!inProlog) {
                xml.raiseError(QCoreApplication::translate("QDomParser", "Unexpected token"));
            } else if (token == QXmlStreamReader::DTD) {
                if (dtdSeen)
                    xml.raiseError(QCoreApplication::translate(
                        "QDomParser", "Multiple DTD sections are not allowed"));
                dtdSeen = true;
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::StartElement:
            inProlog = false;
            start_element(root);
            break;
        case QXmlStreamReader::EndElement:
            if (open.back().role == Role::RecordTable)
                open.back().item->recordtable_gettabledata()->squeeze();
            open.pop_back();
            break;
        default:
            inProlog = false;
            break;
        }
    }

    if (xml.hasError())
        return false;

    if (progress)
        progress(device->size(), device->size());
    if (!nodeFound)
        qDebug() << "Unable load xml tree, first content node not found.";
    return true;
}

void KnowTreeReader::start_element(TreeItem *root) {
    if (open.empty()) {
        open.push_back({Role::DocumentElement});
        return;
    }

    Frame &parent = open.back();
    const bool firstChild = parent.firstChild;
    parent.firstChild = false;
    // Without namespaces the parser still parts a name at its colon; the name is all of it.
    const QStringView name = localNames ? xml.name() : xml.qualifiedName();

    switch (parent.role) {
    case Role::DocumentElement:
        if (!contentSeen && name == u"content") {
            contentSeen = true;
            open.push_back({Role::Content});
            return;
        }
        break;
    case Role::Content:
        if (name == u"node") {
            nodeFound = true;
            add_node(root);
            return;
        }
        break;
    case Role::Node:
        if (name == u"node") {
            add_node(parent.item);
            return;
        }
        // Only a note table that opens its branch counts.
        if (firstChild && name == u"recordtable") {
            open.push_back({Role::RecordTable, parent.item});
            return;
        }
        break;
    case Role::RecordTable:
        if (name == u"record")
            add_record(parent.item->recordtable_gettabledata());
        break;
    case Role::Ignored:
        break;
    }

    open.push_back({Role::Ignored});
}

void KnowTreeReader::add_node(TreeItem *parent) {
    parent->addChildren();
    TreeItem *item = parent->child(parent->childCount() - 1);

    // As QDomElement::attribute() finds them: by local name, the last one in the tag winning.
    QString id;
    QString name;
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView attributeName = localNames ? attribute.name() : attribute.qualifiedName();
        if (attributeName == u"id")
            id = attribute.value().toString();
        else if (attributeName == u"name")
            name = attribute.value().toString();
    }
    item->setData("id", id);
    item->setData("name", name);

    open.push_back({Role::Node, item});
}

void KnowTreeReader::add_record(RecordTableData *table) {
    QMap<QString, QString> fields;
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes)
        fields.insert(shared_field_name(attribute.qualifiedName()), attribute.value().toString());
    table->append_record(fields);
}

QString KnowTreeReader::errorString() const {
    return xml.errorString();
}

int KnowTreeReader::errorLine() const {
    return static_cast<int>(xml.lineNumber());
}

int KnowTreeReader::errorColumn() const {
    return static_cast<int>(xml.columnNumber());
}
