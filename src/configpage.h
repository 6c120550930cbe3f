#ifndef FOLVARA_CONFIGPAGE_H
#define FOLVARA_CONFIGPAGE_H

#include <QWidget>

// One page of a paged settings dialog. A page is built from the current settings and stores
// nothing until the dialog's OK asks it to.
class ConfigPage : public QWidget {
    Q_OBJECT

public:
    explicit ConfigPage(QWidget *parent = nullptr);

    // Stores what the user changed on the page. Returns 1 when the program has to be restarted
    // for a stored value to take effect, otherwise 0.
    virtual int apply_changes();
};

#endif // FOLVARA_CONFIGPAGE_H
