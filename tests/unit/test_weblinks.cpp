// Web and mail links in the editor: typed or pasted addresses become links when a space or Enter
// follows them (one undo gives the plain address back), and the "Insert link" tool makes, edits
// and removes links.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <gtest/gtest.h>

#include "editor.h"
#include "editortestsupport.h"
#include "editortextarea.h"
#include "linkopener.h"
#include "modalscript.h"

namespace {

class WebLinksTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        make_editor(1, starter_editor_config());
        editor->show();
        editor->activateWindow();
        area = editor->findChild<EditorTextArea *>("textarea");
        area->setFocus();
    }

    // The href at a position of the text, "" when there is no link.
    QString href_at(int position) const {
        QTextCursor cursor(area->document());
        cursor.setPosition(position);
        return LinkOpener::href_at(cursor);
    }

    EditorTextArea *area = nullptr;
};

TEST_F(WebLinksTest, AnAddressBecomesALinkWhenASpaceOrEnterFollows) {
    const struct {
        QString typed;
        Qt::Key then; // the key after it; Qt::Key_unknown for none
        QString href; // "" when no link is made
        int at;       // a position inside the address
    } cases[] = {
        {"see https://example.org/a?b=c", Qt::Key_Space, "https://example.org/a?b=c", 6},
        {"see http://example.org.", Qt::Key_Return, "http://example.org", 6},
        {"(mailto:someone@example.org)", Qt::Key_Space, "mailto:someone@example.org", 3},
        {"file:///etc/passwd", Qt::Key_Space, "", 3},
        {"javascript:alert(1)", Qt::Key_Space, "", 3},
        {"http://", Qt::Key_Space, "", 3},
        {"https://example.org", Qt::Key_unknown, "", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        area->clear();
        QTest::keyClicks(area, c.typed);
        if (c.then != Qt::Key_unknown)
            QTest::keyClick(area, c.then);
        EXPECT_EQ(href_at(c.at), c.href);
    }
    // Enter starts a new paragraph as always.
    EXPECT_EQ(area->document()->blockCount(), 1);

    // Text typed after the link is plain.
    area->clear();
    QTest::keyClicks(area, "https://example.org next");
    EXPECT_EQ(href_at(21), "");
    EXPECT_EQ(area->toPlainText(), "https://example.org next");
}

TEST_F(WebLinksTest, OneUndoGivesThePlainAddressBackAndKeepsTheSpace) {
    QTest::keyClicks(area, "go https://example.org ");
    ASSERT_EQ(href_at(5), "https://example.org");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(href_at(5), "");
    EXPECT_EQ(area->toPlainText(), "go https://example.org ");
}

TEST_F(WebLinksTest, APastedAddressBecomesALinkWhenASpaceFollows) {
    QApplication::clipboard()->setText("https://example.org/pasted");
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(href_at(3), "");
    QTest::keyClick(area, Qt::Key_Space);
    EXPECT_EQ(href_at(3), "https://example.org/pasted");
}

TEST_F(WebLinksTest, TheToolMakesEditsAndRemovesALink) {
    QTest::keyClicks(area, "read this page");
    QTextCursor cursor(area->document());
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    area->setTextCursor(cursor);
    auto *tool = editor->findChild<QToolButton *>("editor_tb_link");
    ASSERT_NE(tool, nullptr);
    {
        ModalScript script;
        script.then([](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Insert link");
            EXPECT_EQ(dialog->findChild<QLineEdit *>("link_text")->text(), "this");
            QTest::keyClicks(dialog->findChild<QLineEdit *>("link_url"), "https://example.org");
            click_dialog_button(dialog, QDialogButtonBox::Ok);
        });
        tool->click();
    }
    EXPECT_EQ(href_at(6), "https://example.org");
    EXPECT_EQ(href_at(2), "");
    EXPECT_EQ(area->toPlainText(), "read this page");

    // On the link the dialog edits it: a new text and target.
    cursor.setPosition(7);
    area->setTextCursor(cursor);
    {
        ModalScript script;
        script.then([](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Edit link");
            auto *url = dialog->findChild<QLineEdit *>("link_url");
            EXPECT_EQ(url->text(), "https://example.org");
            url->setText("https://example.net");
            dialog->findChild<QLineEdit *>("link_text")->setText("that");
            click_dialog_button(dialog, QDialogButtonBox::Ok);
        });
        tool->click();
    }
    EXPECT_EQ(area->toPlainText(), "read that page");
    EXPECT_EQ(href_at(6), "https://example.net");

    cursor.setPosition(7);
    area->setTextCursor(cursor);
    {
        ModalScript script;
        script.then([](QWidget *dialog) {
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == "&Remove link")
                    button->click();
        });
        tool->click();
    }
    EXPECT_EQ(href_at(6), "");
    EXPECT_EQ(area->toPlainText(), "read that page");
    EXPECT_FALSE(editor->get_textarea().contains("<a "));
}

} // namespace
