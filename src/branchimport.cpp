#include "branchimport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "appconfig.h"
#include "editor.h"
#include "filehelpers.h"
#include "main.h"
#include "treeitem.h"

std::function<bool(const QString &fileName)> BranchImport::writeHook;

namespace {

// The branches in the order their notes are built: each branch's own notes, then its
// sub-branches, first to last.
std::vector<ImportBranch *> branches_in_order(ImportBranch *top) {
    std::vector<ImportBranch *> order;
    std::vector<ImportBranch *> pending{top};
    while (!pending.empty()) {
        ImportBranch *branch = pending.back();
        pending.pop_back();
        order.push_back(branch);
        for (auto it = branch->children.rbegin(); it != branch->children.rend(); ++it)
            pending.push_back(it->get());
    }
    return order;
}

QString take_id() {
    const QString id = QString::number(folvaraconfig.get_lastidnum());
    folvaraconfig.inc_lastidnum();
    return id;
}

} // namespace

BranchImport::BranchImport(Importer &importer, const QString &branchName,
                           const QString &baseDirectory)
    : importer(importer)
    , branchName(branchName)
    , baseDirectory(baseDirectory) {}

BranchImport::~BranchImport() {
    if (!handedOver)
        discard();
}

BranchImport::Outcome BranchImport::run(const Progress &progress) {
    ImportContext context;
    top = std::make_unique<ImportBranch>();
    top->name = branchName;

    if (!importer.read_structure(*top, context) || context.failed()) {
        failure = context.failure_reason();
        return Outcome::Failed;
    }

    const std::vector<ImportBranch *> order = branches_in_order(top.get());
    QHash<QString, QString> idsByKey;
    int total = 0;
    for (ImportBranch *branch : order) {
        for (ImportNote &note : branch->notes) {
            note.id = take_id();
            if (!note.key.isEmpty() && !idsByKey.contains(note.key))
                idsByKey.insert(note.key, note.id);
            ++total;
        }
    }
    context.set_note_ids(idsByKey);

    if (progress && !progress(0, total))
        return Outcome::Canceled;

    QHash<const ImportNote *, QMap<QString, QString>> fieldsOfNotes;
    int done = 0;
    for (ImportBranch *branch : order) {
        for (ImportNote &note : branch->notes) {
            context.begin_note(note.name);
            QString html;
            {
                QTextDocument document;
                importer.build_text(note, document, context);
                html = Editor::storage_html(document.toHtml());
            }
            if (context.failed()) {
                failure = context.failure_reason();
                discard();
                return Outcome::Failed;
            }

            QMap<QString, QString> fields;
            fields.insert("name", note.name);
            fields.insert("author", note.author);
            fields.insert("url", note.url);
            fields.insert("tags", note.tags);
            const QDateTime created =
                note.created.isValid() ? note.created : QDateTime::currentDateTime();
            fields.insert("ctime", created.toLocalTime().toString("yyyyMMddhhmmss"));
            fields.insert("file", "text.html");
            fields.insert("id", note.id);
            if (!write_note(fields, html, context.take_pictures())) {
                discard();
                return Outcome::Failed;
            }
            fieldsOfNotes.insert(&note, fields);

            ++done;
            if (progress && !progress(done, total)) {
                discard();
                return Outcome::Canceled;
            }
        }
    }

    if (!synchronise()) {
        discard();
        return Outcome::Failed;
    }

    // The branch aside: the same shape, the written notes in their tables.
    built = build_items(*top);
    std::vector<std::pair<ImportBranch *, TreeItem *>> pending{{top.get(), built.get()}};
    while (!pending.empty()) {
        auto [branch, item] = pending.back();
        pending.pop_back();
        for (const ImportNote &note : std::as_const(branch->notes))
            item->recordtable_gettabledata()->append_record(fieldsOfNotes.value(&note));
        for (size_t i = 0; i < branch->children.size(); ++i)
            pending.emplace_back(branch->children[i].get(), item->child(static_cast<int>(i)));
    }

    result.notes = total;
    result.branches = top->branch_count();
    result.pictures = context.picture_count();
    result.notCarried = context.not_carried_list();
    return Outcome::Imported;
}

std::unique_ptr<TreeItem> BranchImport::build_items(ImportBranch &branch) const {
    auto item = std::make_unique<TreeItem>(QMap<QString, QString>());
    item->setData("id", take_id());
    item->setData("name", branch.name);
    std::vector<std::pair<ImportBranch *, TreeItem *>> pending{{&branch, item.get()}};
    while (!pending.empty()) {
        auto [source, target] = pending.back();
        pending.pop_back();
        for (const auto &child : source->children) {
            auto childItem = std::make_unique<TreeItem>(QMap<QString, QString>());
            childItem->setData("id", take_id());
            childItem->setData("name", child->name);
            TreeItem *placed = childItem.get();
            target->insert_child(target->childCount(), std::move(childItem));
            pending.emplace_back(child.get(), placed);
        }
    }
    return item;
}

std::unique_ptr<TreeItem> BranchImport::take_branch() {
    if (built != nullptr)
        handedOver = true;
    return std::move(built);
}

bool BranchImport::discard() {
    bool all = true;
    for (const QString &directory : std::as_const(writtenDirectories))
        all = remove_directory(directory) && all;
    if (all)
        writtenDirectories.clear();
    built.reset();
    return all;
}

bool BranchImport::write_note(QMap<QString, QString> &fields, const QString &html,
                              const QMap<QString, QByteArray> &pictures) {
    // A directory already standing under the next number belongs to another note.
    QString dir;
    for (;;) {
        dir = folvaraconfig.get_lastnotenum_as_line();
        folvaraconfig.inc_lastnotenum();
        const QFileInfo taken(baseDirectory + "/" + dir);
        if (!taken.exists() && !taken.isSymLink())
            break;
    }
    const QString noteDirectory = baseDirectory + "/" + dir;
    if (!QDir(baseDirectory).mkdir(dir)) {
        failure = tr("The note directory %1 could not be made.")
                      .arg(QDir::toNativeSeparators(noteDirectory));
        return false;
    }
    writtenDirectories << noteDirectory;

    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        if (!is_plain_name(it.key()) || !write_file(noteDirectory + "/" + it.key(), it.value()))
            return false;
    }
    if (!write_file(noteDirectory + "/text.html", html.toUtf8()))
        return false;

    fields.insert("dir", dir);
    return true;
}

bool BranchImport::write_file(const QString &fileName, const QByteArray &content) {
    const auto fail = [this, &fileName](const QString &why) {
        failure = tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(fileName), why);
        return false;
    };
    if (writeHook && !writeHook(fileName))
        return fail(QString::fromLocal8Bit(strerror(ENOSPC)));

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(file.errorString());
    if (file.write(content) != content.size() || !file.flush())
        return fail(file.errorString());
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return true;
}

bool BranchImport::synchronise() {
    const int handle = ::open(QFile::encodeName(baseDirectory).constData(), O_RDONLY);
    if (handle < 0) {
        failure = tr("%1 could not be opened: %2")
                      .arg(QDir::toNativeSeparators(baseDirectory),
                           QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const int synced = ::syncfs(handle);
    const int error = errno;
    ::close(handle);
    if (synced != 0) {
        failure = tr("The imported notes could not be written to the disk: %1")
                      .arg(QString::fromLocal8Bit(strerror(error)));
        return false;
    }
    return true;
}
