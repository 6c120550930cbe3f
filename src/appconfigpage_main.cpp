/*
 * Shows the stored directories, trash limits, language and theme in input fields and writes
 * changed ones back. The constructor fills the fields through the getters of folvaraconfig, and
 * the chooser buttons only alter the text of a field. Checking and storing happen in
 * apply_changes(), which compares each field with the stored value and handles the data directory
 * before the trash directory, since the check of the second depends on what became of the first. A
 * refused directory produces a message and leaves the remaining fields to be handled. Trash
 * directory and theme take effect at once, while data directory and language are reported as
 * needing a restart.
 */
#include "appconfigpage_main.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "appconfig.h"
#include "main.h"
#include "themeapplier.h"
#include "trashmonitoring.h"

namespace {

// False for a missing path and for a plain file; a link to a directory counts as that directory.
bool is_readable_directory(const QString &dirName) {
    const QFileInfo info(dirName);
    return info.isDir() && info.isReadable();
}

// The first of the directories that is dir itself, lies inside it or holds it, links followed;
// empty when none is.
QString overlapping_directory(const QString &dir, const QStringList &directories) {
    // The canonical path has links and ".." resolved, so two spellings of one place compare equal.
    // It is empty for a path that does not exist.
    const QString path = QFileInfo(dir).canonicalFilePath();
    auto inside = [](const QString &inner, const QString &outer) {
        // The closing slash keeps siblings apart: "/data/base2" starts with "/data/base" but not
        // with "/data/base/". The root already ends in a slash and gets no second one.
        return inner.startsWith(outer.endsWith('/') ? outer : outer + '/');
    };
    for (const QString &other : directories) {
        const QString otherPath = QFileInfo(other).canonicalFilePath();
        // A missing directory must be passed over: its empty path would turn into "/" as the outer
        // one, and every absolute path would seem to lie inside it.
        if (path.isEmpty() || otherPath.isEmpty())
            continue;
        // The result is the directory as the caller spelled it, not its canonical path, so a
        // message can show what the user knows.
        if (path == otherPath || inside(path, otherPath) || inside(otherPath, path))
            return other;
    }
    return QString();
}

// Its text says nothing to a listener; the name says what it opens.
QToolButton *chooser_button(QWidget *parent, const QString &name) {
    auto *button = new QToolButton(parent);
    button->setText("...");
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

// Each language by its own name, as one who reads only that language finds it.
const struct {
    // Kept as the item's data and stored in conf.ini; the name is only shown.
    const char *code;
    const char *name;
} languages[] = {{"en", "English"}, {"ru", "Русский"}};

} // namespace

// Each field is filled from the stored settings, and nothing is written here. Widgets get the page
// as parent, so Qt deletes them together with it.
AppConfigPage_Main::AppConfigPage_Main(QWidget *parent)
    : ConfigPage(parent) {
    qDebug() << "Create main config page";

    auto *folvadirLabel = new QLabel(tr("Data directory"), this);
    folvadirInput = new QLineEdit(this);
    folvadirInput->setObjectName("folvadir");
    folvadirInput->setMinimumWidth(350);
    folvadirInput->setText(folvaraconfig.get_folvadir());
    // As its buddy, the label also gives the field a name for screen readers.
    folvadirLabel->setBuddy(folvadirInput);
    QToolButton *folvadirButton = chooser_button(this, tr("Choose data directory"));

    auto *trashdirLabel = new QLabel(tr("Trash directory"), this);
    trashdirInput = new QLineEdit(this);
    trashdirInput->setObjectName("trashdir");
    trashdirInput->setMinimumWidth(350);
    trashdirInput->setText(folvaraconfig.get_trashdir());
    const QString trashdirTip =
        tr("A new trash directory is used at once; the files in the old one stay there");
    trashdirInput->setStatusTip(trashdirTip);
    trashdirInput->setToolTip(trashdirTip);
    trashdirLabel->setBuddy(trashdirInput);
    QToolButton *trashdirButton = chooser_button(this, tr("Choose trash directory"));

    auto *trashsizeLabel = new QLabel(tr("Trash size"), this);
    trashsizeInput = new QSpinBox(this);
    trashsizeInput->setObjectName("trashsize");
    // The range has to come before the value: a new spin box ends at 99 and would cut a stored 300
    // down to that. A stored 5000 is shown as 1000, which apply_changes() then finds different and
    // stores. The lower bound keeps a limit of zero from being entered.
    trashsizeInput->setRange(1, 1000);
    trashsizeInput->setValue(static_cast<int>(folvaraconfig.get_trashsize()));
    trashsizeLabel->setBuddy(trashsizeInput);
    auto *trashsizeUnit = new QLabel(tr("Mb"), this);

    auto *trashmaxfilecountLabel = new QLabel(tr("Maximum files in trash"), this);
    trashmaxfilecountInput = new QSpinBox(this);
    trashmaxfilecountInput->setObjectName("trashmaxfilecount");
    trashmaxfilecountInput->setRange(1, 3000);
    trashmaxfilecountInput->setValue(folvaraconfig.get_trashmaxfilecount());
    trashmaxfilecountLabel->setBuddy(trashmaxfilecountInput);
    auto *trashmaxfilecountUnit = new QLabel(tr("files"), this);

    auto *trashbasecopiesLabel = new QLabel(tr("Earlier copies of the base file"), this);
    trashbasecopiesInput = new QSpinBox(this);
    trashbasecopiesInput->setObjectName("trashbasecopies");
    // Unlike the two limits above, this one starts at 0, so the user can choose to keep no copies
    // at all.
    trashbasecopiesInput->setRange(0, 1000);
    trashbasecopiesInput->setValue(folvaraconfig.get_trashbasecopies());
    const QString trashbasecopiesTip =
        tr("Kept in the trash apart from its size and file limits, so that they never push out "
           "a deleted note");
    trashbasecopiesInput->setToolTip(trashbasecopiesTip);
    trashbasecopiesInput->setStatusTip(trashbasecopiesTip);
    trashbasecopiesLabel->setBuddy(trashbasecopiesInput);
    auto *trashbasecopiesUnit = new QLabel(tr("copies"), this);

    auto *languageLabel = new QLabel(tr("Language"), this);
    interfaceLanguage = new QComboBox(this);
    interfaceLanguage->setObjectName("interfacelanguage");
    interfaceLanguage->setMinimumContentsLength(2);
    for (const auto &offered : languages)
        interfaceLanguage->addItem(QString::fromUtf8(offered.name), QString(offered.code));
    // A code that the list does not offer is shown as it is and kept unless another is chosen:
    // storing nothing in its place would leave the next start without a language.
    const QString language = folvaraconfig.get_interfacelanguage();
    if (interfaceLanguage->findData(language) < 0)
        interfaceLanguage->addItem(language, language);
    // The lookup succeeds for an unlisted code too: a stored "de" was just added as the third
    // item, at index 2.
    interfaceLanguage->setCurrentIndex(interfaceLanguage->findData(language));
    languageLabel->setBuddy(interfaceLanguage);

    auto *themeLabel = new QLabel(tr("Theme"), this);
    themeInput = new QComboBox(this);
    themeInput->setObjectName("theme");
    themeInput->addItem(tr("System"), ThemeApplier::to_setting(ThemeApplier::Theme::System));
    themeInput->addItem(tr("Light"), ThemeApplier::to_setting(ThemeApplier::Theme::Light));
    themeInput->addItem(tr("Dark"), ThemeApplier::to_setting(ThemeApplier::Theme::Dark));
    // The stored text is turned into a theme and back, so that it is searched for in the same form
    // as the item data. Should nothing match, findData() gives -1 and qMax() makes that 0, the
    // system theme.
    themeInput->setCurrentIndex(
        qMax(0, themeInput->findData(ThemeApplier::to_setting(
                    ThemeApplier::from_setting(folvaraconfig.get_theme())))));
    themeLabel->setBuddy(themeInput);

    connect(folvadirButton, &QToolButton::clicked, this,
            &AppConfigPage_Main::open_folvadir_select_dialog);
    connect(trashdirButton, &QToolButton::clicked, this,
            &AppConfigPage_Main::open_trashdir_select_dialog);

    auto *directoriesLayout = new QGridLayout();
    directoriesLayout->addWidget(folvadirLabel, 0, 0);
    directoriesLayout->addWidget(folvadirInput, 0, 1);
    directoriesLayout->addWidget(folvadirButton, 0, 2);
    directoriesLayout->addWidget(trashdirLabel, 1, 0);
    directoriesLayout->addWidget(trashdirInput, 1, 1);
    directoriesLayout->addWidget(trashdirButton, 1, 2);

    auto *languageRow = new QHBoxLayout();
    languageRow->addWidget(interfaceLanguage);
    languageRow->addStretch(1);

    auto *themeRow = new QHBoxLayout();
    themeRow->addWidget(themeInput);
    themeRow->addStretch(1);

    auto *valuesLayout = new QGridLayout();
    valuesLayout->addWidget(trashsizeLabel, 0, 0);
    valuesLayout->addWidget(trashsizeInput, 0, 1);
    valuesLayout->addWidget(trashsizeUnit, 0, 2);
    valuesLayout->addWidget(trashmaxfilecountLabel, 1, 0);
    valuesLayout->addWidget(trashmaxfilecountInput, 1, 1);
    valuesLayout->addWidget(trashmaxfilecountUnit, 1, 2);
    valuesLayout->addWidget(trashbasecopiesLabel, 2, 0);
    valuesLayout->addWidget(trashbasecopiesInput, 2, 1);
    valuesLayout->addWidget(trashbasecopiesUnit, 2, 2);
    valuesLayout->addWidget(languageLabel, 3, 0);
    valuesLayout->addLayout(languageRow, 3, 1);
    valuesLayout->addWidget(themeLabel, 4, 0);
    valuesLayout->addLayout(themeRow, 4, 1);
    valuesLayout->setColumnStretch(1, 100);

    // Built with the page as parent, this layout is installed on it at once. The nested grids were
    // made without a parent and pass into its ownership through addLayout().
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->addLayout(directoriesLayout);
    pageLayout->addLayout(valuesLayout);
    pageLayout->addStretch(1);
}

void AppConfigPage_Main::open_folvadir_select_dialog() {
    select_directory(folvadirInput, tr("Select data directory"));
}

void AppConfigPage_Main::open_trashdir_select_dialog() {
    select_directory(trashdirInput, tr("Select trash directory"));
}

// Opens the chooser at the directory now in the field. The new text is not checked here; that
// waits for apply_changes(), so a poor choice can still be corrected in the field.
void AppConfigPage_Main::select_directory(QLineEdit *input, const QString &title) {
    QFileDialog dialog(this, title, input->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const bool chosen = dialog.exec() == QDialog::Accepted;

    // Either button hands over the directory the chooser was showing; a directory picked in it
    // and confirmed wins, as the user meant that one.
    QString directory = dialog.directory().absolutePath();
    const QStringList selected = dialog.selectedFiles();
    // Without an accepted and existing directory in the selection, the one the chooser was showing
    // stays the result.
    if (chosen && !selected.isEmpty() && QFileInfo(selected.first()).isDir())
        directory = QFileInfo(selected.first()).absoluteFilePath();
    input->setText(directory);
}

void AppConfigPage_Main::warn(const QString &text) {
    QMessageBox::warning(this, tr("Warning"), text, QMessageBox::Ok);
}

// Makes three checks in order: the directory is readable, it is apart from the data directories,
// and it holds no foreign files. The first two refuse outright, the third leaves the decision to
// the user. Readability has to come first, because overlapping_directory() finds no overlap for a
// path that does not exist.
bool AppConfigPage_Main::accept_trash_directory(const QString &dir,
                                                const QStringList &dataDirectories) {
    if (!is_readable_directory(dir)) {
        warn(tr("The trash directory does not exists or unavailable for reading."));
        return false;
    }

    // The trash moves files in and deletes the oldest of them: beside or among the base's own
    // files the two would be tangled for good.
    const QString dataDirectory = overlapping_directory(dir, dataDirectories);
    if (!dataDirectory.isEmpty()) {
        // Both paths go into one arg() call, which fills the places in a single pass: a directory
        // name that itself contains "%2" is left as it is.
        warn(tr("The trash directory %1 is the data directory %2, lies inside it or holds it. "
                "The trash needs a directory of its own.")
                 .arg(QDir::toNativeSeparators(dir), QDir::toNativeSeparators(dataDirectory)));
        return false;
    }

    // The trash never deletes what it did not put there, but the user's files would lie among
    // deleted notes: a directory chosen by mistake is caught here.
    const int foreign = foreign_entry_count(dir);
    if (foreign == 0)
        return true;
    // No is the default button, so a hasty Enter refuses the directory.
    return QMessageBox::question(
               this, tr("Trash directory"),
               tr("The directory %1 holds files that the trash did not put there, %2 in all. "
                  "The trash never deletes them, but they would lie among the deleted notes.\n\n"
                  "Use it as the trash directory all the same?")
                   .arg(QDir::toNativeSeparators(dir), QString::number(foreign)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// The result is 1 when a new data directory or language was stored, otherwise 0. Each setting is
// dealt with on its own, so a refusal of one neither undoes nor prevents the others.
int AppConfigPage_Main::apply_changes() {
    qDebug() << "Apply changes main";

    int restart = 0;
    // Both are read before anything is stored, because set_folvadir() below changes what
    // get_folvadir() returns while the trash check still needs the earlier directory.
    const QString runningDataDirectory = folvaraconfig.get_folvadir();
    const QString runningTrashDirectory = folvaraconfig.get_trashdir();

    const QString folvadir = folvadirInput->text();
    if (folvadir != folvaraconfig.get_folvadir()) {
        // A directory without its base file would end the next start at once, leaving the user
        // to mend conf.ini by hand.
        const QFileInfo baseFile(QDir(folvadir).filePath("folvara.xml"));
        // The trash field is handled further down and may yet be refused, so the data directory
        // must keep clear of both the trash in use and the one typed in.
        const QString trashDirectory =
            overlapping_directory(folvadir, {runningTrashDirectory, trashdirInput->text()});
        // Only the first reason that applies is shown, and the setter is reached only when none
        // does. A missing directory yields no overlap above, but this first test already catches
        // it.
        if (!is_readable_directory(folvadir))
            warn(tr("The data directory does not exists or unavailable for reading."));
        else if (!baseFile.isFile() || !baseFile.isReadable())
            warn(tr("The data directory holds no readable knowledge base file %1.")
                     .arg(QDir::toNativeSeparators(baseFile.absoluteFilePath())));
        else if (!trashDirectory.isEmpty())
            warn(tr("The data directory %1 is the trash directory %2, lies inside it or holds "
                    "it. The trash needs a directory of its own.")
                     .arg(QDir::toNativeSeparators(folvadir),
                          QDir::toNativeSeparators(trashDirectory)));
        else if (folvaraconfig.set_folvadir(folvadir))
            restart = 1;
    }

    const QString trashdir = trashdirInput->text();
    // The program goes on using its old data directory until the restart, while the stored one may
    // already be new, so the trash must overlap neither. After a change from /a to /b, for
    // example, /a/trash is still refused. The order of the conditions matters: the setter runs
    // only after acceptance, and the trash is set up anew only after the setter succeeded.
    if (trashdir != runningTrashDirectory &&
        accept_trash_directory(trashdir, {runningDataDirectory, folvaraconfig.get_folvadir()}) &&
        folvaraconfig.set_trashdir(trashdir))
        // Used at once, as the field's tip says: its limits no longer reach the old directory.
        trashmonitoring.init(trashdir);

    // The field cannot go below 1, so the cast never meets a negative number.
    const auto trashsize = static_cast<unsigned int>(trashsizeInput->value());
    if (trashsize != folvaraconfig.get_trashsize())
        folvaraconfig.set_trashsize(trashsize);

    if (trashmaxfilecountInput->value() != folvaraconfig.get_trashmaxfilecount())
        folvaraconfig.set_trashmaxfilecount(trashmaxfilecountInput->value());

    if (trashbasecopiesInput->value() != folvaraconfig.get_trashbasecopies()) {
        folvaraconfig.set_trashbasecopies(trashbasecopiesInput->value());
        trashmonitoring.update();
    }

    const QString language = interfaceLanguage->currentData().toString();
    // With no item selected, currentData() gives an empty text; the first condition keeps that out
    // of conf.ini.
    if (!language.isEmpty() && language != folvaraconfig.get_interfacelanguage()) {
        folvaraconfig.set_interfacelanguage(language);
        restart = 1;
    }

    // Put on at once: the colours need no restart.
    const QString theme = themeInput->currentData().toString();
    if (theme != folvaraconfig.get_theme()) {
        folvaraconfig.set_theme(theme);
        ThemeApplier::apply(ThemeApplier::from_setting(theme));
    }

    return restart;
}
