#include "findscreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWaitCondition>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

#include "appconfig.h"
#include "filehelpers.h"
#include "findtablewidget.h"
#include "globalparameters.h"
#include "knowtreemodel.h"
#include "main.h"
#include "metaeditor.h"
#include "notetextcache.h"
#include "recordtabledata.h"
#include "resourcefiles.h"
#include "searchprogress.h"
#include "treeitem.h"
#include "visibletext.h"

namespace {

// The fields a search can look in, in the order they are tested.
const QStringList &search_fields() {
    static const QStringList fields{"author", "name", "tags", "text", "url"};
    return fields;
}

// By default the event loop runs this often during a search: often enough for the progress
// dialog to stay responsive, seldom enough not to cost more than the search itself.
constexpr int defaultEventInterval = 15;

// The kept search forms of the note texts, in the work directory.
const QString noteTextStoreName = QStringLiteral("notetexts.cache");

const int dirField = CompactRecord::stored_index(QByteArrayView("dir"));
const int fileField = CompactRecord::stored_index(QByteArrayView("file"));

// A name that is_plain_name accepts, in ASCII: its UTF-8 bytes are the name on disk as they are.
bool is_plain_ascii_name(QByteArrayView name) {
    if (name.isEmpty() || name == ".." || name == ".")
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte >= 0x80 || c == '/' || c == '\\')
            return false;
    }
    return true;
}

} // namespace

FindScreen::FindScreen(QWidget *parent)
    : QWidget(parent)
    , findText(nullptr)
    , findStart(nullptr)
    , wordRegard(nullptr)
    , howExtract(nullptr)
    , closeButton(nullptr)
    , whereFindLabel(nullptr)
    , findInName(nullptr)
    , findInAuthor(nullptr)
    , findInUrl(nullptr)
    , findInTags(nullptr)
    , findInText(nullptr)
    , toolsLine(nullptr)
    , placeUpCloseButton(nullptr)
    , whereFindLine(nullptr)
    , centralLayout(nullptr)
    , findTable(nullptr)
    , progress(nullptr)
    , totalProgressCounter(0)
    , cancelFlag(0)
    , anyWord(true)
    , wholeWords(true)
    , searchInText(false)
    , documentRoute(false)
    , textsRead(false)
    , eventInterval(defaultEventInterval)
    , walkNotes(0)
    , misplacedTexts(0) {
    setup_toolsline();
    assembly_toolsline();
    setup_wherefindline();
    assembly_wherefindline();
    setup_ui();
    assembly();
    setup_signals();
    // The program's own file beside its settings: never in the base, where a sync tool would
    // carry it to other machines.
    NoteTextCache::instance().set_store_file(globalParameters.getWorkDirectory() + "/" +
                                             noteTextStoreName);
}

FindScreen::~FindScreen() {
    // The file being written goes on serving the next start; this pane no longer takes it.
    storeWriter.disconnect(this);
    storeWriter.waitForFinished();
}

void FindScreen::setup_toolsline() {
    findText = new QLineEdit(this);
    findText->setObjectName("findtext");
    findText->setAccessibleName(tr("Words to find"));

    findStart = new QPushButton(tr("Find"), this);
    findStart->setObjectName("findstart");
    findStart->setDefault(true);
    findStart->setEnabled(false);

    wordRegard = new QComboBox(this);
    wordRegard->setObjectName("wordregard");
    wordRegard->setAccessibleName(tr("Words to match"));
    wordRegard->addItem(load_icon("resource/pic/find_in_base_any.svg"), tr("Any word"));
    wordRegard->addItem(load_icon("resource/pic/find_in_base_all.svg"), tr("All words"));
    wordRegard->setCurrentIndex(folvaraconfig.get_findscreen_wordregard());

    howExtract = new QComboBox(this);
    howExtract->setObjectName("howextract");
    howExtract->setAccessibleName(tr("How words match"));
    howExtract->addItem(load_icon("resource/pic/find_in_base_separate.svg"), tr("Whole words"));
    howExtract->addItem(load_icon("resource/pic/find_in_base_substring.svg"), tr("Substring"));
    howExtract->setCurrentIndex(folvaraconfig.get_findscreen_howextract());

    closeButton = new QToolButton(this);
    closeButton->setObjectName("findclose");
    closeButton->setVisible(true);
    const int side = qMin(closeButton->width(), closeButton->height()) / 2;
    closeButton->setMinimumSize(side, side);
    closeButton->setMaximumSize(side, side);
    closeButton->resize(side, side);
    closeButton->setSizePolicy(
        QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed, QSizePolicy::ToolButton));
    closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setAccessibleName(tr("Close the search"));
    closeButton->setToolTip(closeButton->accessibleName());
}

