// Readable in every theme: the colours the program chooses against their backgrounds, the text
// of the tree, the note list and the editor as the dark theme draws it, icons that stand out on
// a dark tool line, and a focus that can be seen.

#include <QAbstractItemView>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QSet>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editortextarea.h"
#include "focusvisiblestyle.h"
#include "mainwindowtestsupport.h"
#include "resourcefiles.h"
#include "screenfit.h"
#include "themeapplier.h"
#include "themepalette.h"

namespace {

// A dark palette as a desktop theme brings it, with colours of its own choosing.
QPalette desktop_dark_palette() {
    QPalette palette = QStyleFactory::create("Fusion")->standardPalette();
    // Highlight is the same in both groups, so this palette alone does not show which pane has the
    // focus. The Disabled group keeps Fusion's colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
        palette.setColor(group, QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        palette.setColor(group, QPalette::Base, QColor(0x24, 0x24, 0x24));
        palette.setColor(group, QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
        palette.setColor(group, QPalette::Text, QColor(0xff, 0xff, 0xff));
        palette.setColor(group, QPalette::Button, QColor(0x33, 0x33, 0x33));
        palette.setColor(group, QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        palette.setColor(group, QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        palette.setColor(group, QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    }
    return palette;
}

struct Pair {
    const char *what;
    QColor text;
    QColor background;
};

// The pairs of text colour and background that the program's palettes set for reading.
QList<Pair> reading_pairs(const QPalette &p) {
    // A copy is taken because unfocused_selection changes the palette it is given, and the other
    // pairs must be read from the original.
    QPalette unfocused = p;
    FocusVisibleStyle::unfocused_selection(unfocused);
    // A colour asked for without a group comes from the palette's current group, which is Active
    // by default; hence the inactive selection names its group.
    return {
        {"text", p.color(QPalette::Text), p.color(QPalette::Base)},
        {"alternate rows", p.color(QPalette::Text), p.color(QPalette::AlternateBase)},
        {"window text", p.color(QPalette::WindowText), p.color(QPalette::Window)},
        {"buttons", p.color(QPalette::ButtonText), p.color(QPalette::Button)},
        {"selection", p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)},
        {"inactive selection", p.color(QPalette::Inactive, QPalette::HighlightedText),
         p.color(QPalette::Inactive, QPalette::Highlight)},
        {"tool tips", p.color(QPalette::ToolTipText), p.color(QPalette::ToolTipBase)},
        {"placeholder", p.color(QPalette::PlaceholderText), p.color(QPalette::Base)},
        {"links", p.color(QPalette::Link), p.color(QPalette::Base)},
        {"branch without notes", ThemePalette::dimmed_text(p), p.color(QPalette::Base)},
        {"unfocused selection", unfocused.color(QPalette::HighlightedText),
         unfocused.color(QPalette::Highlight)},
    };
}

TEST(ThemePaletteTest, EveryTextOfBothThemesReads) {
    // The palette's name and the pair's label go into the message, so a failure tells which colour
    // of which theme is too weak.
    for (const auto &[name, palette] :
         {std::pair{"light", ThemePalette::light()}, std::pair{"dark", ThemePalette::dark()}}) {
        for (const Pair &pair : reading_pairs(palette))
            EXPECT_GE(ThemePalette::contrast(pair.text, pair.background),
                      ThemePalette::textContrast)
                << name << ": " << pair.what;
    }
    EXPECT_TRUE(ThemePalette::is_dark(ThemePalette::dark()));
    EXPECT_FALSE(ThemePalette::is_dark(ThemePalette::light()));
}

TEST(ThemePaletteTest, ColoursOfTheProgramReadOnADesktopsDarkPaletteToo) {
    const QPalette palette = desktop_dark_palette();
    const QColor base = palette.color(QPalette::Base);
    EXPECT_GE(ThemePalette::contrast(ThemePalette::dimmed_text(palette), base),
              ThemePalette::textContrast);
    // The quieter colour is still told apart from the normal text.
    EXPECT_NE(ThemePalette::dimmed_text(palette), palette.color(QPalette::Text));
    QPalette unfocused = palette;
    FocusVisibleStyle::unfocused_selection(unfocused);
    // The selection without focus has to differ from the normal one and still carry readable text,
    // so both are checked: a colour could meet either demand and miss the other.
    EXPECT_NE(unfocused.color(QPalette::Highlight), palette.color(QPalette::Highlight));
    EXPECT_GE(ThemePalette::contrast(unfocused.color(QPalette::HighlightedText),
                                     unfocused.color(QPalette::Highlight)),
              ThemePalette::textContrast);
}

TEST(ThemePaletteTest, ContrastAndLiftedColours) {
    // Contrast is (lighter + 0.05) / (darker + 0.05) on relative luminance, so white on black
    // gives 1.05 / 0.05 = 21. The grey below has a luminance of about 0.0176, giving 0.0676 / 0.05
    // = 1.35. The darker colour comes first here and second there, so the order of arguments must
    // not matter.
    EXPECT_NEAR(ThemePalette::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ThemePalette::contrast(QColor(0x24, 0x24, 0x24), Qt::black), 1.35, 0.02);
    const QColor dark(0x35, 0x35, 0x35);
    const QColor blue(0x23, 0x4a, 0x7a);
    // The blue starts at a contrast of about 1.36 against this grey and has to be lightened to
    // reach 4.5. The checks below limit the lift from both sides and hold the hue within 3
    // degrees, so that it stays the same blue.
    const QColor lifted = ThemePalette::readable_on(blue, dark, 4.5);
    EXPECT_GE(ThemePalette::contrast(lifted, dark), 4.5);
    EXPECT_LT(ThemePalette::contrast(lifted, dark), 4.8); // no further than it needs
    EXPECT_NEAR(lifted.hslHue(), blue.hslHue(), 3);
    // White already exceeds the demanded contrast, and a colour that does so must come back
    // unchanged.
    EXPECT_EQ(ThemePalette::readable_on(Qt::white, dark, 4.5), QColor(Qt::white));
    // On a light background towards black.
    EXPECT_LT(ThemePalette::luminance(
                  ThemePalette::readable_on(QColor(0xaa, 0xaa, 0xaa), Qt::white, 4.5)),
              ThemePalette::luminance(QColor(0xaa, 0xaa, 0xaa)));
}

// The text of a picture as a reader sees it: the large plain areas are backgrounds, and every
// group of touching pixels that are none is a glyph (or a mark) drawn on the background that
// surrounds it most. For each group the strongest of its pixels, its core, is measured against
// that background; the blended edge pixels of a glyph are not.
struct Cluster {
    // The background stays an invalid QColor and the contrast 0 when a group touches no background
    // pixel; callers have to check isValid before using them.
    QRect box;
    QColor background;
    double contrast = 0;
};

std::vector<Cluster> text_clusters(const QImage &picture) {
    // Dropping the alpha channel makes equal colours equal keys in the counts below.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    QHash<QRgb, int> counts;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ++counts[image.pixel(x, y)];
    QSet<QRgb> backgrounds;
    // A colour is a background when it covers at least 2 percent of the picture: of 100x50 = 5000
    // pixels it needs 100, since 100 * 100 >= 5000 * 2.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() * 100 >= w * h * 2)
            backgrounds.insert(it.key());

    // One entry per pixel at y * w + x: -1 means not yet assigned, otherwise the index of the
    // group in clusters.
    std::vector<int> label(size_t(w) * h, -1);
    std::vector<Cluster> clusters;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (backgrounds.contains(image.pixel(x0, y0)) || label[size_t(y0) * w + x0] >= 0)
                continue;
            const int id = int(clusters.size());
            // A flood fill with its own stack collects the group, so a large connected area cannot
            // exhaust the call stack.
            std::vector<QPoint> todo = {QPoint(x0, y0)};
            label[size_t(y0) * w + x0] = id;
            std::vector<QRgb> members;
            QHash<QRgb, int> around;
            QRect box(x0, y0, 1, 1);
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                members.push_back(image.pixel(p));
                box = box.united(QRect(p, QSize(1, 1)));
                // The eight neighbours count as touching, diagonals included, so thin slanted
                // strokes stay in one group. The pixel itself is visited too, but it is already
                // labelled and changes nothing.
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = p.x() + dx;
                        const int y = p.y() + dy;
                        if (x < 0 || y < 0 || x >= w || y >= h)
                            continue;
                        const QRgb colour = image.pixel(x, y);
                        if (backgrounds.contains(colour)) {
                            // A background pixel is counted once for each member it touches, which
                            // weights the colours by how closely they enclose the group. A lone
                            // pixel on a plain area gives that colour 8.
                            ++around[colour];
                        } else if (label[size_t(y) * w + x] < 0) {
                            // Labelling happens when a pixel is put on the stack, not when it is
                            // taken off; otherwise several neighbours could push the same pixel
                            // and it would be a member more than once.
                            label[size_t(y) * w + x] = id;
                            todo.push_back(QPoint(x, y));
                        }
                    }
                }
            }
            Cluster cluster;
            cluster.box = box;
            if (!around.isEmpty()) {
                QRgb most = around.constBegin().key();
                // Only a strictly higher count replaces the choice, so on a tie the colour met
                // first in the hash stays.
                for (auto it = around.constBegin(); it != around.constEnd(); ++it)
                    if (it.value() > around.value(most))
                        most = it.key();
                cluster.background = QColor(most);
                // The maximum picks the core of the glyph. Antialiased edge pixels lie between
                // text and background, have less contrast and so cannot lower the result.
                for (QRgb member : members)
                    cluster.contrast =
                        std::max(cluster.contrast,
                                 ThemePalette::contrast(QColor(member), cluster.background));
            }
            clusters.push_back(cluster);
        }
    }
    return clusters;
}

class DarkThemeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The theme is applied before the window is opened, so that its widgets and icons are
        // created under the dark palette. Waiting for exposure makes sure that the window is on
        // the screen before a test grabs it.
        ThemeApplier::apply(ThemeApplier::Theme::Dark);
        open_window();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The glyph groups of the widget's picture that do not read on their background.
    static QStringList unreadable(QWidget *widget, int *glyphs) {
        const QImage picture = widget->grab().toImage();
        QStringList found;
        *glyphs = 0;
        for (const Cluster &cluster : text_clusters(picture)) {
            // The dot of an i, a full stop: a few pixels over the corners of which the glyph is
            // spread, so that none of them takes its full colour; the glyph's stem is measured.
            if (!cluster.background.isValid() || cluster.box.width() * cluster.box.height() < 6)
                continue;
            // Only measured groups are counted, so the caller can tell a picture whose text all
            // reads from one without text.
            ++*glyphs;
            if (cluster.contrast < ThemePalette::textContrast)
                found << QString("%1,%2 %3x%4 on %5: %6")
                             .arg(cluster.box.x())
                             .arg(cluster.box.y())
                             .arg(cluster.box.width())
                             .arg(cluster.box.height())
                             .arg(cluster.background.name())
                             .arg(cluster.contrast, 0, 'f', 2);
        }
        return found;
    }
};

