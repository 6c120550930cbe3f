#ifndef FOLVARA_INFOFIELDENTER_H
#define FOLVARA_INFOFIELDENTER_H

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

// The inputs for a note's title, author, URL and tags. The last three can be folded away; the
// choice is remembered for every note dialog.
class InfoFieldEnter : public QWidget {
    Q_OBJECT

public:
    explicit InfoFieldEnter(QWidget *parent = nullptr);
    ~InfoFieldEnter() override;

    // True for "name", "author", "url" and "tags".
    bool check_field_name(QString name);
    QString get_field(QString name);
    void set_field(QString name, QString value);

    void set_focus_to_start();
    // The last line of the Tab chain, after which the dialog's next input follows.
    QWidget *last_field() const;

public slots:
    void expand_info_click();

private:
    void setup_ui();
    void setup_signals();
    void assembly();

    void show_optional_fields(bool show);

    QLabel *recordNameLabel;
    QLineEdit *recordName;
    QLabel *recordAuthorLabel;
    QLineEdit *recordAuthor;
    QLabel *recordUrlLabel;
    QLineEdit *recordUrl;
    QLabel *recordTagsLabel;
    QLineEdit *recordTags;
    QToolButton *expandInfo;
    QGridLayout *infoFieldLayout;
};

#endif // FOLVARA_INFOFIELDENTER_H
