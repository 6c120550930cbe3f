#ifndef FOLVARA_FINDSCREEN_H
#define FOLVARA_FINDSCREEN_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "notetextcache.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class FindTableWidget;
class RecordTableData;
class SearchProgress;
class TreeItem;

// The search pane below the upper panes: a query, how its words combine and match, the note
// fields to look in, and the hits of the last search across the whole tree.
class FindScreen : public QWidget {
    Q_OBJECT

public:
    explicit FindScreen(QWidget *parent = nullptr);
    ~FindScreen() override;

    // The words of a text: the pieces between runs of non-word characters.
    static QStringList text_decompose(QString text);

    // Whether the body of every note is read through a rich-text document, as the slow
    // reference the fast reading is measured and checked against.
    void set_document_route(bool on);

    // How often the event loop runs while a search walks the notes, in milliseconds; 0 runs
    // it after every note.
    void set_event_interval(int milliseconds);

    // How long a search runs before its progress dialog appears, in milliseconds.
    void set_progress_delay(int milliseconds);

    // Whether the kept texts are being written anew in the order of the last search.
    bool reordering_kept_texts() const { return !storeWriter.isFinished(); }

public slots:
    // Shows the pane, remembers that it is shown and puts the cursor into the query.
    void widget_show();
    // Remembers the sizes of the splitter "findsplitter" and that the pane is hidden, then
    // closes it.
    void widget_hide();
    // The cursor into the query, its text selected so that typing replaces it.
    void focus_query();
    // The cursor back into the note's text, as Esc in the pane does.
    void focus_editor();

private slots:
    void enable_find_button(QString text);
    void find_clicked();
    void changed_wordregard(int pos);
    void changed_howextract(int pos);
    void changed_find_in_name(int state);
    void changed_find_in_author(int state);
    void changed_find_in_url(int state);
    void changed_find_in_tags(int state);
    void changed_find_in_text(int state);

private:
    void setup_toolsline();
    void assembly_toolsline();
    void setup_wherefindline();
    void assembly_wherefindline();
    void setup_ui();
    void assembly();
    void setup_signals();

    void changed_find_in_field(QString fieldName, int state);
    void find_start();
    // A branch of the walk that has notes. The notes of the walk are numbered in walk order,
    // and `first` is the number of the branch's first note: a base may hold a million notes,
    // but a hundredth as many branches.
    struct WalkBranch {
        TreeItem *item = nullptr;
        const RecordTableData *table = nullptr;
        int first = 0;
    };
    // How many notes a reading thread takes at a time.
    static constexpr int notesPerRun = 16;
    // The texts of a run of notes the cache did not know yet, left for this thread to finish
    // and keep, each in the place of its note. Only the thread that reads the run fills it, and
    // this thread looks at a place only once its note is done.
    struct LeftTexts {
        std::unique_ptr<NoteTextCache::Lookup> text[notesPerRun];
    };
    // What the reading of a note tells this thread.
    enum Outcome : quint8 { Found = 1, Foreign = 2, LeftText = 4 };
    // A hit: a branch of the walk and the note's row in it.
    struct Hit {
        size_t branch = 0;
        int row = 0;
    };

    void find_recurse(TreeItem *item);
    // The branch of the walk that holds note `note`, searched from `guess` on.
    size_t branch_of(int note, size_t guess) const;
    void search_walk();
    // Runs on the reading threads: the outcome of note `note`.
    quint8 match_fields(int note);
    // After a whole search, the store file is written anew in walk order when too many of
    // its records stood elsewhere; on another thread, since it may hold a million records.
    void reorder_kept_texts();
    void kept_texts_written();
    // The hits found since the last call, shown at once.
    void show_hits();
    bool match_by_document(const RecordTableData *table, int row);
    bool find_in_text_process(const QString &text);
    // The same test on the search form of a text (see VisibleText).
    bool find_in_words(const QByteArray &words) const;

    QLineEdit *findText;
    QPushButton *findStart;
    QComboBox *wordRegard;
    QComboBox *howExtract;
    QToolButton *closeButton;
    QLabel *whereFindLabel;
    QCheckBox *findInName;
    QCheckBox *findInAuthor;
    QCheckBox *findInUrl;
    QCheckBox *findInTags;
    QCheckBox *findInText;
    QHBoxLayout *toolsLine;
    QVBoxLayout *placeUpCloseButton;
    QHBoxLayout *whereFindLine;
    QVBoxLayout *centralLayout;
    FindTableWidget *findTable;
    SearchProgress *progress;

    QMap<QString, bool> searchArea;
    QStringList searchWordList;
    int totalProgressCounter;
    int cancelFlag;

    // The query words in search form, each with its searcher, and what the walk needs of
    // the settings.
    QList<QByteArray> searchWordForms;
    std::vector<std::boyer_moore_horspool_searcher<const char *>> wordSearchers;
    bool anyWord;
    bool wholeWords;
    QString baseDirectory;
    // The fields other than the text to look in, as indexes of the stored fields.
    QList<int> plainFields;
    bool searchInText;
    bool documentRoute;
    // Whether the last search read any note text, rather than finding every one kept.
    bool textsRead;
    int eventInterval;
    QElapsedTimer sinceEvents;
    std::vector<WalkBranch> walk;
    int walkNotes;
    // Per run of notes, the texts its thread left; none for most runs of a repeated search.
    std::vector<std::unique_ptr<LeftTexts>> leftTexts;
    // Lookups of the last search whose text did not stand where its walk guessed it in the
    // store file.
    std::atomic<int> misplacedTexts;
    QFutureWatcher<std::shared_ptr<NoteTextCache::Store>> storeWriter;
    std::shared_ptr<NoteTextCache::StoreWriting> storeWriting;
    // Hits waiting to be shown.
    std::vector<Hit> hits;
};

#endif // FOLVARA_FINDSCREEN_H
