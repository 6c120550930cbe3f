// Feeds arbitrary text, read as UTF-8, to the one-pass reading of a note body. Whenever that
// reading takes the text, its words must be those of the rich-text document built from it: the
// search must find in a note exactly what it would find through the document.

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "visibletext.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qInstallMessageHandler(quiet);
    // The document lays out its text with fonts, which need the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_visibletext";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString plain;
    if (!VisibleText::fast_plain_text(html, plain))
        return 0;
    const QByteArray fast = VisibleText::words_of_plain_text(plain);
    const QByteArray document =
        VisibleText::words_of_plain_text(VisibleText::document_plain_text(html));
    if (fast != document) {
        std::fprintf(stderr,
                     "The one-pass words differ from the document's.\nInput: %s\n"
                     "One pass: %s\nDocument: %s\n",
                     html.toUtf8().constData(), QByteArray(fast).replace('\n', '|').constData(),
                     QByteArray(document).replace('\n', '|').constData());
        std::abort();
    }
    return 0;
}