void FindScreen::assembly_toolsline() {
    toolsLine = new QHBoxLayout();
    toolsLine->addWidget(findText);
    toolsLine->addWidget(findStart);
    toolsLine->addWidget(wordRegard);
    toolsLine->addWidget(howExtract);
    toolsLine->addStretch();

    placeUpCloseButton = new QVBoxLayout();
    placeUpCloseButton->setContentsMargins(0, 0, 0, 0);
    placeUpCloseButton->addWidget(closeButton);
    placeUpCloseButton->addStretch();
    toolsLine->addLayout(placeUpCloseButton);

    toolsLine->setContentsMargins(3, 2, 2, 0);
}

void FindScreen::setup_wherefindline() {
    whereFindLabel = new QLabel(tr("Find in: "), this);

    const auto makeBox = [this](const QString &text, const QString &field) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName("findin" + field);
        box->setChecked(folvaraconfig.get_findscreen_find_in_field(field));
        return box;
    };
    findInName = makeBox(tr("Title"), "name");
    findInAuthor = makeBox(tr("Author(s)"), "author");
    findInUrl = makeBox(tr("Url"), "url");
    findInTags = makeBox(tr("Tags"), "tags");
    findInText = makeBox(tr("Text"), "text");
}

void FindScreen::assembly_wherefindline() {
    whereFindLine = new QHBoxLayout();
    whereFindLine->addWidget(whereFindLabel);
    whereFindLine->addWidget(findInName);
    whereFindLine->addWidget(findInAuthor);
    whereFindLine->addWidget(findInUrl);
    whereFindLine->addWidget(findInTags);
    whereFindLine->addWidget(findInText);
    whereFindLine->addStretch();
    whereFindLine->setContentsMargins(3, 0, 0, 0);
}

void FindScreen::setup_ui() {
    findTable = new FindTableWidget(this);
    findTable->setObjectName("findtablewidget");

    progress = new SearchProgress(this);
}

void FindScreen::assembly() {
    centralLayout = new QVBoxLayout();
    centralLayout->addLayout(toolsLine);
    centralLayout->addLayout(whereFindLine);
    centralLayout->addWidget(findTable);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSizeConstraint(QLayout::SetNoConstraint);
    setLayout(centralLayout);
}

void FindScreen::setup_signals() {
    connect(findText, &QLineEdit::textChanged, this, &FindScreen::enable_find_button);
    connect(findText, &QLineEdit::returnPressed, this, &FindScreen::find_clicked);
    connect(findStart, &QPushButton::clicked, this, &FindScreen::find_clicked);
    connect(closeButton, &QToolButton::clicked, this, &FindScreen::widget_hide);
    // The pane stays open with its hits; only the keys go back to the note.
    auto *backToNote = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    backToNote->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backToNote, &QShortcut::activated, this, &FindScreen::focus_editor);
    connect(wordRegard, &QComboBox::currentIndexChanged, this, &FindScreen::changed_wordregard);
    connect(howExtract, &QComboBox::currentIndexChanged, this, &FindScreen::changed_howextract);
    connect(findInName, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_name);
    connect(findInAuthor, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_author);
    connect(findInUrl, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_url);
    connect(findInTags, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_tags);
    connect(findInText, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_text);
    connect(&storeWriter, &QFutureWatcher<std::shared_ptr<NoteTextCache::Store>>::finished, this,
            &FindScreen::kept_texts_written);
}

