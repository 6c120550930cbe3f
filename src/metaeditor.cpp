/*
 * Surrounds the text area inherited from Editor with labels for a note's title, author, backlinks,
 * notice, URL and tags. The constructor creates the labels hidden and then places them in one
 * grid; after that the setters alone change what they show. The setters for title, author, URL and
 * tags also keep the raw value in shownFields, which shown_field reads back, while the label gets
 * an escaped and sometimes shortened form. set_field reaches those four setters by name, and
 * clear_all resets everything through the same setters, so labels and stored values stay in step.
 */
#include "metaeditor.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "editortextarea.h"
#include "globalparameters.h"
#include "main.h"
#include "notelink.h"

namespace {

// URLs longer than this show their beginning and "...".
constexpr int shownUrlLength = 64;

} // namespace

MetaEditor::MetaEditor()
    : Editor(0, globalParameters.getWorkDirectory() + "/editorconf.ini", nullptr)
    , recordName(nullptr)
    , recordAuthor(nullptr)
    , labelUrl(nullptr)
    , recordUrl(nullptr)
    , labelTags(nullptr)
    , recordTags(nullptr)
    , recordNotice(nullptr)
    , recordBacklinks(nullptr)
    , metaEditorAssemblyLayout(nullptr) {
    // The labels must exist before assembly(), which puts them into the grid; until here their
    // pointers are null.
    setup_labels();
    assembly();

    // The tool block and the text area have moved into this editor's own grid.
    update_indentline_geometry();
}

MetaEditor::~MetaEditor() = default;

void MetaEditor::setup_labels() {
    const Qt::TextInteractionFlags selectable =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;

    // Every value label is rich text built here from escaped values; it never guesses.
    recordName = new QLabel(this);
    recordName->setObjectName("metaeditor_name");
    recordName->setTextFormat(Qt::RichText);
    recordName->setTextInteractionFlags(selectable);
    recordName->setWordWrap(true);

    recordAuthor = new QLabel(this);
    recordAuthor->setObjectName("metaeditor_author");
    recordAuthor->setTextFormat(Qt::RichText);
    recordAuthor->setTextInteractionFlags(selectable);
    recordAuthor->setWordWrap(true);

    labelUrl = new QLabel(this);
    labelUrl->setObjectName("metaeditor_label_url");
    labelUrl->setText(tr("<B>Url:</B> "));

    recordUrl = new QLabel(this);
    recordUrl->setObjectName("metaeditor_url");
    recordUrl->setTextFormat(Qt::RichText);
    recordUrl->setWordWrap(true);
    recordUrl->setTextInteractionFlags(selectable | Qt::LinksAccessibleByMouse |
                                       Qt::LinksAccessibleByKeyboard);
    // A click opens the link with the desktop's handler for it, usually the web browser.
    recordUrl->setOpenExternalLinks(true);

    labelTags = new QLabel(this);
    labelTags->setObjectName("metaeditor_label_tags");
    labelTags->setText(tr("<B>Tags:</B> "));

    recordTags = new QLabel(this);
    recordTags->setObjectName("metaeditor_tags");
    recordTags->setTextFormat(Qt::RichText);
    recordTags->setTextInteractionFlags(selectable);
    recordTags->setWordWrap(true);

    recordNotice = new QLabel(this);
    recordNotice->setObjectName("metaeditor_notice");
    // Plain text lets set_notice pass its string on unescaped; the rich-text labels need
    // toHtmlEscaped() first.
    recordNotice->setTextFormat(Qt::PlainText);
    recordNotice->setWordWrap(true);
    recordNotice->setStyleSheet("color: #b00000;");

    recordBacklinks = new QLabel(this);
    recordBacklinks->setObjectName("metaeditor_backlinks");
    recordBacklinks->setTextFormat(Qt::RichText);
    recordBacklinks->setWordWrap(true);
    recordBacklinks->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                             Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while openExternalLinks is off, so unlike recordUrl this
    // label leaves it off. The link is the href that set_backlinks built with NoteLink::href_for,
    // turned back here into a note id.
    connect(recordBacklinks, &QLabel::linkActivated, this,
            [this](const QString &link) { emit backlink_activated(NoteLink::note_id(link)); });

    // A long word in a value must not widen the window: past the width given, it is cut off.
    for (QLabel *label :
         {recordName, recordAuthor, recordUrl, recordTags, recordNotice, recordBacklinks}) {
        // Ignored makes the layout disregard the width the text asks for, and the explicit minimum
        // of 1 replaces the label's own minimum size hint. The captions labelUrl and labelTags are
        // left out, so they keep their natural width beside the values.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(1);
    }

    // Everything starts hidden, and a hidden widget takes no room in the grid, so an editor
    // without a note shows no empty rows. Each setter decides on the visibility of its own label.
    for (QLabel *label : {recordName, recordAuthor, labelUrl, recordUrl, labelTags, recordTags,
                          recordNotice, recordBacklinks})
        label->setVisible(false);
}