TEST_F(DarkThemeTest, TreeNotesAndEditorTextReadOnTheirBackgrounds) {
    // A branch without notes of its own, one with notes, the current one selected; a note shown.
    ASSERT_EQ(model()->get_item_by_id("1818")->recordtable_getrowcount(), 0);
    ASSERT_GT(noteList()->model()->rowCount(), 0);
    ASSERT_FALSE(textArea()->toPlainText().isEmpty());
    treeView()->expandAll();
    QTest::qWait(50);

    const QList<QPair<const char *, QWidget *>> parts = {
        {"tree", treeView()->viewport()},
        {"note list", noteList()->viewport()},
        {"editor", textArea()->viewport()},
    };
    for (const auto &[name, part] : parts) {
        int glyphs = 0;
        const QStringList bad = unreadable(part, &glyphs);
        EXPECT_EQ(bad.join("\n").toStdString(), "") << name;
        // The picture does show text: a blank one would pass for nothing.
        EXPECT_GT(glyphs, 10) << name;
        // The picture is saved whether or not the checks above held, since EXPECT does not end the
        // test. "note list" becomes dark-note-list.png in the build directory.
        part->grab().save(
            QString(FOLVARA_BUILD_DIR "/dark-%1.png").arg(QString(name).replace(' ', '-')));
    }
}

