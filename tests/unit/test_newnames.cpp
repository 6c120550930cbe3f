/*
 * Checks the names given to ids and note directories: which strings have the new form, that drawn
 * names have it and differ, and that derived names follow from their seed. The last test plays two
 * machines one after the other in a single process. It records the counters of the work directory,
 * adds branches and notes through a window, saves and reads the names back from disk. Then it puts
 * the old counters back, switches to fresh starter data and does the same work again. The counters
 * must be recorded before the first round, or the second would not begin as a copy.
 */
#include <QDir>
#include <QInputDialog>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

#include "appconfig.h"
#include "globalparameters.h"
#include "knowtreefile.h"
#include "mainwindowtestsupport.h"
#include "modalscript.h"
#include "newnames.h"
#include "recordtabledata.h"

namespace {

// One string and whether it counts as a name of the new form.
struct FormCase {
    const char *name;
    bool newForm;
};

class NewNameForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(NewNameForms, AreTold) {
    EXPECT_EQ(NewNames::is_new_form(GetParam().name), GetParam().newForm) << GetParam().name;
}

// The accepted names run from 1000000000000000000 to 9223372036854775807, the largest signed
// 64-bit number; one more is refused. A leading zero fails even with 19 digits, and so does a
// single letter among them.
INSTANTIATE_TEST_SUITE_P(Table, NewNameForms,
                         ::testing::Values(FormCase{"1000000000000000000", true},
                                           FormCase{"9223372036854775807", true},
                                           FormCase{"4711000000000000815", true},
                                           // The older forms: ids and ten-digit directories.
                                           FormCase{"3537", false}, FormCase{"0000003119", false},
                                           FormCase{"0999999999999999999", false},
                                           FormCase{"9223372036854775808", false},
                                           FormCase{"99999999999999999999", false},
                                           FormCase{"12345678901234567x9", false},
                                           FormCase{"", false}));

TEST(NewNames, DrawnNamesHaveTheNewFormAndDiffer) {
    QSet<QString> names;
    for (int i = 0; i < 1000; ++i) {
        // Odd turns draw an id and even ones a directory, 500 of each. They share one set, so an
        // id equal to a directory name would count as a repeat too.
        const QString name = i % 2 ? NewNames::take_id() : NewNames::take_note_directory("/none");
        ASSERT_TRUE(NewNames::is_new_form(name)) << qPrintable(name);
        names << name;
    }
    EXPECT_EQ(names.size(), 1000);
}

TEST(NewNames, ExtremeDrawsStayInTheForm) {
    // The smallest draw, the largest, and the one with just the top bit set. There is one for each
    // take_id() below; a further draw would find the list empty.
    QList<quint64> draws{0, ~quint64(0), quint64(1) << 63};
    NewNames::set_source([&draws] { return draws.takeFirst(); });
    EXPECT_EQ(NewNames::take_id(), "1000000000000000000");
    EXPECT_TRUE(NewNames::is_new_form(NewNames::take_id()));
    EXPECT_TRUE(NewNames::is_new_form(NewNames::take_id()));
    // The source refers to the local list, so it must be taken out before the list goes out of
    // scope.
    NewNames::set_source({});
}

TEST(NewNames, DerivedNamesAreTheSameForTheSameSeedOnly) {
    const QString a =
        NewNames::derived("0000001001/text.sync-conflict-20261221-154210-ABCDEF7.html");
    EXPECT_TRUE(NewNames::is_new_form(a));
    EXPECT_EQ(a, NewNames::derived("0000001001/text.sync-conflict-20261221-154210-ABCDEF7.html"));
    // The seeds differ in one digit, 154210 against 154211, and that must be enough for another
    // name.
    EXPECT_NE(a, NewNames::derived("0000001001/text.sync-conflict-20261221-154211-ABCDEF7.html"));
    // The same on every machine, whatever its byte order.
    EXPECT_EQ(NewNames::derived("folvara"), NewNames::derived(QByteArray("folvara")));
    EXPECT_EQ(NewNames::derived(""), "9183457195969485844");
}

// Two machines sharing one base whose work directories began as one copy: the same conf.ini,
// the same counters.
class TwoMachinesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Writes pending settings to the file first, because the counters are read through a
        // second QSettings object on the same file.
        folvaraconfig.sync();
        const QSettings conf(confFile(), QSettings::IniFormat);
        copiedCounters = {conf.value("lastidnum").toString(), conf.value("lastnotenum").toString()};
    }

    QString confFile() const { return globalParameters.getWorkDirectory() + "/conf.ini"; }

    // What the copy of the work directory holds on the other machine.
    void become_the_copy(const QString &dataDirectory) {
        {
            // The inner block matters: the QSettings destructor writes the values out, so the
            // sync() after it finds the old counters in the file.
            QSettings conf(confFile(), QSettings::IniFormat);
            conf.setValue("lastidnum", copiedCounters.at(0));
            conf.setValue("lastnotenum", copiedCounters.at(1));
        }
        // Read again from the file.
        folvaraconfig.sync();
        QDir().mkpath(dataDirectory);
        copy_starter_data(dataDirectory);
        ASSERT_TRUE(folvaraconfig.set_folvadir(dataDirectory));
    }

    // Adds branches and notes with the program's own commands; the ids and directories of the
    // base on disk afterwards.
    QSet<QString> work_apart() {
        open_window();
        for (const char *name : {"Trip", "Recipes"}) {
            // Set again for each branch, so both become children of 1821 wherever the cursor went
            // after the first.
            tree()->set_cursor_to_index(branchIndex("1821"));
            ModalScript script;
            script.then([name](QWidget *window) {
                auto *dialog = qobject_cast<QInputDialog *>(window);
                ASSERT_NE(dialog, nullptr);
                dialog->setTextValue(name);
                dialog->accept();
            });
            // The dialog for the name opens within this call, so its answer has to be scripted
            // before.
            QMetaObject::invokeMethod(tree(), "ins_subbranch");
        }
        RecordTableData *table = model()->get_item_by_id("1822")->recordtable_gettabledata();
        for (int i = 0; i < 5; ++i)
            EXPECT_GE(table->insert_new_record(0, 0, "note", "", "", "", "<p>x</p>", "", {}), 0);
        tree()->save_knowtree();
        close_window();

        QSet<QString> names;
        // Lists keep repeated names, while the set folds them into one; the comparison of sizes
        // below relies on that.
        QStringList ids;
        QStringList dirs;
        const std::unique_ptr<KnowTreeModel> saved =
            load_knowtree_file(folvaraconfig.get_folvadir());
        EXPECT_NE(saved, nullptr);
        collect(saved->root_item(), ids, dirs);
        for (const QString &id : ids)
            names << "id " + id;
        for (const QString &dir : dirs) {
            names << "dir " + dir;
            EXPECT_TRUE(QFileInfo(folvaraconfig.get_folvadir() + "/base/" + dir).isDir());
        }
        // Three ids with one repeated and two directories give a set of four, and 4 - 2 is not 3.
        // A repeated directory shrinks the set as well and fails here too.
        EXPECT_EQ(ids.size(), names.size() - dirs.size()) << "ids repeat within one base";
        return names;
    }

    // Puts the ids of branches and notes into one list, since they must not repeat among each
    // other either. Static, so that the lambda below can call it without an object.
    static void collect(const TreeItem *item, QStringList &ids, QStringList &dirs) {
        ids << item->get_id();
        const RecordTableData *table = item->recordtable_gettabledata();
        for (int i = 0; i < table->size(); ++i) {
            ids << table->get_field("id", i);
            dirs << table->get_field("dir", i);
        }
        for (int i = 0; i < item->childCount(); ++i)
            collect(item->child(i), ids, dirs);
    }

    QStringList copiedCounters;
};

