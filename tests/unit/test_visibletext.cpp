// The one-pass reading of a note body against the rich-text document: over a corpus of varied
// notes both must give the same words, so that the search finds exactly what it would find
// through the document.

#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include "compactrecord.h"
#include "testsupport.h"
#include "visibletext.h"

namespace {

// The words the document shows, case-folded, as the search compares them.
QStringList document_words(const QString &html) {
    QStringList words = VisibleText::text_decompose(VisibleText::document_plain_text(html));
    for (QString &word : words)
        word = word.toCaseFolded();
    return words;
}

QStringList fast_words(const QString &html) {
    return QString::fromUtf8(VisibleText::words_of_html(html)).split('\n', Qt::SkipEmptyParts);
}

// Notes as the editor writes them: a document built with the cursor, then its HTML.
QString editor_html(const std::function<void(QTextCursor &)> &build) {
    QTextDocument document;
    QTextCursor cursor(&document);
    build(cursor);
    QString html = document.toHtml();
    html.replace("font-weight:700;", "font-weight:600;");
    return html;
}

QList<QString> editor_notes() {
    QList<QString> notes;
    notes << editor_html([](QTextCursor &c) {
        c.insertText("Plain words, with punctuation: e-mail my_file «quoted» end.");
    });
    notes << editor_html([](QTextCursor &c) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat italic;
        italic.setFontItalic(true);
        italic.setFontUnderline(true);
        c.insertText("al");
        c.insertText("pha", bold);
        c.insertText("bet ", italic);
        c.insertText("<tag> & \"quotes\" 'apostrophe' a<b c>d");
        c.insertBlock();
        c.insertText("second line");
        c.insertText(QString(QChar::LineSeparator) + "after break");
    });
    notes << editor_html([](QTextCursor &c) {
        c.insertList(QTextListFormat::ListDisc);
        c.insertText("first item");
        c.insertBlock();
        c.insertText("second item");
        c.insertList(QTextListFormat::ListDecimal);
        c.insertText("numbered");
        c.insertBlock(QTextBlockFormat());
        c.insertText("after list");
    });
    notes << editor_html([](QTextCursor &c) {
        c.insertText("before table");
        QTextTable *table = c.insertTable(2, 3);
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k) {
                QTextCursor cell = table->cellAt(r, k).firstCursorPosition();
                cell.insertText(QString("cell%1%2").arg(r).arg(k));
            }
        QTextCursor inner = table->cellAt(1, 1).lastCursorPosition();
        QTextTable *nested = inner.insertTable(1, 2);
        nested->cellAt(0, 0).firstCursorPosition().insertText("nested");
        nested->cellAt(0, 1).firstCursorPosition().insertText("deeper");
        table->mergeCells(0, 0, 1, 2);
        c.movePosition(QTextCursor::End);
        c.insertText("after table");
    });
    notes << editor_html([](QTextCursor &c) {
        c.insertText("word");
        c.insertImage("picture.png");
        c.insertText("joined");
        c.insertImage("other picture.png");
        c.insertBlock();
        c.insertText("Москва заметки Ёжик ǅungla ΣΊΣΥΦΟΣ straße İstanbul ﬁnance");
        c.insertBlock();
        c.insertText("שלום עולם مرحبا بالعالم ١٢٣ ۴۵۶");
        c.insertBlock();
        c.insertText("café e\u0301galite\u0301 𝐀𝐁𝐂 😀 emoji 𐐀𐐨 Ⅻ ½ x²");
        c.insertBlock();
        c.insertText(QString("nbsp") + QChar(0xA0) + "between" + QChar(0x200B) + "zero");
        c.insertHtml("<hr />");
        c.insertText("after rule\ttab");
    });
    notes << editor_html([](QTextCursor &c) {
        QTextBlockFormat rtl;
        rtl.setLayoutDirection(Qt::RightToLeft);
        rtl.setAlignment(Qt::AlignRight);
        c.setBlockFormat(rtl);
        c.insertText("עברית right to left");
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref("https://example.org/hidden");
        c.insertText(" link text", link);
        QTextCharFormat colour;
        colour.setForeground(Qt::red);
        colour.setFontPointSize(20);
        colour.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        c.insertText("super", colour);
        c.insertText("script");
    });
    // An empty note and one of only spaces.
    notes << editor_html([](QTextCursor &) {});
    notes << editor_html([](QTextCursor &c) { c.insertText("   \n  "); });
    return notes;
}