TEST_F(DarkThemeTest, IconsStandOutFromTheDarkToolLine) {
    // The icons are measured against the window colour, on which the tool line is drawn, with the
    // limit for graphics and not the one for text.
    const QColor window = QApplication::palette().color(QPalette::Window);
    for (const char *name : {"edit_listdot", "edit_listnumeric", "edit_aligncenter",
                             "edit_alignleft", "edit_alignright", "edit_alignwidth",
                             "edit_settings", "edit_bold", "edit_italic", "edit_underline"}) {
        const QImage image = load_icon(QString("resource/pic/%1.svg").arg(name))
                                 .pixmap(32, 32)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        int faint = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Partly transparent pixels are the softened edges; their colour on the screen
                // depends on what lies below, so only fully opaque ones are judged.
                if (pixel.alpha() < 255)
                    continue;
                ++opaque;
                if (ThemePalette::contrast(pixel, window) < ThemePalette::graphicContrast)
                    ++faint;
            }
        // An icon that failed to load would have no faint pixels either, so a minimum of opaque
        // ones is demanded first.
        EXPECT_GT(opaque, 20) << name;
        EXPECT_EQ(faint, 0) << name << " of " << opaque;
    }
}

TEST_F(DarkThemeTest, IconsOfTheLightThemeAreDrawnAsTheirFilesAre) {
    // The fixture has set the dark theme, so the light one must be applied before the icon is
    // loaded.
    ThemeApplier::apply(ThemeApplier::Theme::Light);
    const QIcon icon = load_icon("resource/pic/note_add.svg");
    const QImage drawn = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    // The reference is rendered directly from the source file, with no icon code between. It is
    // converted to ARGB32 for the comparison, because images of different formats never compare
    // equal.
    QImage plain(32, 32, QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::transparent);
    {
        QPainter painter(&plain);
        QSvgRenderer(QString(FOLVARA_SOURCE_DIR "/resource/pic/note_add.svg")).render(&painter);
    }
    EXPECT_EQ(drawn, plain.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(DarkThemeTest, TheFocusedPanesRowDiffersFromAnUnfocusedPanesRow) {
    // A desktop's palette whose selection is the same with and without the focus.
    QApplication::setPalette(desktop_dark_palette());
    QListView *notes = noteList();
    // Without a selected row there would be no selection colour to compare.
    ASSERT_FALSE(notes->selectionModel()->selectedIndexes().isEmpty());
    const QRect row = notes->visualRect(notes->selectionModel()->selectedIndexes().first());
    auto colour_of_row = [&] {
        // The short wait lets the list repaint after the focus has moved. The pixel is taken 3
        // from the right end at half height, away from where the title begins.
        QTest::qWait(20);
        return notes->viewport()->grab(row).toImage().pixelColor(row.width() - 3, row.height() / 2);
    };

    notes->setFocus();
    // Focus arrives through the event loop, so the test waits for it; grabbing the row earlier
    // could still show the old state.
    QTRY_VERIFY(notes->hasFocus());
    const QColor focused = colour_of_row();
    treeView()->setFocus();
    QTRY_VERIFY(treeView()->hasFocus());
    const QColor unfocused = colour_of_row();

    const QColor strong = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = QApplication::palette().color(QPalette::Base);
    // Equal colours have a contrast of 1, so below 1.15 the focused row is practically the
    // palette's highlight. The unfocused one must keep more than 1.3 from that highlight and from
    // the empty list, so that it is seen as a selection, but as another one.
    EXPECT_LT(ThemePalette::contrast(focused, strong), 1.15) << qPrintable(focused.name());
    EXPECT_GT(ThemePalette::contrast(unfocused, strong), 1.3) << qPrintable(unfocused.name());
    EXPECT_GT(ThemePalette::contrast(unfocused, base), 1.3) << qPrintable(unfocused.name());
}

TEST_F(DarkThemeTest, AFocusedToolButtonHasAFrame) {
    auto *button = tree()->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    // The picture without focus has to be taken first, as it is what the frame is measured
    // against.
    const QImage before = button->grab().toImage();
    // The Tab reason makes this keyboard focus to Qt, which a style can tell apart from focus
    // given by a click.
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());
    const QImage after = button->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    // The frame runs round the edge: the middle of each side changed to a colour that stands
    // out from the button.
    const QColor buttonColour = QApplication::palette().color(QPalette::Button);
    const int w = after.width();
    const int h = after.height();
    // The points lie one pixel inside the edge: on a 24x24 button they are (12,1), (12,22), (1,12)
    // and (22,12). Checking four sides catches a frame that is drawn or cut off in part.
    for (const QPoint &p :
         {QPoint(w / 2, 1), QPoint(w / 2, h - 2), QPoint(1, h / 2), QPoint(w - 2, h / 2)}) {
        EXPECT_NE(after.pixelColor(p), before.pixelColor(p))
            << p.x() << "," << p.y() << " " << qPrintable(after.pixelColor(p).name());
        EXPECT_GE(ThemePalette::contrast(after.pixelColor(p), buttonColour),
                  ThemePalette::graphicContrast)
            << p.x() << "," << p.y();
    }
}

} // namespace

