#ifndef FOLVARA_KNOWTREEREADER_H
#define FOLVARA_KNOWTREEREADER_H

#include <QString>
#include <QXmlStreamReader>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;
class RecordTableData;
class TreeItem;

// Builds the branches and notes of a base file in one pass over the text, without a document
// object model in between. It reads exactly what the document-based loading of KnowTreeModel
// reads: the nodes of the document element's first content element, each node's notes from a
// recordtable that is its first child element, and nothing else. A text that QDomDocument
// refuses is refused with the same message and position.
class QFile;

class KnowTreeReader {
public:
    KnowTreeReader();

    // Reads the whole document; the branches are added below root. On false root holds what was
    // read before the error and is to be thrown away.
    bool read(QIODevice *device, TreeItem *root);

    // The fast pass alone over a base file, without a message of its own, for a thread besides
    // the interface's: false when the file needs the complete reader, root then left empty.
    bool read_plain(QFile *file, TreeItem *root);
    // After read_plain: whether the text had a first content node.
    bool content_node_found() const { return contentNodeFound; }
    // Whether read_plain makes the text's DiskStamp::content_hash() as it reads, and after it
    // that hash.
    void set_hash_text(bool hash) { hashText = hash; }
    quint64 text_hash() const { return textHash; }

    // Where the fast pass divides a text among threads: at exactly these offsets (an offset
    // outside the text divides nothing). Without them a text of a megabyte or more is divided
    // evenly among up to eight threads, as the machine has cores.
    void set_split_points(std::vector<qsizetype> offsets) { splitPoints = std::move(offsets); }

    // Told now and then, in the thread that reads, how many bytes of the text have been read and
    // of how many; a pass that ends reports the whole text. When the complete reader goes over a
    // text the fast pass declined, the count starts again from nothing.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    void set_progress(Progress report) { progress = std::move(report); }

    // Whether the last text was plain enough for the fast pass (the complete reader was not
    // needed).
    bool read_by_plain_pass() const { return plainPass; }
    // After a read by the fast pass: the KnowTreeModel::directory_hash() of every non-empty note
    // directory name of the tree read, for KnowTreeModel::setup_model(); none otherwise.
    std::optional<std::vector<std::vector<quint64>>> take_directory_hashes() {
        return std::exchange(directoryHashes, std::nullopt);
    }

    QString errorString() const;
    int errorLine() const;
    int errorColumn() const;

private:
    enum class Role { DocumentElement, Content, Node, RecordTable, Ignored };

    struct Frame {
        Role role;
        TreeItem *item = nullptr;
        bool firstChild = true;
    };

    std::vector<qsizetype> split_points(qsizetype size) const;
    bool read_completely(QIODevice *device, TreeItem *root);
    // Whether the last complete reading failed on a namespace.
    bool namespace_error() const;
    void start_element(TreeItem *root);
    void add_node(TreeItem *parent);
    void add_record(RecordTableData *table);

    QXmlStreamReader xml;
    std::vector<Frame> open;
    bool contentSeen = false;
    bool nodeFound = false;
    // Whether the complete reading processes namespaces and so reads names by their local part.
    bool localNames = true;
    bool plainPass = false;
    bool contentNodeFound = false;
    bool hashText = false;
    quint64 textHash = 0;
    // Besides the threads that read: two hash about as fast as the reading goes.
    static constexpr unsigned hashThreads = 2;
    std::optional<std::vector<qsizetype>> splitPoints;
    Progress progress;
    std::optional<std::vector<std::vector<quint64>>> directoryHashes;
};

#endif // FOLVARA_KNOWTREEREADER_H
