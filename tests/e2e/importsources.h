#ifndef FOLVARA_IMPORTSOURCES_H
#define FOLVARA_IMPORTSOURCES_H

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QThread>

#include "desktopdriver.h"
#include "e2esupport.h"

// The sources the end-to-end tests import through the menu: a Zim notebook "Travel" with a
// page, a sub-page with a picture and a link between them, and a CherryTree document "Garden"
// with a node, its child and a link to it. The notebook's picture is red, 64 by 48 pixels.

inline QByteArray red_png(int width = 64, int height = 48) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The notebook's folder under directory.
inline QString write_zim_notebook(const QString &directory) {
    const QString notebook = directory + "/Travel notes";
    QDir().mkpath(notebook + "/Trips/Lisbon");
    write_whole_file(notebook + "/notebook.zim", "[Notebook]\nversion=0.4\nname=Travel\n");
    const QByteArray header = "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\n"
                              "Creation-Date: 2021-05-06T07:08:09+00:00\n\n";
    write_whole_file(notebook + "/Trips.txt", header + "====== Trips ======\nAll **trips** "
                                                       "listed, see [[Trips:Lisbon]].\n");
    write_whole_file(notebook + "/Trips/Lisbon.txt",
                     header + "====== Lisbon ======\nTrams and //tiles// {{./tram.png}}\n");
    write_whole_file(notebook + "/Trips/Lisbon/tram.png", red_png());
    return notebook;
}

// The document's file under directory.
inline QString write_cherrytree_document(const QString &directory) {
    const QString document = directory + "/Garden.ctd";
    write_whole_file(document,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cherrytree>"
                     "<node name=\"Roses\" unique_id=\"1\" prog_lang=\"custom-colors\" "
                     "tags=\"flowers\" ts_creation=\"1600000000\"><rich_text weight=\"heavy\">"
                     "Prune in March</rich_text><rich_text> then </rich_text><rich_text "
                     "link=\"node 2\">water</rich_text><node name=\"Watering\" unique_id=\"2\" "
                     "prog_lang=\"custom-colors\"><rich_text>Every evening</rich_text></node>"
                     "</node></cherrytree>\n");
    return document;
}

// Answers the import's file dialog with a typed path.
inline bool choose_source(DesktopDriver &desktop, ProgramRun &run, const QString &title,
                          const QString &path) {
    const QString dialog = desktop.window(run, title);
    if (dialog.isEmpty())
        return false;
    desktop.focus(dialog);
    // The name field has the focus once the dialog has settled.
    QThread::msleep(1000);
    return desktop.type(path) && desktop.keys({"Return"});
}

#endif // FOLVARA_IMPORTSOURCES_H