TEST_F(TwoMachinesTest, CopiesOfOneWorkDirectoryNeverHandOutTheSameIdOrDirectory) {
    // Read before any work is done. Both machines start from this data, so its names would
    // otherwise count as shared.
    const QSet<QString> starter = [] {
        QStringList ids, dirs;
        const std::unique_ptr<KnowTreeModel> base =
            load_knowtree_file(folvaraconfig.get_folvadir());
        collect(base->root_item(), ids, dirs);
        QSet<QString> names;
        for (const QString &id : ids)
            names << "id " + id;
        for (const QString &dir : dirs)
            names << "dir " + dir;
        return names;
    }();

    const QSet<QString> laptop = work_apart() - starter;
    become_the_copy(tempDir->path() + "/desktop-data");
    const QSet<QString> desktop = work_apart() - starter;

    // Two branches and five notes with a directory each, on both machines.
    EXPECT_EQ(laptop.size(), 2 + 5 * 2);
    EXPECT_EQ(desktop.size(), 2 + 5 * 2);
    // intersect() changes the set it is called on, so it works on a copy and laptop stays as it
    // is.
    const QSet<QString> shared = QSet<QString>(laptop).intersect(desktop);
    EXPECT_TRUE(shared.isEmpty()) << qPrintable(
        QStringList(shared.begin(), shared.end()).join(", "));
}

} // namespace