// Notes as the earlier program wrote them, and HTML that no editor writes.
const QList<QString> &written_notes() {
    static const QList<QString> notes{
        // Written by the earlier Qt 4 program.
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
        "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><head><meta name=\"qrichtext\" "
        "content=\"1\" /><style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style>"
        "</head><body style=\" font-family:'Sans'; font-size:10pt; font-weight:400; "
        "font-style:normal;\">\n<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; "
        "margin-right:0px; -qt-block-indent:0; text-indent:0px;\">Old <span style=\" "
        "font-weight:600;\">bold</span>text &amp; more</p>\n<p style=\"-qt-paragraph-type:empty; "
        "margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
        "-qt-block-indent:0; text-indent:0px;\"></p>\n<ul style=\"margin-top: 0px; "
        "margin-bottom: 0px; margin-left: 0px; margin-right: 0px; -qt-list-indent: 1;\"><li "
        "style=\" margin-top:12px;\">item one</li>\n<li>item two</li></ul>\n<table border=\"1\" "
        "style=\" margin-top:0px;\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>\n<td>\n<p>left</p>"
        "</td>\n<td>\n<p>right<img src=\"image1.png\" width=\"20\" />pic</p></td></tr></table>"
        "</body></html>",
        // Fragments without a page around them.
        "simple <b>bold</b>face <i>it</i>alic",
        "one<br>two<br/>three<p>para</p>four<div>div</div>five",
        // Entities.
        "a&amp;b &lt;tag&gt; &quot;q&quot; &nbsp;x&nbsp;y &#1071;&#x44F; &#x1F600;smile &#65;&#66;",
        "&eacute;t&eacute; &copy;2024 &unknown; & alone &amp lost &#xZZ; &#128;euro &apos;a&apos;",
        // Markup and attribute values never shown.
        "<html><head><title>titleword</title><style>p { color: red } .hiddenstyle {}</style>"
        "</head><body><p class=\"attrword\" title='attribute value'>shown<img "
        "src=\"file_name.png\" "
        "alt=\"altword\" />tail</p><p><a href=\"https://example.org/urlword\">anchor</a></p></body>"
        "</html>",
        "<p><!-- commentword --> visible <!-- second --></p>",
        "<script>scriptword</script>after script",
        // Malformed HTML.
        "<p>unclosed <b>bold <i>italic",
        "<p>stray</i> closing</b> tags</p>",
        "<b>crossed <i>tags</b> here</i>",
        "a < b and c > d",
        "<p>unterminated <!-- comment",
        "<table><tr>text in row<td>cell</td></tr>loose</table>",
        "<ul>loose<li>item</li></ul>",
        "<p>unknown <blink>tag</blink> <custom-tag attr=1>here</custom-tag></p>",
        "<p style=\"display:none\">hidden paragraph</p><span style='DISPLAY: block'>blk</span>",
        "<td>cell outside</td><li>item outside</li>",
        "<p attr=unquoted>value</p><p attr=\"unterminated>broken",
        "<html>before body<body>in body</body>after body</html>trailing",
        "text<html><body>late page</body></html>",
        "<img>no source<img src=x.png>with source",
        "<h1>Head</h1>line<h2>Sub</h2><pre>pre  formatted\ncode</pre><blockquote>quote</blockquote>"
        "<center>centre</center><dl><dt>term</dt><dd>definition</dd></dl>",
        "<P>UPPER <B>Case</B> TAGS</P><BR>next",
        "<p>tab&#9;char &#0; nul &#xD800; surrogate &#x10FFFF; top</p>",
        "<meta name=x><p>meta outside head</p>",
        "<p>text</p><p/>selfclosing<br/>ok",
    };
    return notes;
}

