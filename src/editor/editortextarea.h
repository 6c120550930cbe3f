#ifndef FOLVARA_EDITORTEXTAREA_H
#define FOLVARA_EDITORTEXTAREA_H

#include <QImage>
#include <QList>
#include <QRect>
#include <QTextEdit>

class QEvent;
class QMimeData;
class QPaintEvent;
class QResizeEvent;

// The rich-text area in which a note is written. Beyond a plain rich-text edit it can mark
// white space and line ends with drawn symbols, draws a vertical guide line while an indent
// marker of the ruler is dragged, tells its editor when the text column moved (so the ruler
// can follow), and pastes a picture from the clipboard as a picture of the note with a
// generated file name.
//
// Wiring expected from the editor:
// - indentline_geometry_changed() -> Editor::update_indentline_geometry(); emitted after every
//   resize of the text area and whenever its vertical scroll bar is shown or hidden;
// - the generator for picture names is seeded at every editor construction through
//   seed_random_generator() and drawn from with random_number().
class EditorTextArea : public QTextEdit {
    Q_OBJECT

public:
    enum class SpecialChar { Space, Tab, ParagraphEnd, LineBreak };

    // One symbol the special-character display draws: which symbol, the document position of
    // the character it marks and the cursor rectangle there (viewport coordinates).
    struct SpecialCharMark {
        SpecialChar kind;
        int position;
        QRect rect;
    };

    explicit EditorTextArea(QWidget *parent = nullptr);
    ~EditorTextArea() override;

    bool get_showformatting() const;
    void set_showformatting(bool i);

    // Where the text column begins and ends, in the coordinates of the text area itself.
    int get_indent_started_left() const;
    int get_indent_started_right() const;

    // The pseudo-random generator of the GUI thread that names pasted pictures.
    static void seed_random_generator(quint32 seed);
    // A non-negative number from that generator.
    static int random_number();

    // Clipboard format that carries the pixels of the copied pictures beside their HTML, so that
    // a picture cut in one note and pasted into another is not lost with the first note's file.
    static const QString picturesMimeType;

    // The pixels of a picture of the document: pasted ones from its resources, the others from
    // their files beside the note. Null when there are none.
    static QImage picture_image(const QTextDocument *document, const QString &name);

    // The earlier program wrote bold as weight 600, which now reads back as demi-bold; between
    // the two positions it becomes plain bold. The changes are ordinary edits of the document:
    // the caller decides whether they can be undone.
    static void legacy_bold_to_bold(QTextDocument *document, int from, int to);

    // The first document position the special-character display looks at: near the first
    // visible character, found by bisection over the document positions.
    int special_chars_start_position() const;
    // The symbols the special-character display draws for the current view, in document order.
    QList<SpecialCharMark> special_char_marks() const;

    // The clipboard's text at the cursor in the format there, without the clipboard's formats
    // and pictures.
    void paste_plain_text();

public slots:
    void show_indetedge(bool i);
    void set_indentedge_pos(int i);

signals:
    void indentline_geometry_changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Pictures are read only from the note's own directory: any other name gets the
    // missing-picture sign.
    QVariant loadResource(int type, const QUrl &name) override;

private:
    // "image" + a number from the generator + ".png", drawn again while the name is taken.
    QString new_picture_name() const;
    bool picture_name_taken(const QString &name) const;
    // The pictures of pasted text between the positions whose pixels came along get fresh names
    // in this note, with their pixels in the document until the note is saved.
    void adopt_pasted_pictures(const QMimeData *source, int from, int to);

    bool flagShowFormatting = false;
    bool flagShowIndentEdge = false;
    int posIndentEdge = 0;
};

#endif // FOLVARA_EDITORTEXTAREA_H
