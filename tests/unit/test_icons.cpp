/*
 * Holds the icon files in the source tree to what the program can draw. One list of names drives
 * all the tests: each icon is rendered with QtSvg and checked for warnings, size and visible
 * pixels, then its text is searched for constructs that depend on something outside the file. The
 * last test compares the list with the directory, so adding or removing an icon means changing
 * both together.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <string>

namespace {

// Every icon file the program opens. They are read from resource/pic of the current directory
// at run time, with the copies compiled into the program standing in for missing files.
const QStringList iconNames = {
    "add_branch",
    "add_subbranch",
    "cb_copy",
    "cb_cut",
    "cb_paste",
    "collapse_all_subbranch",
    "edit_aligncenter",
    "edit_alignleft",
    "edit_alignright",
    "edit_alignwidth",
    "edit_bold",
    "edit_clear",
    "edit_code",
    "edit_createtable",
    "edit_findtext",
    "edit_highlight",
    "edit_hrule",
    "edit_link",
    "edit_notelink",
    "edit_font_many",
    "edit_indentminus",
    "edit_indentplus",
    "edit_italic",
    "edit_listcheck",
    "edit_listdot",
    "edit_listnumeric",
    "edit_monospace",
    "edit_settings",
    "edit_showformatting",
    "edit_showhtml",
    "edit_strikeout",
    "edit_table_add_col",
    "edit_table_add_row",
    "edit_table_merge_cells",
    "edit_table_remove_col",
    "edit_table_remove_row",
    "edit_table_split_cell",
    "edit_table_split_h",
    "edit_table_split_v",
    "edit_textcolor",
    "edit_underline",
    "expand_all_subbranch",
    "find_in_base",
    "find_in_base_all",
    "find_in_base_any",
    "find_in_base_separate",
    "find_in_base_substring",
    "logo",
    "move_dn",
    "move_up",
    "note_add",
    "note_delete",
    "note_edit",
    "triangl_dn",
    "triangl_up",
};

QString iconDirectory() {
    return QStringLiteral(FOLVARA_SOURCE_DIR "/resource/pic");
}

// Sizes are compared as text so that a failure prints both in readable form.
std::string size_text(QSizeF size) {
    return QString("%1 x %2").arg(size.width()).arg(size.height()).toStdString();
}

// A QSet has no fixed order; sorting keeps the failure message the same from run to run.
std::string sorted_names(const QSet<QString> &names) {
    QStringList list(names.begin(), names.end());
    list.sort();
    return list.join(", ").toStdString();
}

// QtSvg reports what it cannot draw as warnings and still calls the document valid.
QStringList svgWarnings;
// A message handler is a plain function without state of its own, so the warnings and the former
// handler live outside it.
QtMessageHandler previousHandler = nullptr;

void collect_svg_warnings(QtMsgType type, const QMessageLogContext &context, const QString &msg) {
    if (type == QtWarningMsg || type == QtCriticalMsg)
        svgWarnings << msg;
    // Passing each message on keeps it visible in the normal output as well.
    if (previousHandler)
        previousHandler(type, context, msg);
}

TEST(IconsTest, EveryIconLoadsWithItsViewBoxAndDrawsSomething) {
    for (const QString &name : iconNames) {
        SCOPED_TRACE(name.toStdString());
        const QString path = iconDirectory() + "/" + name + ".svg";
        ASSERT_TRUE(QFileInfo(path).isFile());

        svgWarnings.clear();
        // Installed before the renderer is constructed, because loading the file can already raise
        // warnings. No ASSERT stands between here and the restoring below, so the handler cannot
        // be left in place by an early return.
        previousHandler = qInstallMessageHandler(collect_svg_warnings);
        QSvgRenderer renderer(path);
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            renderer.render(&painter);
        }
        qInstallMessageHandler(previousHandler);

        EXPECT_TRUE(renderer.isValid());
        EXPECT_EQ(svgWarnings.join("\n").toStdString(), "");
        // The logo has a 48 unit box, all other icons 16. The drawing below is scaled to 32 x 32
        // for both.
        const int side = name == "logo" ? 48 : 16;
        EXPECT_EQ(renderer.viewBoxF().topLeft(), QPointF(0, 0));
        EXPECT_EQ(size_text(renderer.viewBoxF().size()), size_text(QSizeF(side, side)));
        EXPECT_EQ(size_text(renderer.defaultSize()), size_text(QSizeF(side, side)));

        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        // More than 128 of the 1024 pixels must have some opacity, so an almost empty drawing
        // fails.
        EXPECT_GT(painted, image.width() * image.height() / 8);
    }
}

// The files travel as data beside the program and must draw the same everywhere: nothing that
// depends on fonts, style sheets, effects or other files.
TEST(IconsTest, IconsAreSelfContained) {
    // The search is plain text without regard to case, so "href" also rules out xlink:href and
    // references within the same file.
    const QStringList forbidden = {
        "<text", "<style", "style=", "<filter", "filter=", "<image", "href", "@import", "url("};
    for (const QString &name : iconNames) {
        SCOPED_TRACE(name.toStdString());
        QFile file(iconDirectory() + "/" + name + ".svg");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        for (const QString &construct : forbidden)
            EXPECT_FALSE(content.contains(construct, Qt::CaseInsensitive))
                << construct.toStdString();
    }
}

TEST(IconsTest, IconDirectoryHoldsExactlyTheUsedIcons) {
    QSet<QString> present;
    // Cutting four characters removes ".svg", which leaves names in the form used by the list.
    for (const QString &file : QDir(iconDirectory()).entryList({"*.svg"}, QDir::Files))
        present << file.chopped(4);
    const QSet<QString> used(iconNames.begin(), iconNames.end());
    // The difference is taken both ways, since equal counts could hide one surplus and one missing
    // icon.
    EXPECT_EQ(sorted_names(present - used), "") << "icons nobody opens";
    EXPECT_EQ(sorted_names(used - present), "") << "icons missing";
}

} // namespace
