/*
 * Drives each lookup dictionary's list and entry screens through the shared list form, checking
 * captions, grid contents, footers and the message boxes each action raises against what the
 * database holds afterwards. Data-driven tests get one row per entry of Dictionaries::kinds()
 * through kindsData, and each test body fetches that row's DictionaryKind pointer. The static
 * helpers read the database directly, so screen results are compared with stored rows rather than
 * with the form's own model. Every test starts from a fresh database, and cleanup removes any
 * exporter a test installed.
 */
#include "grid/dbgrid.h"
#include "ground/columnfit.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "reference/dictionaries.h"
#include "reference/dictset.h"
#include "reference/dictstore.h"
#include "testenv.h"
#include "uitest.h"
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace UiTest;

// Lets QTest data columns carry const DictionaryKind pointers; without it QFETCH of the "kind"
// column would not compile.
Q_DECLARE_METATYPE(const DictionaryKind *)

// The nine lookup dictionaries driven through their screens, one data row per
// dictionary.
class TestDictionaries : public QObject {
    Q_OBJECT

    static QString value(const DictionaryKind &k, int n)
    {
        // Returns the name in row n of the table in id order, so n=0 is the first fixture row and
        // n=2 the third.
        return DM->scalar(QStringLiteral("select %1 from %2 order by id limit 1 offset %3")
                              .arg(k.nameColumn, k.table)
                              .arg(n))
            .toString();
    }
    static int count(const DictionaryKind &k, const QString &name)
    {
        // The name is bound as a parameter, so matching follows the database's own comparison;
        // addChecks relies on that comparison ignoring letter case.
        return DM->scalar(QStringLiteral("select count(*) from %1 where %2=?").arg(k.table, k.nameColumn), {name})
            .toInt();
    }
    static int total(const DictionaryKind &k)
    {
        return DM->scalar(QStringLiteral("select count(*) from %1").arg(k.table)).toInt();
    }
    // Three personnel records: two hold a, one (resigned) of them, one holds b.
    static void addRecords(const DictionaryKind &k, const QString &a, const QString &b)
    {
        // Kinds without a record column still get three rows, written into back1, so rename can
        // show that such values are left untouched.
        const QString col = k.recordColumn.isEmpty() ? QStringLiteral("back1") : k.recordColumn;
        const QString sql = QStringLiteral("insert into baseinfo (BID, Name, sflz, %1) values (?, ?, ?, ?)").arg(col);
        // Inserted as BID 001, 002, 003 so recordValues, ordered by BID, yields exactly {a, a, b};
        // the second row is the resigned one (sflz 1).
        DM->exec(sql, {"001", "张三", 0, a});
        DM->exec(sql, {"002", "李四", 1, a});
        DM->exec(sql, {"003", "王五", 0, b});
    }
    static QStringList recordValues(const DictionaryKind &k)
    {
        const QString col = k.recordColumn.isEmpty() ? QStringLiteral("back1") : k.recordColumn;
        QStringList out;
        // Ordered by BID to line up with the three rows addRecords writes.
        QSqlQuery q = DM->run(QStringLiteral("select %1 from baseinfo order by BID").arg(col));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    static void kindsData()
    {
        // Each row stores the address of an entry in kinds() and is named after its table; test
        // bodies dereference that pointer after QFETCH.
        QTest::addColumn<const DictionaryKind *>("kind");
        for (const DictionaryKind &k : Dictionaries::kinds())
            QTest::newRow(qPrintable(k.table)) << &k;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
    }
    // A fresh database per test, so value(k, 0) and total() always start from the same fixture
    // rows.
    void init() { QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError())); }
    // Exporters installed by tests capture locals by reference, so an empty exporter is set again
    // after every test to keep a lambda from outliving its frame.
    void cleanup() { SetDictionaryExporter({}); }
    void cleanupTestCase() { TestEnv::stop(); }

    void tableOfKinds()
    {
        QCOMPARE(Dictionaries::kinds().size(), 9);
        QCOMPARE(Dictionaries::kind("WorkType_Set")->recordColumn, QStringLiteral("WorkType"));
        // ligang_set has no record column, so its renames rewrite no personnel records.
        QCOMPARE(Dictionaries::kind("ligang_set")->recordColumn, QString());
        QVERIFY(!Dictionaries::kind("baseinfo"));
        // A table that is not a dictionary kind gives an empty list rather than its rows.
        QVERIFY(DictionaryValues("baseinfo").isEmpty());
        // Values in id order, a new one last.
        DM->exec("insert into worktype_set (worktype) values ('甲工')");
        const QStringList v = DictionaryValues("worktype_set");
        // 16 is the fixture's 15 work types plus the row just inserted.
        QCOMPARE(v.size(), 16);
        QCOMPARE(v.first(), value(*Dictionaries::kind("worktype_set"), 0));
        QCOMPARE(v.last(), QStringLiteral("甲工"));
    }

    void screensAndTexts_data() { kindsData(); }
    void screensAndTexts()
    {
        QFETCH(const DictionaryKind *, kind);
        // The form has no parent, so the unique_ptr alone owns and deletes it at the end of the
        // test.
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(*kind, nullptr));
        f->show();
        QCOMPARE(f->objectName(), kind->listClass);
        QCOMPARE(f->windowTitle(), kind->word + "设置");
        for (const char *b : {"TBtnAdd", "TBtnModify", "TBtnDelete", "TBtnExport", "TBtnClose"})
            QVERIFY2(f->findChild<QToolButton *>(b), b);
        QCOMPARE(f->findChild<QToolButton *>("TBtnExport")->text(), QStringLiteral("导出(&E)"));
        DBGridEh *g = f->findChild<DBGridEh *>("DBGridEh1");
        QVERIFY(g);
        QCOMPARE(g->gridModel()->headerData(0, Qt::Horizontal).toString(), kind->word + "名称");
        QCOMPARE(g->columnWidth(0), 250);
        QCOMPARE(g->toolTip(), QStringLiteral("双击修改，单击列表头进行排序"));
        QCOMPARE(g->gridModel()->rowCount(), total(*kind));
        // The footer of the name column carries the same count as the table, for example "共15条记录"
        // for fifteen rows.
        QCOMPARE(g->footerText(kind->nameColumn), QStringLiteral("共%1条记录").arg(total(*kind)));
        QCOMPARE(g->gridModel()->value(0, kind->nameColumn).toString(), value(*kind, 0));

        // The entry screen in add mode, then in rename mode on the second row.
        QString caption, label, input;
        // Handles the entry window opened by the next click, recording "objectName|title" and the
        // first label before closing it unsaved.
        TestEnv::whenModal([&](QWidget *w) {
            caption = w->objectName() + "|" + w->windowTitle();
            if (auto *l = w->findChild<QLabel *>())
                label = l->text();
            w->close();
        });
        click(f.get(), "TBtnAdd");
        QCOMPARE(caption, kind->entryClass + "|新增" + kind->word);
        QCOMPARE(label, kind->word + "：");
        g->selectRow(1);
        TestEnv::whenModal([&](QWidget *w) {
            caption = w->windowTitle();
            auto *e = w->findChild<QLineEdit *>(kind->inputName);
            input = e ? e->text() : "<none>";
            w->close();
        });
        // Rename mode is reached by double-clicking a row; the box must come prefilled with that
        // row's value, so row 1 of the grid has to match id order.
        emit g->dataRowDoubleClicked(1);
        QCOMPARE(caption, "修改" + kind->word);
        QCOMPARE(input, value(*kind, 1));
    }

    // One run of adds in one entry screen: every refusal, then a value stored trimmed.
    void addChecks_data() { kindsData(); }
    void addChecks()
    {
        QFETCH(const DictionaryKind *, kind);
        const QString w = kind->word;
        // The third fixture value, re-entered with padding below, must be caught as a duplicate
        // after trimming.
        const QString existing = value(*kind, 2);
        const int before = total(*kind);
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(*kind, nullptr));
        f->show();
        QStringList seen;
        QString boxAfter;
        // All five attempts run in one open entry window; a refusal keeps it open, and as the
        // expected list shows, so does a successful save.
        TestEnv::whenModal([&](QWidget *dlg) {
            auto *e = dlg->findChild<QLineEdit *>(kind->inputName);
            // Tried in order: blanks only, a quote, a padded existing name, a padded new name,
            // then the new name with its letter case changed.
            for (const QString &t : {QString("   "), QString("甲'乙"), " " + existing + " ", QString(" 新值Ab "),
                                     QString("新值aB")}) {
                // Messages are cleared before each attempt, so each entry of seen holds only the
                // boxes from that one save.
                UiHooks::reset();
                e->setText(t);
                click(dlg, "BtnSave");
                seen << TestEnv::messages().join(';');
            }
            boxAfter = e->text();
            dlg->close();
        });
        click(f.get(), "TBtnAdd");
        QCOMPARE(seen, (QStringList{msg("提示", "请填写" + w + "名称！"), msg("提示", w + "名称中不能出现引号！"),
                                    msg("提醒", "您添加的" + w + "名称〖" + existing + "〗已经存在，请核对！"),
                                    msg("提醒", "保存成功！"),
                                    // The database's comparison: letter case does not count.
                                    msg("提醒", "您添加的" + w + "名称〖新值aB〗已经存在，请核对！")}));
        // The box keeps the last refused text instead of being cleared.
        QCOMPARE(boxAfter, QStringLiteral("新值aB"));
        QCOMPARE(total(*kind), before + 1);
        // Only the padded " 新值Ab " was stored, trimmed to "新值Ab", and as the last value in id
        // order.
        QCOMPARE(DictionaryValues(kind->table).last(), QStringLiteral("新值Ab"));
        // Still one row for the existing name, so the padded copy was never inserted.
        QCOMPARE(count(*kind, existing), 1);
        DBGridEh *g = f->findChild<DBGridEh *>("DBGridEh1");
        QCOMPARE(g->gridModel()->rowCount(), before + 1);
        QCOMPARE(g->footerText(kind->nameColumn), QStringLiteral("共%1条记录").arg(before + 1));
    }

    // Names that differ only in a character outside the basic plane are two
    // names; a name longer than the column is refused by the box's caption, not cut.
    void extBNamesAndLongInput_data() { kindsData(); }
    void extBNamesAndLongInput()
    {
        QFETCH(const DictionaryKind *, kind);
        // The two names differ only in their first character, each outside the basic plane and so
        // stored as a surrogate pair in QString.
        const QString a = QStringLiteral("𠮷野家"), b = QStringLiteral("𡈽野家");
        const int max = DM->columnLength(kind->table, kind->nameColumn);
        QCOMPARE(max, 100);
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(*kind, nullptr));
        f->show();
        QStringList seen;
        int limit = 0;
        TestEnv::whenModal([&](QWidget *dlg) {
            auto *e = dlg->findChild<QLineEdit *>(kind->inputName);
            // The entry box's limit from ColumnFit must equal the 100-character column length read
            // from the database.
            limit = ColumnFit::limit(e);
            // The third text is 120 characters, 20 over the column.
            for (const QString &t : {a, b, QString(max + 20, u'长')}) {
                UiHooks::reset();
                e->setText(t);
                click(dlg, "BtnSave");
                seen << TestEnv::messages().join(';');
            }
            dlg->close();
        });
        click(f.get(), "TBtnAdd");
        QCOMPARE(limit, max);
        QCOMPARE(seen, (QStringList{msg("提醒", "保存成功！"), msg("提醒", "保存成功！"),
                                    msg("提示", kind->word + "超过了100个字，不能保存！")}));
        QCOMPARE(count(*kind, a), 1);
        QCOMPARE(count(*kind, b), 1);
        // No 100-character prefix was stored, so the long text was refused rather than cut to fit.
        QCOMPARE(count(*kind, QString(max, u'长')), 0);
    }

    // A typed value is shown as it was typed, never as markup.
    void markupShownAsText()
    {
        const DictionaryKind &k = *Dictionaries::kind("nation_set");
        // The value is stored directly, bypassing the screen, so the same text typed later is a
        // duplicate and raises a box.
        DictStore::add(k, QStringLiteral("<b>BOLD</b>tail"));
        // With hooks off a real QMessageBox opens, and the nested whenModal inspects and accepts
        // it.
        UiHooks::enable(false);
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(k, nullptr));
        f->show();
        TestEnv::whenModal([&](QWidget *dlg) {
            dlg->findChild<QLineEdit *>(k.inputName)->setText(QStringLiteral("<b>BOLD</b>tail"));
            TestEnv::whenModal([&](QWidget *box) {
                if (auto *m = qobject_cast<QMessageBox *>(box)) {
                    text = m->text();
                    format = m->textFormat();
                    m->accept();
                }
            });
            click(dlg, "BtnSave");
            dlg->close();
        });
        click(f.get(), "TBtnAdd");
        UiHooks::enable(true);
        QCOMPARE(text, QStringLiteral("您添加的民族类型名称〖<b>BOLD</b>tail〗已经存在，请核对！"));
        // The markup must reach the box literally and be shown as plain text.
        QCOMPARE(format, Qt::PlainText);
    }

    // Renames: refused duplicate, carried into the records, to itself.
    void rename_data() { kindsData(); }
    void rename()
    {
        QFETCH(const DictionaryKind *, kind);
        const QString w = kind->word;
        const QString a = value(*kind, 0), b = value(*kind, 1);
        addRecords(*kind, a, b);
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(*kind, nullptr));
        f->show();
        DBGridEh *g = f->findChild<DBGridEh *>("DBGridEh1");
        g->selectRow(0);
        // The callback captures text and closed by value; closed reports whether saving closed the
        // window, which happens only on success.
        auto renameTo = [&](const QString &text, bool *closed) {
            UiHooks::reset();
            TestEnv::whenModal([&, text, closed](QWidget *dlg) {
                dlg->findChild<QLineEdit *>(kind->inputName)->setText(text);
                click(dlg, "BtnSave");
                *closed = !dlg->isVisible();
                if (!*closed)
                    dlg->close();
            });
            click(f.get(), "TBtnModify");
        };
        bool closed = false;
        // Renaming the first row to the second row's value is refused and the window stays open.
        renameTo(b, &closed);
        QVERIFY(!closed);
        QCOMPARE(TestEnv::messages(), QStringList{msg("提醒", "所修改的" + w + "名称重复！")});
        // A refused rename leaves all three records unchanged.
        QCOMPARE(recordValues(*kind), (QStringList{a, a, b}));
        QCOMPARE(count(*kind, a), 1);

        // The padded name is stored trimmed and the window closes.
        renameTo(" 改名值 ", &closed);
        QVERIFY(closed);
        QCOMPARE(TestEnv::messages(), QStringList{msg("提醒", "修改成功！")});
        QCOMPARE(count(*kind, a), 0);
        QCOMPARE(value(*kind, 0), QStringLiteral("改名值"));
        QCOMPARE(g->gridModel()->value(0, kind->nameColumn).toString(), QStringLiteral("改名值"));
        // Active and resigned records follow; the reasons for leaving rewrite nothing.
        if (kind->recordColumn.isEmpty())
            QCOMPARE(recordValues(*kind), (QStringList{a, a, b}));
        else
            QCOMPARE(recordValues(*kind), (QStringList{"改名值", "改名值", b}));

        // Renaming to the unchanged current name is no duplicate and succeeds.
        renameTo("改名值", &closed);
        QVERIFY(closed);
        QCOMPARE(TestEnv::messages(), QStringList{msg("提醒", "修改成功！")});
        QCOMPARE(value(*kind, 0), QStringLiteral("改名值"));
    }

    // A letter-case change of a value is no duplicate of itself.
    void renameLetterCase()
    {
        const DictionaryKind &k = *Dictionaries::kind("specialty_set");
        DM->exec("insert into specialty_set (specialty) values ('CAD')");
        DM->exec("insert into baseinfo (BID, Name, Specialty) values ('001', '张三', 'CAD')");
        const int id = DM->scalar("select id from specialty_set where specialty='CAD'").toInt();
        // Changing only letter case is accepted as Done, and the personnel record takes the new
        // case.
        QCOMPARE(DictStore::rename(k, id, "CAD", "Cad"), DictStore::RenameResult::Done);
        QCOMPARE(DM->scalar("select Specialty from baseinfo").toString(), QStringLiteral("Cad"));
    }

    // A failure after the records were rewritten leaves everything as it was.
    void renameRolledBack()
    {
        const DictionaryKind &k = *Dictionaries::kind("worktype_set");
        const QString a = value(k, 0), b = value(k, 1);
        addRecords(k, a, b);
        // Any update of worktype_set now fails, so the rename fails on the dictionary row.
        DM->exec("create trigger tst_block before update on worktype_set for each row "
                 "signal sqlstate '45000' set message_text = 'blocked by test'");
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(k, nullptr));
        f->show();
        f->findChild<DBGridEh *>("DBGridEh1")->selectRow(0);
        bool open = false;
        QString box;
        TestEnv::whenModal([&](QWidget *dlg) {
            // Edtgz is the work-type entry box.
            dlg->findChild<QLineEdit *>("Edtgz")->setText("新工种");
            click(dlg, "BtnSave");
            open = dlg->isVisible();
            box = dlg->findChild<QLineEdit *>("Edtgz")->text();
            dlg->close();
        });
        click(f.get(), "TBtnModify");
        QVERIFY(open);
        QCOMPARE(box, QStringLiteral("新工种"));
        // One box, carrying the trigger's message text.
        QCOMPARE(UiHooks::shown().size(), 1);
        QVERIFY(UiHooks::shown().first().text.contains("blocked by test"));
        // The records were rewritten first and must have been rolled back to {a, a, b} along with
        // the dictionary row.
        QCOMPARE(recordValues(k), (QStringList{a, a, b}));
        QCOMPARE(value(k, 0), a);
        // The busy cursor is restored even though the rename failed.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void deleteLeavesRecords_data() { kindsData(); }
    void deleteLeavesRecords()
    {
        QFETCH(const DictionaryKind *, kind);
        const QString a = value(*kind, 0), b = value(*kind, 1);
        addRecords(*kind, a, b);
        const int before = total(*kind);
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(*kind, nullptr));
        f->show();
        DBGridEh *g = f->findChild<DBGridEh *>("DBGridEh1");
        g->selectRow(0);
        click(f.get(), "TBtnDelete");  // answered No
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "确实要删除" + kind->word + "〖" + a + "〗吗？")});
        QCOMPARE(total(*kind), before);
        // Only the next confirmation is answered Yes, so this second click deletes.
        UiHooks::answerNext(QMessageBox::Yes);
        click(f.get(), "TBtnDelete");
        QCOMPARE(total(*kind), before - 1);
        QCOMPARE(count(*kind, a), 0);
        QCOMPARE(g->gridModel()->rowCount(), before - 1);
        QCOMPARE(g->footerText(kind->nameColumn), QStringLiteral("共%1条记录").arg(before - 1));
        // Deleting a name leaves the personnel records that hold it untouched.
        QCOMPARE(recordValues(*kind), (QStringList{a, a, b}));
        QVERIFY(!DictionaryValues(kind->table).contains(a));
    }

    void emptyList_data() { kindsData(); }
    void emptyList()
    {
        QFETCH(const DictionaryKind *, kind);
        // With the table emptied, each of the three buttons should raise its own "nothing to act
        // on" box.
        DM->exec(QStringLiteral("delete from %1").arg(kind->table));
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(*kind, nullptr));
        f->show();
        bool exported = false;
        // The flag shows whether the exporter was reached despite the empty grid.
        SetDictionaryExporter([&](QWidget *, const QString &, const QStringList &, int) { exported = true; });
        click(f.get(), "TBtnModify");
        click(f.get(), "TBtnDelete");
        click(f.get(), "TBtnExport");
        const QString w = kind->word;
        QCOMPARE(TestEnv::messages(),
                 (QStringList{msg("提示", "表格内没有要修改的" + w + "数据！"), msg("提示", "表格内没有要删除的" + w + "数据！"),
                              msg("提示", "表格内没有要导出的" + w + "数据！")}));
        QVERIFY(!exported);
        QCOMPARE(f->findChild<DBGridEh *>("DBGridEh1")->footerText(kind->nameColumn), QStringLiteral("共0条记录"));
    }

    // Sorting by the title, and the export of the rows in the order shown.
    void sortAndExport()
    {
        const DictionaryKind &k = *Dictionaries::kind("marriage_set");
        DM->exec("delete from marriage_set");
        // Inserted as b, c, a, so id order differs from sorted order.
        for (const char *v : {"b", "c", "a"})
            DM->exec("insert into marriage_set (hyzk) values (?)", {QString::fromLatin1(v)});
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(k, nullptr));
        f->show();
        DBGridEh *g = f->findChild<DBGridEh *>("DBGridEh1");
        g->selectRow(1);
        // Clicking the first header sorts ascending, giving a, b, c on screen.
        emit g->horizontalHeader()->sectionClicked(0);
        QString title;
        QStringList values;
        int width = 0;
        SetDictionaryExporter([&](QWidget *, const QString &t, const QStringList &v, int px) {
            title = t;
            values = v;
            width = px;
        });
        click(f.get(), "TBtnExport");
        QCOMPARE(title, QStringLiteral("婚姻状况名称"));
        QCOMPARE(values, (QStringList{"a", "b", "c"}));
        // The exporter receives the title, the rows in shown order, and the name column's
        // 250-pixel width.
        QCOMPARE(width, 250);
        // The selected row index survives the sort.
        QCOMPARE(g->currentRow(), 1);
        QVERIFY(TestEnv::messages().isEmpty());
    }

    void rightsOfTheMenuCommand()
    {
        // The new operator has an empty password and no rights granted, so the menu command is
        // refused.
        DM->exec("insert into operator (username, userpass) values ('clerk', '')");
        CurrentOperator = QStringLiteral("clerk");
        RunDictionaryCommand("nation_set", nullptr);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|对不起，您没有这个权限！"});
    }
};

// Provides main(), creating the application the forms need and running the slots above.
QTEST_MAIN(TestDictionaries)
#include "tst_dictionaries.moc"