void FindScreen::enable_find_button(QString text) {
    findStart->setEnabled(!text.isEmpty());
}

void FindScreen::changed_wordregard(int pos) {
    folvaraconfig.set_findscreen_wordregard(pos);
}

void FindScreen::changed_howextract(int pos) {
    folvaraconfig.set_findscreen_howextract(pos);
}

void FindScreen::changed_find_in_name(int state) {
    changed_find_in_field("name", state);
}

void FindScreen::changed_find_in_author(int state) {
    changed_find_in_field("author", state);
}

void FindScreen::changed_find_in_url(int state) {
    changed_find_in_field("url", state);
}

void FindScreen::changed_find_in_tags(int state) {
    changed_find_in_field("tags", state);
}

void FindScreen::changed_find_in_text(int state) {
    changed_find_in_field("text", state);
}

void FindScreen::changed_find_in_field(QString fieldName, int state) {
    folvaraconfig.set_findscreen_find_in_field(fieldName, state == Qt::Checked);
}

void FindScreen::widget_show() {
    folvaraconfig.set_findscreen_show(true);
    show();
    findText->setFocus();
}

void FindScreen::focus_query() {
    findText->setFocus(Qt::ShortcutFocusReason);
    findText->selectAll();
}

void FindScreen::focus_editor() {
    if (auto *text = find_object<QWidget>("editorview")->findChild<QWidget *>("textarea"))
        text->setFocus(Qt::ShortcutFocusReason);
}

void FindScreen::widget_hide() {
    // Taken while the pane still has its height: a hidden pane would leave a size of zero.
    folvaraconfig.set_findsplitter_size_list(find_object<QSplitter>("findsplitter")->sizes());
    folvaraconfig.set_findscreen_show(false);
    close();
}

void FindScreen::set_document_route(bool on) {
    documentRoute = on;
}

void FindScreen::set_event_interval(int milliseconds) {
    eventInterval = qMax(0, milliseconds);
}

void FindScreen::set_progress_delay(int milliseconds) {
    progress->set_show_delay(milliseconds);
}

QStringList FindScreen::text_decompose(QString text) {
    return VisibleText::text_decompose(text);
}

void FindScreen::find_clicked() {
    searchArea.clear();
    searchArea.insert("name", findInName->isChecked());
    searchArea.insert("author", findInAuthor->isChecked());
    searchArea.insert("url", findInUrl->isChecked());
    searchArea.insert("tags", findInTags->isChecked());
    searchArea.insert("text", findInText->isChecked());

    const auto refuse = [this](const QString &title, const QString &text) {
        QMessageBox box(this);
        box.setWindowTitle(title);
        box.setText(text);
        box.addButton(QMessageBox::Ok);
        box.exec();
    };

    if (!searchArea.values().contains(true)) {
        refuse(tr("Cannot start find process"),
               tr("Verify that you selected fields for search for starting find process."));
        return;
    }

    searchWordList = text_decompose(findText->text());
    if (searchWordList.isEmpty()) {
        refuse(tr("Can not start find process"),
               tr("The search request is too short. Enter at least one word."));
        return;
    }

    find_start();
}