// Random HTML from the pieces notes are made of: tidy as an editor writes it, or with tags
// crossed, unknown entities and loose text.
QString random_html(QRandomGenerator &random, bool tidy) {
    static const QStringList words{"alpha", "Beta", "гамма", "δέλτα", "עולם", "e\u0301", "_x_",
                                   "42",    "ﬁ",    "ǅ",     "ß",     "İ",    "𝐀b",      "x²"};
    static const QStringList inlineTags{"b", "i", "u", "span", "a", "font", "sub", "sup", "s"};
    static const QStringList blockTags{"p", "div", "h3", "pre", "blockquote", "center"};
    static const QStringList separators{" ", "-", "'", "\"", ".", ",", "\n", "\t", "", ""};
    static const QStringList entities{"&amp;",    "&lt;",    "&gt;",    "&quot;",
                                      "&nbsp;",   "&#1071;", "&#x5D0;", "&#x1F600;",
                                      "&eacute;", "&foo;",   "&"};
    const int entityCount = tidy ? 8 : int(entities.size());
    // In tidy HTML a block holds only inline content, and text follows a block only in a new
    // block.
    bool afterBlock = false;
    int inlineOpen = 0;
    QString html;
    QStringList open;
    const int pieces = 5 + random.bounded(40);
    for (int i = 0; i < pieces; ++i) {
        const int pick = random.bounded(100);
        if (tidy && afterBlock && pick < 62) {
            html += "<p>";
            open << "p";
            afterBlock = false;
            --i;
            continue;
        }
        if (pick < 40) {
            html += words.at(random.bounded(words.size()));
        } else if (pick < 52) {
            html += separators.at(random.bounded(separators.size()));
        } else if (pick < 62) {
            const QString tag = inlineTags.at(random.bounded(inlineTags.size()));
            html += "<" + tag + (random.bounded(3) == 0 ? " style=\"color:#f00\"" : "") + ">";
            open << tag;
            ++inlineOpen;
        } else if (pick < 70) {
            if (tidy && inlineOpen > 0)
                continue;
            const QString tag = blockTags.at(random.bounded(blockTags.size()));
            html += "<" + tag + ">";
            open << tag;
            afterBlock = false;
        } else if (pick < 82) {
            if (!open.isEmpty()) {
                // Mostly the innermost, now and then another one.
                const int at =
                    !tidy && random.bounded(6) == 0 ? random.bounded(open.size()) : open.size() - 1;
                const QString tag = open.takeAt(at);
                html += "</" + tag + ">";
                if (inlineTags.contains(tag))
                    --inlineOpen;
                else
                    afterBlock = true;
            }
        } else if (pick < 88) {
            html += entities.at(random.bounded(entityCount));
        } else if (pick < 92) {
            html += random.bounded(2) == 0 ? "<br />" : "<img src=\"p.png\" />";
        } else if (pick < 95) {
            if (tidy && inlineOpen > 0)
                continue;
            afterBlock = true;
            html += "<table><tr><td>" + words.at(random.bounded(words.size())) + "</td><td>" +
                    words.at(random.bounded(words.size())) + "</td></tr></table>";
        } else if (pick < 97) {
            if (tidy && inlineOpen > 0)
                continue;
            afterBlock = true;
            html += "<ul><li>" + words.at(random.bounded(words.size())) + "</li></ul>";
        } else {
            html += "<!-- " + words.at(random.bounded(words.size())) + " -->";
        }
    }
    while (!open.isEmpty() && random.bounded(2) == 0)
        html += "</" + open.takeLast() + ">";
    if (random.bounded(3) == 0)
        html = "<html><head><style>p{}</style></head><body>" + html + "</body></html>";
    return html;
}

} // namespace

TEST(VisibleTextTest, NotesWrittenByTheEditorGiveTheDocumentsWordsInOnePass) {
    for (const QString &html : editor_notes()) {
        QString plain;
        EXPECT_TRUE(VisibleText::fast_plain_text(html, plain)) << qPrintable(html);
        EXPECT_EQ(fast_words(html).join('|'), document_words(html).join('|')) << qPrintable(html);
    }
}

TEST(VisibleTextTest, EarlierNotesEntitiesMarkupAndMalformedHtmlGiveTheDocumentsWords) {
    for (const QString &html : written_notes())
        EXPECT_EQ(fast_words(html).join('|'), document_words(html).join('|')) << qPrintable(html);

    // The earlier program's notes and the plain fragments are read in one pass too.
    QString plain;
    EXPECT_TRUE(VisibleText::fast_plain_text(written_notes().at(0), plain));
    EXPECT_TRUE(VisibleText::fast_plain_text(written_notes().at(1), plain));
    EXPECT_TRUE(VisibleText::fast_plain_text(written_notes().at(5), plain));
}

TEST(VisibleTextTest, MarkupAttributesHeadAndStyleAreNeverWords) {
    const QStringList words = fast_words(written_notes().at(5));
    EXPECT_EQ(words, QStringList({"shown", "tail", "anchor"}));
    // A picture separates the words around it.
    EXPECT_EQ(fast_words("word<img src=\"a.png\" />joined"), QStringList({"word", "joined"}));
    EXPECT_EQ(fast_words("al<b>pha</b>bet"), QStringList({"alphabet"}));
}

TEST(VisibleTextTest, RandomHtmlGivesTheDocumentsWords) {
    QRandomGenerator random(20261221);
    for (const bool tidy : {true, false}) {
        int fast = 0;
        for (int i = 0; i < 500; ++i) {
            const QString html = random_html(random, tidy);
            QString plain;
            fast += VisibleText::fast_plain_text(html, plain) ? 1 : 0;
            ASSERT_EQ(fast_words(html).join('|'), document_words(html).join('|'))
                << (tidy ? "tidy" : "untidy") << " sample " << i << ": " << qPrintable(html);
        }
        // Tidy samples must mostly take the fast way, or the comparison proves little.
        if (tidy) {
            EXPECT_GT(fast, 300);
        }
    }
}