namespace {

// The position is that of the frame's corner, the size that of the area inside. The frame takes 2
// + 2 across and 28 + 2 down, which leaves 636x450 on a 640x480 screen. A 300x200 window past the
// edge is moved to x = 640 - 304 = 336 and y = 480 - 230 = 250, keeping its size; negative
// positions become 0.
TEST(ScreenFitTest, StoredGeometryIsMadeToFitTheScreenFrameIncluded) {
    const QRect screen(0, 0, 640, 480);
    const QMargins frame(2, 28, 2, 2);
    struct Case {
        const char *what;
        QRect stored;
        QRect fitted;
    };
    const Case cases[] = {
        {"fits as it is", QRect(100, 50, 300, 200), QRect(100, 50, 300, 200)},
        {"larger than the screen", QRect(155, 24, 864, 711), QRect(0, 0, 636, 450)},
        {"past the right and bottom edge", QRect(500, 400, 300, 200), QRect(336, 250, 300, 200)},
        {"left of and above the screen", QRect(-50, -20, 300, 200), QRect(0, 0, 300, 200)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScreenFit::fit(c.stored, screen, frame), c.fitted) << c.what;
    // Without a frame known yet the window's own area fills the screen.
    EXPECT_EQ(ScreenFit::fit(QRect(155, 24, 864, 711), screen, QMargins()), screen);
}

TEST_F(MainWindowTest, AStoredGeometryLargerThanTheScreenIsClampedToIt) {
    // The geometry is stored before the window is opened, because opening is when it is read and
    // fitted.
    folvaraconfig.set_mainwingeometry(155, 24, 4000, 3000);
    open_window();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->geometry()))
        << window->geometry().x() << "," << window->geometry().y() << " "
        << window->geometry().width() << "x" << window->geometry().height();
}

TEST(QtTranslationTest, QtsOwnButtonsAreRussian) {
    QTranslator translator;
    // The loader returns a text that is empty on failure, so this stops the test with a hint when
    // the translations are absent, instead of failing on the word below.
    ASSERT_FALSE(load_qt_translation(translator, "ru").isEmpty())
        << "Qt's translations (qt6-translations-l10n) are not installed";
    // The translator is asked directly, without being installed in the application, so the
    // language of the other tests is not affected.
    EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel").toStdString(), "Отмена");
    QTranslator none;
    EXPECT_TRUE(load_qt_translation(none, "xx").isEmpty());
}

} // namespace