void FindScreen::find_start() {
    // The text being edited is searched as it now stands.
    find_object<MetaEditor>("editorview")->save_textarea_full();

    findTable->clear_all();

    auto *model = qobject_cast<KnowTreeModel *>(find_object<QTreeView>("knowtree")->model());
    const int count = model != nullptr ? model->get_all_record_count() : 0;
    qDebug().noquote() << "Start finding in " + QString::number(count) + " records";

    anyWord = wordRegard->currentIndex() == 0;
    wholeWords = howExtract->currentIndex() == 0;
    searchWordForms.clear();
    wordSearchers.clear();
    for (const QString &word : std::as_const(searchWordList))
        searchWordForms << VisibleText::words_of_plain_text(word);
    for (const QByteArray &form : std::as_const(searchWordForms))
        wordSearchers.emplace_back(form.constData(), form.constData() + form.size());
    baseDirectory =
        QDir::cleanPath(QFileInfo(folvaraconfig.get_folvadir() + "/base").absoluteFilePath());

    progress->start(count);
    totalProgressCounter = 0;
    cancelFlag = 0;
    sinceEvents.invalidate();

    plainFields.clear();
    for (const QString &field : search_fields())
        if (field != "text" && searchArea.value(field))
            plainFields << CompactRecord::stored_index(QStringView(field));
    searchInText = searchArea.value("text");

    NoteTextCache::instance().open_directory(baseDirectory);
    walk.clear();
    walkNotes = 0;
    if (model != nullptr)
        find_recurse(model->root_item());
    search_walk();
    NoteTextCache::instance().close_directory();

    findTable->update_columns_width();
    progress->finish();

    // After a whole search every note text still in the base has been asked for.
    NoteTextCache &cache = NoteTextCache::instance();
    if (cancelFlag == 0 && searchArea.value("text") && !documentRoute) {
        cache.drop_unused();
        if (!cache.save_store())
            reorder_kept_texts();
    }
    // What the search read is given back: the store's pages stay in the system's page cache,
    // and the room the reading threads took is returned.
    cache.release_pages();
#ifdef __GLIBC__
    // Only reading takes room worth giving back: after a search that found every text kept,
    // the walk through the heap would only make it longer.
    if (textsRead)
        malloc_trim(0);
#endif
}

void FindScreen::find_recurse(TreeItem *item) {
    if (cancelFlag == 1)
        return;

    const int count = item->recordtable_getrowcount();
    if (count > 0) {
        walk.push_back({item, item->recordtable_gettabledata(), walkNotes});
        walkNotes += count;
    }

    for (int i = 0; i < item->childCount(); ++i)
        find_recurse(item->child(i));
}

size_t FindScreen::branch_of(int note, size_t guess) const {
    // The notes of a thread's run mostly lie in the branch of the note before.
    if (guess < walk.size() && walk[guess].first <= note &&
        (guess + 1 == walk.size() || walk[guess + 1].first > note))
        return guess;
    const auto after = std::upper_bound(walk.begin(), walk.end(), note,
                                        [](int n, const WalkBranch &b) { return n < b.first; });
    return size_t(after - walk.begin()) - 1;
}

quint8 FindScreen::match_fields(int note) {
    // Runs on several threads at once: it only reads the base and the cache, and leaves the
    // texts to keep in the list of its own run of notes. The fields are matched on the note's
    // own UTF-8, without a string made of each.
    thread_local size_t branchGuess = 0;
    branchGuess = branch_of(note, branchGuess);
    const WalkBranch &branch = walk[branchGuess];
    const CompactRecord &record = branch.table->record_at(note - branch.first);
    QByteArrayView values[CompactRecord::storedCount];
    record.all_stored_utf8(values);
    thread_local QByteArray fieldWords;
    bool found = false;
    for (const int field : std::as_const(plainFields)) {
        if (found)
            break;
        VisibleText::words_of_utf8(values[field], fieldWords);
        found = find_in_words(fieldWords);
    }
    if (!searchInText)
        return found ? Found : 0;
    // The text is asked for even when a field matched: the cache learns which texts are
    // still in the base from what a whole search asked for.
    thread_local NoteTextCache::Lookup lookup;
    // Where the walk stood against the store file at the thread's last note: a file written
    // in walk order has this note's text just after that one's.
    thread_local int storeShift = 0;
    lookup.withLinks = false;
    lookup.order = note;
    lookup.hint = note + storeShift;
    const QByteArrayView dir = values[dirField];
    const QByteArrayView file = values[fileField];
    if (is_plain_ascii_name(dir) && is_plain_ascii_name(file)) {
        NoteTextCache::instance().look_up(lookup, dir, file);
    } else {
        const QString dirName = CompactRecord::text(dir);
        const QString fileName = CompactRecord::text(file);
        // Names from the base file: the search never reads outside base/<dir>.
        if (!is_plain_name(dirName) || !is_plain_name(fileName))
            return quint8((found ? Found : 0) | Foreign);
        // Each thread asks through one lookup of its own, whose room serves note after note;
        // only a text the owner of the cache must finish or keep gets one to itself.
        lookup.relativeName.clear();
        lookup.relativeName.append(dirName).append(u'/').append(fileName);
        NoteTextCache::instance().look_up(lookup);
    }
    if (lookup.position != lookup.hint)
        misplacedTexts.fetch_add(1, std::memory_order_relaxed);
    if (lookup.position >= 0)
        storeShift = lookup.position + 1 - (note + 1);
    if (lookup.ready() && !found)
        found = find_in_words(lookup.words);
    quint8 outcome = found ? Found : 0;
    if (!lookup.known()) {
        std::unique_ptr<LeftTexts> &run = leftTexts[size_t(note) / notesPerRun];
        if (run == nullptr)
            run = std::make_unique<LeftTexts>();
        run->text[note % notesPerRun] = std::make_unique<NoteTextCache::Lookup>(std::move(lookup));
        outcome |= LeftText;
    }
    lookup.words.clear();
    return outcome;
}

