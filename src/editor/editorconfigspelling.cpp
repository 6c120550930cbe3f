/*
 * Offers the spell checking switch and the language choice, and shows at once what the current
 * choice leads to. The page keeps a SpellChecker of its own as a probe: show_status() hands it the
 * state of the controls and displays the status text it returns. Settings are read while the
 * controls are built and written only in apply_changes(), so trying out languages on the page does
 * not store them.
 */
#include "editorconfigspelling.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "editorconfig.h"
#include "main.h"
#include "spellchecker.h"

namespace {

// QLocale falls back to the C locale for a name it does not know, and such a dictionary is listed
// under its bare name. A known name gets its language added: en_US becomes "en_US (English)".
QString language_title(const QString &name) {
    const QLocale locale(name);
    if (locale.language() == QLocale::C)
        return name;
    return QString("%1 (%2)").arg(name, QLocale::languageToString(locale.language()));
}

} // namespace

EditorConfigSpelling::EditorConfigSpelling(QWidget *parent)
    : ConfigPage(parent)
    , conf(find_object<EditorConfig>("editorconfig"))
    // Only to learn which dictionaries there are and whether the choice fits them.
    , dictionaries(new SpellChecker(SpellChecker::dictionary_directories(), QString(), this)) {
    qDebug() << "Create editor config spelling widget";
    setup_ui();
    setup_signals();
    assembly();
    // The controls were filled before their signals were connected, so the first status has to be
    // requested here.
    show_status();
}

EditorConfigSpelling::~EditorConfigSpelling() = default;

void EditorConfigSpelling::setup_ui() {
    spellCheck = new QCheckBox(tr("Check spelling as you type"), this);
    spellCheck->setObjectName("spellcheck");
    spellCheck->setChecked(conf->get_spell_check());

    languageLabel = new QLabel(tr("Language"), this);
    language = new QComboBox(this);
    language->setObjectName("spelllanguage");
    // The item text is for display only. The item data holds the value to be stored, and the rest
    // of the page works with that data.
    language->addItem(tr("Automatic: each word by the dictionary of its script"),
                      SpellChecker::automaticLanguage);
    for (const QString &name : dictionaries->languages())
        language->addItem(language_title(name), name);
    const QString stored = conf->get_spell_check_language();
    int index = language->findData(stored);
    if (index < 0) {
        // A dictionary that is gone stays the choice until the user makes another.
        language->addItem(tr("%1 (not installed)").arg(stored), stored);
        // The added entry is the last one: after the automatic entry and two dictionaries the
        // count is now 4, so its index is 3.
        index = language->count() - 1;
    }
    language->setCurrentIndex(index);
    languageLabel->setBuddy(language);

    status = new QLabel(this);
    status->setObjectName("spellstatus");
    status->setWordWrap(true);
}

void EditorConfigSpelling::setup_signals() {
    connect(spellCheck, &QCheckBox::toggled, this, &EditorConfigSpelling::show_status);
    connect(language, &QComboBox::currentIndexChanged, this, &EditorConfigSpelling::show_status);
}

void EditorConfigSpelling::assembly() {
    auto *languageRow = new QHBoxLayout();
    languageRow->addWidget(languageLabel);
    languageRow->addWidget(language, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(spellCheck);
    layout->addLayout(languageRow);
    layout->addWidget(status);
    layout->addStretch(1);
}

void EditorConfigSpelling::show_status() {
    language->setEnabled(spellCheck->isChecked());
    // The probe must get the new state before status() is read, or the label would describe the
    // previous choice.
    dictionaries->set_checking(spellCheck->isChecked(), language->currentData().toString());
    status->setText(dictionaries->status());
    // An empty status hides the label, so it takes no room in the layout.
    status->setVisible(!status->text().isEmpty());
}

int EditorConfigSpelling::apply_changes() {
    qDebug() << "Apply changes editor spelling";
    if (spellCheck->isChecked() != conf->get_spell_check())
        conf->set_spell_check(spellCheck->isChecked());
    const QString chosen = language->currentData().toString();
    // A dictionary that is not installed carries its plain name as data, so applying the page
    // without a new choice leaves that setting unchanged.
    if (chosen != conf->get_spell_check_language())
        conf->set_spell_check_language(chosen);
    return 0;
}
