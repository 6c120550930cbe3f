/*
 * Drives a real IndentSlider widget with synthetic mouse events and checks both what it stores and
 * what it tells the outside. Each test first places the three markers through the setters, then
 * attaches signal spies, then presses, moves and releases. Two kinds of numbers are in play:
 * indents, which the setters take and the change signals carry, and widget x positions, which the
 * geometry getters and the mouse events use. The bar starts at x = 10, so the two differ by that
 * offset and the expected values are written with Left and Right. The last two tests grab the
 * widget as an image and look at single pixels instead.
 */
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "indentslider.h"
#include "themepalette.h"

namespace {

constexpr int Left = 10;   // where the bar begins
constexpr int Right = 210; // where the bar ends
constexpr int Height = 16; // drawing height; the middle line is y = 8

class IndentSliderTest : public ::testing::Test {
protected:
    // The bar covers x = 10 to 210 of a 300 wide widget, which leaves room on both sides to drag
    // past its ends. The height is one above the drawing height, the same value the widget fixes
    // for itself.
    void SetUp() override {
        slider.resize(300, Height + 1);
        slider.set_indentline_left_pos(Left);
        slider.set_indentline_right_pos(Right);
        slider.show();
    }

    // Indents as the editor hands them over for the paragraph at the cursor.
    void set_indents(int text, int left, int right) {
        // The left indent counts from the bar's start, the right indent backwards from its end,
        // and the first-line indent from the left indent, so it may be negative. With 20, 30, 40
        // the markers stand at 10 + 30 + 20 = 60, 10 + 30 = 40 and 210 - 40 = 170.
        slider.set_textindent_pos(text);
        slider.set_leftindent_pos(left);
        slider.set_rightindent_pos(right);
    }

    // Coordinates are those of the widget, not of the bar: a press at Left + 30 hits a marker
    // whose indent is 30.
    void press(int x, int y) { QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, y)); }
    void move(int x, int y) { QTest::mouseMove(&slider, QPoint(x, y)); }
    void release(int x, int y) { QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(x, y)); }

    // Takes the first argument of each recorded emission, in the order they were sent, so a test
    // can compare the whole course of a drag and not just its end.
    static QList<int> values(const QSignalSpy &spy) {
        QList<int> result;
        for (const QList<QVariant> &arguments : spy)
            result.append(arguments.at(0).toInt());
        return result;
    }

    IndentSlider slider{300, Height, nullptr};
};

TEST_F(IndentSliderTest, HeightIsFixedOneAboveTheDrawingHeight) {
    EXPECT_EQ(slider.minimumHeight(), Height + 1);
    EXPECT_EQ(slider.maximumHeight(), Height + 1);
    slider.set_widget_height(20);
    EXPECT_EQ(slider.minimumHeight(), 21);
    EXPECT_EQ(slider.maximumHeight(), 21);
}

TEST_F(IndentSliderTest, SettersMoveTheMarkersWithoutEmitting) {
    QSignalSpy text(&slider, &IndentSlider::change_textindent_pos);
    QSignalSpy left(&slider, &IndentSlider::change_leftindent_pos);
    QSignalSpy right(&slider, &IndentSlider::change_rightindent_pos);
    QSignalSpy released(&slider, &IndentSlider::mouse_release);

    // The first line lands at 10 + 40 - 15 = 35, left of the left marker at 50. The setters stay
    // silent because the editor is the one that calls them; a signal here would report its own
    // values back to it.
    set_indents(-15, 40, 35);

    EXPECT_EQ(slider.get_geometry_textindent_pos(), Left + 40 - 15);
    EXPECT_EQ(slider.get_geometry_leftindent_pos(), Left + 40);
    EXPECT_EQ(slider.get_geometry_rightindent_pos(), Right - 35);
    EXPECT_EQ(slider.get_current_indentedge_pos(), 0);
    EXPECT_EQ(text.count() + left.count() + right.count() + released.count(), 0);
}

struct PickCase {
    int x;
    int y;
    int picked; // 0 none, 1 first-line, 2 left, 3 right
};

class IndentSliderPickTest : public IndentSliderTest,
                             public ::testing::WithParamInterface<PickCase> {};