void MetaEditor::assembly() {
    metaEditorAssemblyLayout = new QGridLayout(this);
    metaEditorAssemblyLayout->setObjectName("metaeditor_assembly_layout");

    // Rows 0 to 5 span both columns. Only the URL and tags rows below use the two separately, with
    // the caption in column 0 and the value in column 1.
    metaEditorAssemblyLayout->addLayout(textformatButtonsLayout, 0, 0, 1, 2);
    metaEditorAssemblyLayout->addWidget(recordName, 1, 0, 1, 2);
    metaEditorAssemblyLayout->addWidget(recordAuthor, 2, 0, 1, 2);
    metaEditorAssemblyLayout->addWidget(recordBacklinks, 3, 0, 1, 2);
    metaEditorAssemblyLayout->addWidget(recordNotice, 4, 0, 1, 2);
    metaEditorAssemblyLayout->addWidget(textArea, 5, 0, 1, 2);
    metaEditorAssemblyLayout->addWidget(labelUrl, 6, 0);
    metaEditorAssemblyLayout->addWidget(recordUrl, 6, 1);
    metaEditorAssemblyLayout->addWidget(labelTags, 7, 0);
    metaEditorAssemblyLayout->addWidget(recordTags, 7, 1);

    // Spare width goes to the value column. The value labels ask for no width themselves, so
    // without this stretch they could be left too narrow beside their captions.
    metaEditorAssemblyLayout->setColumnStretch(1, 1);
    metaEditorAssemblyLayout->setContentsMargins(0, 2, 0, 0);
}

void MetaEditor::set_name(QString name) {
    // Stored as given, before escaping, so that shown_field returns the real title and not its
    // HTML form.
    shownFields.insert("name", name);
    recordName->setText("<b>" + name.toHtmlEscaped() + "</b>");
    // A title wider than the header is cut at its edge; the tooltip shows it whole (as escaped
    // rich text, so that markup in a title stays text).
    recordName->setToolTip(name.isEmpty() ? QString() : "<p>" + name.toHtmlEscaped() + "</p>");
    recordName->setVisible(true);
    // Windows opened from the editor, such as the HTML view, are titled after the note.
    setWindowTitle(name);
}

void MetaEditor::set_author(QString author) {
    shownFields.insert("author", author);
    if (author.isEmpty())
        recordAuthor->setText("");
    else
        recordAuthor->setText("<i>" + author.toHtmlEscaped() + "</i>");
    // The paragraph tag makes the tooltip rich text, so the escaped entities are drawn as
    // characters. An empty author gets a null string, which means no tooltip at all.
    recordAuthor->setToolTip(author.isEmpty() ? QString()
                                              : "<p>" + author.toHtmlEscaped() + "</p>");
    recordAuthor->setVisible(!author.isEmpty());
}

void MetaEditor::set_url(QString url) {
    shownFields.insert("url", url);
    if (url.isEmpty()) {
        recordUrl->setText("");
    } else {
        // Cut before escaping, since a cut afterwards could split an entity such as &amp; in two.
        // A URL of 64 characters is shown whole; one of 70 shows its first 64 and three dots, 67
        // in all.
        const QString shown = url.size() > shownUrlLength ? url.left(shownUrlLength) + "..." : url;
        // The href carries the whole URL even when the visible text is shortened. toHtmlEscaped()
        // also replaces double quotes, so a quote in the URL can't end the attribute early.
        recordUrl->setText("<a href=\"" + url.toHtmlEscaped() + "\">" + shown.toHtmlEscaped() +
                           "</a>");
    }
    // Caption and value are shown or hidden together, so no caption stands without its value.
    labelUrl->setVisible(!url.isEmpty());
    recordUrl->setVisible(!url.isEmpty());
}

void MetaEditor::set_tags(QString tags) {
    shownFields.insert("tags", tags);
    recordTags->setText(tags.toHtmlEscaped());
    recordTags->setToolTip(tags.isEmpty() ? QString() : "<p>" + tags.toHtmlEscaped() + "</p>");
    labelTags->setVisible(!tags.isEmpty());
    recordTags->setVisible(!tags.isEmpty());
}

void MetaEditor::set_notice(const QString &notice) {
    recordNotice->setText(notice);
    recordNotice->setVisible(!notice.isEmpty());
}

void MetaEditor::set_backlinks(const QList<QPair<QString, QString>> &notes) {
    QStringList links;
    QStringList titles;
    // Links and titles are filled side by side, in the order given and without merging duplicates.
    // Notes titled "Plan" and "" give "Linked from: Plan, (untitled)"; the substitute title leaves
    // the second link something to click.
    for (const auto &[id, title] : notes) {
        const QString shown = title.isEmpty() ? tr("(untitled)") : title;
        links << "<a href=\"" + NoteLink::href_for(id).toHtmlEscaped() + "\">" +
                     shown.toHtmlEscaped() + "</a>";
        titles << shown;
    }
    recordBacklinks->setText(links.isEmpty() ? QString()
                                             : tr("Linked from:") + " " + links.join(", "));
    // A screen reader says the titles, not the markup.
    recordBacklinks->setAccessibleName(
        titles.isEmpty() ? QString() : tr("Linked from:") + " " + titles.join(", "));
    recordBacklinks->setVisible(!links.isEmpty());
}

QString MetaEditor::shown_field(const QString &name) const {
    // A name that was never set gives an empty string, so the caller can't tell it from a field
    // set to empty.
    return shownFields.value(name);
}

void MetaEditor::set_field(QString n, QString v) {
    // Names are compared exactly, case included: "Name" matches no branch and ends in
    // critical_error.
    if (n == "name")
        set_name(v);
    else if (n == "author")
        set_author(v);
    else if (n == "url")
        set_url(v);
    else if (n == "tags")
        set_tags(v);
    else
        critical_error("metaeditor.set_field Undestand field " + n + " with value " + v);
}

void MetaEditor::clear_all() {
    // Going through the setters empties shownFields and the window title along with the labels.
    // Author, URL, tags, notice and backlinks hide themselves on empty input, while the title
    // label stays visible but blank.
    set_name("");
    set_author("");
    set_url("");
    set_tags("");
    set_notice("");
    set_backlinks({});

    set_textarea("");
    set_work_directory("");
    set_file_name("");
}