bool FindScreen::match_by_document(const RecordTableData *table, int row) {
    bool found = false;
    for (const QString &field : search_fields()) {
        if (!searchArea.value(field))
            continue;
        bool result = false;
        if (field == "text") {
            const QString dir = table->get_field("dir", row);
            const QString file = table->get_field("file", row);
            if (!note_file_is_inside(folvaraconfig.get_folvadir() + "/base", dir, file))
                qDebug().noquote()
                    << "Search skips the text of a note with the foreign path" << dir << file;
            else
                result =
                    find_in_text_process(VisibleText::document_plain_text(table->get_text(row)));
        } else {
            result = find_in_text_process(table->get_field(field, row));
        }
        found = found || result;
    }
    return found;
}

namespace {

// Hands the notes of a search to worker threads in walk order and lets the GUI thread wait for
// each one in turn, so that the hits stay in walk order while every core reads note texts.
class NoteFeeder {
public:
    NoteFeeder(int count, int runNotes, std::function<quint8(int)> work)
        : runNotes(runNotes)
        , count(count)
        , work(std::move(work)) {
        outcomes = std::make_unique<std::atomic<quint8>[]>(size_t(count));
        const int workers =
            qBound(1, QThread::idealThreadCount(), (count + runNotes - 1) / runNotes);
        for (int i = 0; i < workers; ++i)
            futures << QtConcurrent::run([this] { run(); });
    }

    ~NoteFeeder() {
        stopped.store(true);
        for (QFuture<void> &future : futures)
            future.waitForFinished();
    }

    // Whether note i is done, after waiting for it at most a few milliseconds. Waking this
    // thread costs more than reading a known note, so it waits for a run of notes at once.
    bool wait_for(int i) {
        if (outcomes[i].load(std::memory_order_acquire) != 0)
            return true;
        const int last = qMin(i + 63, count - 1);
        QMutexLocker locker(&mutex);
        wanted.store(last);
        if (outcomes[last].load() == 0)
            ready.wait(&mutex, QDeadlineTimer(5));
        wanted.store(-1);
        return outcomes[i].load(std::memory_order_acquire) != 0;
    }

    // What the work gave for a note that is done.
    quint8 outcome(int i) const {
        return quint8(outcomes[i].load(std::memory_order_acquire) & ~done);
    }

private:
    void run() {
        for (;;) {
            // A run of notes at a time: with every core taking one note after the other, the
            // counter they share would cost more than a note the cache knows.
            const int first = next.fetch_add(runNotes);
            if (first >= count || stopped.load())
                return;
            const int end = qMin(first + runNotes, count);
            for (int i = first; i < end; ++i) {
                // What the work left for the note is seen by whoever sees it done.
                outcomes[i].store(quint8(work(i) | done), std::memory_order_release);
                if (wanted.load() == i) {
                    QMutexLocker locker(&mutex);
                    ready.wakeAll();
                }
            }
        }
    }