// Markers: first-line at 60 (top half), left at 40 and right at 170 (bottom half), each 8 wide.
TEST_P(IndentSliderPickTest, PicksOnlyStrictlyInsideAMarkerOnItsSideOfTheMiddle) {
    const PickCase c = GetParam();
    set_indents(20, 30, 40);
    // Indexed by PickCase::picked. Entry 0 is the value the slider reports while no marker is
    // held.
    const int markerPos[] = {0, 60, 40, 170};
    QSignalSpy text(&slider, &IndentSlider::change_textindent_pos);
    QSignalSpy left(&slider, &IndentSlider::change_leftindent_pos);
    QSignalSpy right(&slider, &IndentSlider::change_rightindent_pos);

    press(c.x, c.y);
    EXPECT_EQ(slider.get_current_indentedge_pos(), markerPos[c.picked]);

    // Five to the right is a real change for whichever marker is held, so its signal comes once. A
    // held left marker goes from indent 30 to 35 and carries the first line along at its unchanged
    // indent of 20, so the first-line signal stays at 0.
    move(c.x + 5, c.y);
    EXPECT_EQ(text.count(), c.picked == 1 ? 1 : 0);
    EXPECT_EQ(left.count(), c.picked == 2 ? 1 : 0);
    EXPECT_EQ(right.count(), c.picked == 3 ? 1 : 0);
    release(c.x + 5, c.y);
}

// The pairs sit on both sides of each limit. For the marker at 60, x = 57 and 63 pick it while 56
// and 64, exactly 4 away, do not. Row 7 is the last of the top half and row 9 the first of the
// bottom half; row 8 belongs to neither. The last three with no pick have the right x but the
// wrong half.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndentSliderPickTest,
    ::testing::Values(PickCase{60, 7, 1}, PickCase{60, 0, 1}, PickCase{57, 3, 1},
                      PickCase{63, 3, 1}, PickCase{56, 3, 0}, PickCase{64, 3, 0},
                      PickCase{60, 8, 0}, PickCase{40, 8, 0}, PickCase{170, 8, 0},
                      PickCase{40, 9, 2}, PickCase{43, 16, 2}, PickCase{44, 12, 0},
                      PickCase{170, 9, 3}, PickCase{167, 15, 3}, PickCase{60, 12, 0},
                      PickCase{40, 4, 0}, PickCase{170, 4, 0}),
    [](const ::testing::TestParamInfo<PickCase> &info) {
        // Appended piece by piece: GCC 12 at -O2 warns falsely about a literal + to_string.
        std::string name = "x";
        // Gives names such as x60y7. GoogleTest needs them unique within the suite, so a second
        // case at the same point would need something more in its name.
        name += std::to_string(info.param.x);
        name += "y";
        name += std::to_string(info.param.y);
        return name;
    });

TEST_F(IndentSliderTest, DraggingTheFirstLineMarkerStaysOnTheBar) {
    // With a first-line indent of 0 both the first-line and the left marker stand at x = 40; the
    // press at y = 2 decides for the upper one.
    set_indents(0, 30, 0);
    QSignalSpy text(&slider, &IndentSlider::change_textindent_pos);
    QSignalSpy released(&slider, &IndentSlider::mouse_release);

    press(Left + 30, 2);
    move(Left + 50, 2);
    EXPECT_EQ(slider.get_current_indentedge_pos(), Left + 50);
    move(Right + 100, 2);
    EXPECT_EQ(slider.get_current_indentedge_pos(), Right);
    move(Left - 100, 2);
    release(Left - 100, 2);

    // The emitted values count from the left indent of 30: x = 60 gives 20, the stop at 210 gives
    // 200 - 30 = 170, and the stop at 10 gives -30.
    EXPECT_EQ(values(text), QList<int>({20, Right - Left - 30, -30}));
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(slider.get_current_indentedge_pos(), 0);
    EXPECT_EQ(slider.get_geometry_textindent_pos(), Left);
}

TEST_F(IndentSliderTest, DraggingTheLeftMarkerLeftForcesANegativeFirstLineIndentOntoTheBar) {
    set_indents(-20, 30, 0); // the first line starts 10 right of the bar's start
    QSignalSpy text(&slider, &IndentSlider::change_textindent_pos);
    QSignalSpy left(&slider, &IndentSlider::change_leftindent_pos);

    press(Left + 30, 12);
    move(Left + 25, 12); // first line still on the bar
    move(Left + 5, 12);  // first line would start left of the bar
    move(Left - 50, 12); // far left
    release(Left - 50, 12);

    EXPECT_EQ(values(left), QList<int>({25, 5, 0}));
    // The left marker goes to 25, 5 and 0. At 25 the first line would be at bar offset 25 - 20 =
    // 5, so its indent stays and no signal comes. At 5 it would be at -15, so the indent is cut to
    // -5, and at 0 it is cut to 0.
    EXPECT_EQ(values(text), QList<int>({-5, 0}));
    EXPECT_EQ(slider.get_geometry_leftindent_pos(), Left);
    EXPECT_EQ(slider.get_geometry_textindent_pos(), Left);
}