// Shapes on which the one-pass reading once gave other words than the document, found by
// comparing the two on random input (tests/fuzz/fuzz_visibletext.cpp): each must now give the
// document's words, mostly by leaving the text to the document.
TEST(VisibleTextTest, ShapesThatOnceDisagreedGiveTheDocumentsWords) {
    const QString editorHead = "<html><head><meta name=\"qrichtext\" content=\"1\" /></head><body>";
    const QList<QString> shapes{
        // A tag name runs on up to white space, '>' or '/': "p-" is no paragraph.
        "w<p->s",
        // The white space after a document type or a comment goes, and the words around join.
        "a<!DOCTYPE x> b",
        editorHead + "a<!-- c --> b</body></html>",
        // Text inside the paragraph the editor writes for an empty line is dropped.
        "<p style=\"-qt-paragraph-type:empty;\">text</p>",
        "<p style=\"-QT-PARAGRAPH-TYPE:EMPTY;\"><b>bold</b></p>",
        "<p style=\"margin-top:0px; -qt-paragraph-type:empty;\">late</p>",
        // A head inside the head keeps what follows the first closing tag in it.
        "<head> <head> </head>hidden",
        // After a head with content, text outside a body is dropped.
        "<head><style>x</style></head>eight",
        // Line ends in the text: dropped in a page the editor wrote and, carriage returns, in a
        // line that keeps its spaces.
        editorHead + "m\nli</body></html>",
        editorHead + "<p>m\r\nli</p></body></html>",
        editorHead + "<span>al</span>\n<span>pha</span></body></html>",
        editorHead + "a\n&amp;b\nc&#65;</body></html>",
        "<pre>V\rV</pre>",
        // U+FEFF is a character like any other, not a byte order mark.
        "nf&#xFEFF;1 &#65279;x",
    };
    for (const QString &html : shapes)
        EXPECT_EQ(fast_words(html).join('|').toStdString(),
                  document_words(html).join('|').toStdString())
            << qPrintable(html);
}

TEST(VisibleTextTest, WordsAreRunsOfLettersDigitsMarksAndUnderscores) {
    EXPECT_EQ(VisibleText::text_decompose("e-mail my_file \"red car\" x.y;z:1?2!3"),
              QStringList({"e", "mail", "my_file", "red", "car", "x", "y", "z", "1", "2", "3"}));
    EXPECT_EQ(VisibleText::text_decompose("cafe\u0301 Ёлка ١٢"),
              QStringList({"cafe\u0301", "Ёлка", "١٢"}));
    EXPECT_TRUE(VisibleText::text_decompose(" .,;:-?! \"' ").isEmpty());
    EXPECT_EQ(QString::fromUtf8(VisibleText::words_of_plain_text(u"Straße, ΣΊΣΥΦΟΣ my_file")),
              QString::fromUtf8("straße\nσίσυφοσ\nmy_file"));
}

// A note's fields are matched on their UTF-8 as held: the words must be those of the string the
// field reads as, for text of every script and for bytes no encoder wrote.
TEST(VisibleTextTest, FieldsInUtf8GiveTheWordsOfTheirText) {
    const auto string_words = [](const QByteArray &utf8) {
        return VisibleText::words_of_plain_text(CompactRecord::text(utf8));
    };
    QList<QByteArray> cases{
        "",
        "Garden plan, 2025",
        QString("Straße ΣΊΣΥΦΟΣ Ǻngström İstanbul Ⱥ ȿ ﬁ").toUtf8(),
        QString("Москва — заметки; café naïve Zürich").toUtf8(),
        QString("cafe\u0301 ١٢ 𝐀𝐁 😀x 𐐀𐐨").toUtf8(),
        "\xEF\xBB\xBF"
        "bom first",
        QByteArray("nul\0inside", 10),
        // Cut, overlong, surrogate, out of range and stray continuation bytes.
        "cut \xC3",
        "over\xC0\xAFlong \xE0\x80\xAF",
        // Overlong forms of a letter spell no letter.
        "x\xE0\x81\x81y \xF0\x80\x81\x81z",
        "sur\xED\xA0\x80rogate",
        "big\xF4\x90\x80\x80 \xF8\x88\x80\x80\x80",
        "stray\x80\xBF word",
        "a\xC3z\xE2\x82 b",
    };
    QRandomGenerator random(20261221);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes(random.bounded(1, 24), Qt::Uninitialized);
        for (char &c : bytes) {
            const int kind = random.bounded(4);
            c = char(kind == 0   ? random.bounded(0x80, 0x100)
                     : kind == 1 ? random.bounded(0x80, 0xC0)
                                 : random.bounded(0x20, 0x7F));
        }
        cases << bytes;
    }
    QByteArray words;
    for (const QByteArray &utf8 : std::as_const(cases)) {
        VisibleText::words_of_utf8(utf8, words);
        EXPECT_EQ(words.toHex(' ').toStdString(), string_words(utf8).toHex(' ').toStdString())
            << utf8.toHex(' ').toStdString();
    }
}
