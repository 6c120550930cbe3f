#ifndef FOLVARA_FINDSCREEN_H
#define FOLVARA_FINDSCREEN_H

#include <QWidget>

// The search pane below the upper panes. Its search tools come later; what it already does is
// remember whether it is shown and, when it is closed, the sizes of the splitter around it, so
// that the next start brings it back as it was left.
class FindScreen : public QWidget {
    Q_OBJECT

public:
    explicit FindScreen(QWidget *parent = nullptr);
    ~FindScreen() override;

public slots:
    // Shows the pane and remembers that it is shown.
    void widget_show();
    // Remembers the sizes of the splitter "findsplitter" and that the pane is hidden, then
    // closes it.
    void widget_hide();
};

#endif // FOLVARA_FINDSCREEN_H