    static constexpr quint8 done = 0x80;

    // How many notes a thread takes at a time.
    const int runNotes;
    const int count;
    const std::function<quint8(int)> work;
    std::unique_ptr<std::atomic<quint8>[]> outcomes;
    std::atomic<int> next{0};
    std::atomic<int> wanted{-1};
    std::atomic<bool> stopped{false};
    QMutex mutex;
    QWaitCondition ready;
    QList<QFuture<void>> futures;
};

} // namespace

void FindScreen::search_walk() {
    // The notes are read and matched on every core; the hits are taken in walk order here,
    // with the progress shown and Cancel looked at before every note.
    std::unique_ptr<NoteFeeder> feeder;
    NoteTextCache &cache = NoteTextCache::instance();
    cache.begin_lookups();
    misplacedTexts.store(0);
    leftTexts.clear();
    leftTexts.resize(size_t(walkNotes + notesPerRun - 1) / notesPerRun);
    if (!documentRoute && walkNotes > 0)
        feeder = std::make_unique<NoteFeeder>(walkNotes, notesPerRun,
                                              [this](int i) { return match_fields(i); });

    const auto events_due = [this] {
        return eventInterval == 0 || !sinceEvents.isValid() ||
               sinceEvents.elapsed() >= eventInterval;
    };
    size_t branch = 0;
    for (int i = 0; i < walkNotes; ++i) {
        while (branch + 1 < walk.size() && walk[branch + 1].first <= i)
            ++branch;
        ++totalProgressCounter;
        // The event loop runs between notes so that the dialog repaints and Cancel works,
        // though not after every one of a hundred thousand notes; only then can Cancel have
        // been pressed. Of notes already read, the clock is looked at every few dozen only.
        bool waiting = false;
        do {
            if ((waiting || feeder == nullptr || eventInterval == 0 || i % 64 == 0) &&
                events_due()) {
                show_hits();
                progress->advance(totalProgressCounter);
                sinceEvents.start();
                if (progress->canceled()) {
                    cancelFlag = 1;
                    break;
                }
            }
            waiting = true;
        } while (feeder != nullptr && !feeder->wait_for(i));
        if (cancelFlag == 1)
            break;

        const WalkBranch &where = walk[branch];
        const int row = i - where.first;
        const quint8 outcome = feeder != nullptr ? feeder->outcome(i) : 0;
        bool found = (outcome & Found) != 0;
        if (documentRoute) {
            found = match_by_document(where.table, row);
        } else if (searchInText) {
            NoteTextCache::Lookup *text =
                (outcome & LeftText) != 0
                    ? leftTexts[size_t(i) / notesPerRun]->text[i % notesPerRun].get()
                    : nullptr;
            if ((outcome & Foreign) != 0) {
                qDebug().noquote()
                    << "Search skips the text of a note with the foreign path"
                    << where.table->get_field("dir", row) << where.table->get_field("file", row);
            } else if (text != nullptr && !text->ready()) {
                cache.complete(*text);
                found = found || find_in_words(text->words);
            }
        }

        if (found)
            hits.push_back({branch, row});
    }
    show_hits();
    // Only now that no worker looks into the cache any more does it take what was read.
    feeder.reset();
    textsRead = documentRoute;
    for (const std::unique_ptr<LeftTexts> &run : leftTexts) {
        if (run == nullptr)
            continue;
        for (const std::unique_ptr<NoteTextCache::Lookup> &text : run->text) {
            if (text != nullptr) {
                cache.keep(*text);
                textsRead = true;
            }
        }
    }
    cache.end_lookups();
    std::vector<std::unique_ptr<LeftTexts>>().swap(leftTexts);
}

