#include "findscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "appconfig.h"
#include "filehelpers.h"
#include "findtablewidget.h"
#include "knowtreemodel.h"
#include "main.h"
#include "metaeditor.h"
#include "notetextcache.h"
#include "recordtabledata.h"
#include "resourcefiles.h"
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
    , documentRoute(false)
    , eventInterval(defaultEventInterval) {
    setup_toolsline();
    assembly_toolsline();
    setup_wherefindline();
    assembly_wherefindline();
    setup_ui();
    assembly();
    setup_signals();
}

FindScreen::~FindScreen() = default;

void FindScreen::setup_toolsline() {
    findText = new QLineEdit(this);
    findText->setObjectName("findtext");

    findStart = new QPushButton(tr("Find"), this);
    findStart->setObjectName("findstart");
    findStart->setDefault(true);
    findStart->setEnabled(false);

    wordRegard = new QComboBox(this);
    wordRegard->setObjectName("wordregard");
    wordRegard->addItem(load_icon("resource/pic/find_in_base_any.svg"), tr("Any word"));
    wordRegard->addItem(load_icon("resource/pic/find_in_base_all.svg"), tr("All words"));
    wordRegard->setCurrentIndex(folvaraconfig.get_findscreen_wordregard());

    howExtract = new QComboBox(this);
    howExtract->setObjectName("howextract");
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

    progress = new QProgressDialog(this);
    progress->setObjectName("findprogress");
    // A new progress dialog shows itself after its minimum duration unless it is reset.
    progress->reset();
    progress->hide();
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
    connect(wordRegard, &QComboBox::currentIndexChanged, this, &FindScreen::changed_wordregard);
    connect(howExtract, &QComboBox::currentIndexChanged, this, &FindScreen::changed_howextract);
    connect(findInName, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_name);
    connect(findInAuthor, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_author);
    connect(findInUrl, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_url);
    connect(findInTags, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_tags);
    connect(findInText, &QCheckBox::stateChanged, this, &FindScreen::changed_find_in_text);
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
    for (const QString &word : std::as_const(searchWordList))
        searchWordForms << VisibleText::words_of_plain_text(word);
    baseDirectory =
        QDir::cleanPath(QFileInfo(folvaraconfig.get_folvadir() + "/base").absoluteFilePath());

    progress->reset();
    progress->setLabelText(tr("Search..."));
    progress->setRange(0, count);
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(0);
    progress->show();
    totalProgressCounter = 0;
    cancelFlag = 0;
    sinceEvents.invalidate();

    NoteTextCache::instance().open_directory(baseDirectory);
    if (model != nullptr)
        find_recurse(model->root_item());
    NoteTextCache::instance().close_directory();

    findTable->update_columns_width();
    progress->reset();
    progress->hide();

    // After a whole search every note text still in the base has been asked for.
    if (cancelFlag == 0 && searchArea.value("text") && !documentRoute)
        NoteTextCache::instance().drop_unused();
}

void FindScreen::find_recurse(TreeItem *item) {
    if (cancelFlag == 1)
        return;

    if (item->recordtable_getrowcount() > 0) {
        const RecordTableData *table = item->recordtable_gettabledata();
        const QStringList path = item->get_path();
        const QString branchName = item->data("name").toString();

        for (int i = 0; i < table->size(); ++i) {
            ++totalProgressCounter;
            // The event loop runs between notes so that the dialog repaints and Cancel works,
            // though not after every one of a hundred thousand notes.
            if (eventInterval == 0 || !sinceEvents.isValid() ||
                sinceEvents.elapsed() >= eventInterval) {
                progress->setValue(totalProgressCounter);
                QApplication::processEvents();
                sinceEvents.start();
            }
            if (progress->wasCanceled()) {
                cancelFlag = 1;
                return;
            }

            bool found = false;
            for (const QString &field : search_fields()) {
                if (!searchArea.value(field))
                    continue;
                bool result = false;
                if (field == "text") {
                    const QString dir = table->get_field("dir", i);
                    const QString file = table->get_field("file", i);
                    // Names from the base file: the search never reads outside base/<dir>.
                    if (!note_file_is_inside(folvaraconfig.get_folvadir() + "/base", dir,
                                             file)) {
                        qDebug().noquote() << "Search skips the text of a note with the foreign "
                                              "path"
                                           << dir << file;
                    } else if (documentRoute) {
                        result = find_in_text_process(
                            VisibleText::document_plain_text(table->get_text(i)));
                    } else {
                        result = find_in_words(
                            NoteTextCache::instance().words(baseDirectory, dir + "/" + file));
                    }
                } else if (documentRoute) {
                    result = find_in_text_process(table->get_field(field, i));
                } else {
                    VisibleText::words_of_plain_text(table->get_field(field, i), fieldWords);
                    result = find_in_words(fieldWords);
                }
                found = found || result;
            }

            if (found) {
                const QString title = table->get_field("name", i);
                qDebug().noquote() << "Find succesfull in " + title;
                findTable->add_row(title, branchName, table->get_field("tags", i), path, i,
                                   table->get_field("id", i));
            }
        }
    }

    for (int i = 0; i < item->childCount(); ++i)
        find_recurse(item->child(i));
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
    int foundCount = 0;
    for (const QByteArray &word : searchWordForms) {
        bool found = false;
        if (!wholeWords) {
            found = words.contains(word);
        } else {
            // A whole word: the match starts and ends at line feeds or at the ends.
            for (qsizetype at = words.indexOf(word); at >= 0 && !found;
                 at = words.indexOf(word, at + 1)) {
                const qsizetype end = at + word.size();
                found = (at == 0 || words[at - 1] == '\n') &&
                        (end == words.size() || words[end] == '\n');
            }
        }
        if (found) {
            ++foundCount;
            if (anyWord)
                return true;
        }
    }
    return !anyWord && foundCount == searchWordForms.size();
}