TEST_F(IndentSliderTest, DraggingTheLeftMarkerRightKeepsAPositiveFirstLineIndentOnTheBar) {
    set_indents(20, 30, 0);
    QSignalSpy text(&slider, &IndentSlider::change_textindent_pos);
    QSignalSpy left(&slider, &IndentSlider::change_leftindent_pos);

    press(Left + 30, 12);
    move(Left + 190, 12);
    move(Right + 50, 12);

    EXPECT_EQ(values(left), QList<int>({190, Right - Left}));
    // At left indent 190 the first line would be at 210 on a bar 200 long, so its indent shrinks
    // from 20 to 10. At 200 nothing is left for it.
    EXPECT_EQ(values(text), QList<int>({10, 0}));
    EXPECT_EQ(slider.get_geometry_textindent_pos(), Right);
}

TEST_F(IndentSliderTest, DraggingTheRightMarkerIsClampedToTheBar) {
    set_indents(0, 0, 40);
    QSignalSpy right(&slider, &IndentSlider::change_rightindent_pos);

    press(Right - 40, 12);
    move(Right - 60, 12);
    move(Right + 30, 12);
    move(Left - 30, 12);
    EXPECT_EQ(slider.get_current_indentedge_pos(), Left);

    // The right indent grows as the marker goes left: x = 150 gives 60, the bar's end gives 0 and
    // its start gives the full 200.
    EXPECT_EQ(values(right), QList<int>({60, 0, Right - Left}));
}

TEST_F(IndentSliderTest, MovingWithoutAPickedMarkerChangesNothing) {
    set_indents(0, 30, 40);
    QSignalSpy text(&slider, &IndentSlider::change_textindent_pos);
    QSignalSpy left(&slider, &IndentSlider::change_leftindent_pos);

    press(Left + 30, 12);
    release(Left + 30, 12);
    move(Left + 80, 12); // after the release the marker is no longer held

    EXPECT_EQ(values(left), QList<int>());
    EXPECT_EQ(text.count(), 0);
    EXPECT_EQ(slider.get_geometry_leftindent_pos(), Left + 30);
}

TEST_F(IndentSliderTest, DrawsTheMarkersWhereTheirPositionsSay) {
    set_indents(50, 30, 40);
    const QImage image = slider.grab().toImage();
    const QColor marker(Qt::darkGray);

    EXPECT_EQ(image.pixelColor(slider.get_geometry_textindent_pos(), 2), marker);
    EXPECT_EQ(image.pixelColor(slider.get_geometry_leftindent_pos(), Height - 2), marker);
    EXPECT_EQ(image.pixelColor(slider.get_geometry_rightindent_pos(), Height - 2), marker);
    EXPECT_EQ(image.pixelColor(Left, Height / 2), QColor(Qt::black)); // the bar's outline
    // x = 30 is clear of the markers at 90, 40 and 170, so finding the marker colour there would
    // mean something is drawn in the wrong place.
    EXPECT_NE(image.pixelColor(Left + 20, 2), marker);
    EXPECT_NE(image.pixelColor(Left + 20, Height - 2), marker);
}

TEST_F(IndentSliderTest, OnADarkWindowTheBarAndMarkersStandOutFromTheBackground) {
    set_indents(50, 30, 40);
    slider.setPalette(ThemePalette::dark());
    const QImage image = slider.grab().toImage();
    const QColor window = ThemePalette::dark().color(QPalette::Window);

    // Asks for a minimum contrast and not for exact colours, so the dark palette can be adjusted
    // without touching this test.
    EXPECT_GE(ThemePalette::contrast(image.pixelColor(Left, Height / 2), window),
              ThemePalette::graphicContrast);
    EXPECT_GE(ThemePalette::contrast(
                  image.pixelColor(slider.get_geometry_leftindent_pos(), Height - 2), window),
              ThemePalette::graphicContrast);
}

} // namespace