void FindScreen::reorder_kept_texts() {
    // Only a file whose records stand largely elsewhere is worth writing anew for the order:
    // a few notes added or moved cost the next search a look-up by name each.
    if (!storeWriter.isFinished() || walkNotes == 0 ||
        qint64(misplacedTexts.load()) * 8 < qint64(walkNotes))
        return;
    storeWriting = NoteTextCache::instance().begin_store_reordering();
    if (storeWriting == nullptr)
        return;
    const std::shared_ptr<NoteTextCache::StoreWriting> writing = storeWriting;
    storeWriter.setFuture(
        QtConcurrent::run([writing] { return NoteTextCache::write_store(*writing); }));
}

void FindScreen::kept_texts_written() {
    if (storeWriting == nullptr)
        return;
    NoteTextCache::instance().finish_store_writing(*storeWriting, storeWriter.result());
    storeWriting.reset();
}

void FindScreen::show_hits() {
    // Shown a batch at a time, so that the hits of a long search can be read while it runs
    // without the table being laid out anew for every one.
    if (hits.empty())
        return;
    findTable->setUpdatesEnabled(false);
    // The notes of a branch come one after another in the walk: its name and path are taken
    // once for all of its hits.
    size_t branch = walk.size();
    QString branchName;
    QStringList path;
    for (const Hit &hit : hits) {
        const WalkBranch &where = walk[hit.branch];
        if (hit.branch != branch) {
            branch = hit.branch;
            branchName = where.item->data("name").toString();
            path = where.item->get_path();
        }
        const CompactRecord &record = where.table->record_at(hit.row);
        const QString title = record.stored(CompactRecord::stored_index(QByteArrayView("name")));
        qDebug().noquote() << "Find succesfull in " + title;
        findTable->add_row(
            title, branchName, record.stored(CompactRecord::stored_index(QByteArrayView("tags"))),
            path, hit.row, record.stored(CompactRecord::stored_index(QByteArrayView("id"))));
    }
    findTable->setUpdatesEnabled(true);
    hits.clear();
}

bool FindScreen::find_in_text_process(const QString &text) {
    int foundCount = 0;
    for (const QString &word : std::as_const(searchWordList)) {
        bool found = false;
        if (howExtract->currentIndex() == 1) {
            found = text.contains(word, Qt::CaseInsensitive);
        } else {
            const QStringList textWords = text_decompose(text);
            for (const QString &textWord : textWords)
                if (textWord.compare(word, Qt::CaseInsensitive) == 0) {
                    found = true;
                    break;
                }
        }
        if (found) {
            ++foundCount;
            if (wordRegard->currentIndex() == 0)
                return true;
        }
    }
    if (wordRegard->currentIndex() == 0)
        return false;
    return foundCount == searchWordList.size();
}

bool FindScreen::find_in_words(const QByteArray &words) const {
    const char *const begin = words.constData();
    const char *const end = begin + words.size();
    int foundCount = 0;
    for (qsizetype k = 0; k < searchWordForms.size(); ++k) {
        const QByteArray &word = searchWordForms.at(k);
        bool found = false;
        if (word.isEmpty()) {
            found = !wholeWords || words.isEmpty() || words.startsWith('\n') ||
                    words.endsWith('\n') || words.contains("\n\n");
        } else {
            // A whole word: the match starts and ends at line feeds or at the ends.
            for (const char *from = begin; !found;) {
                const char *const at = wordSearchers[size_t(k)](from, end).first;
                if (at == end)
                    break;
                const char *const stop = at + word.size();
                found = !wholeWords ||
                        ((at == begin || at[-1] == '\n') && (stop == end || *stop == '\n'));
                from = at + 1;
            }
        }
        if (found) {
            ++foundCount;
            if (anyWord)
                return true;
        } else if (!anyWord) {
            return false;
        }
    }
    return !anyWord && foundCount == searchWordForms.size();
}
