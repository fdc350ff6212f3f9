/*
 * Checks what a screen does when another workstation changed the same row while the screen was
 * open. The test's own connection plays workstation B and runs the screens. A second connection,
 * cloned in init(), plays workstation A and changes the row between the moment B's screen loads
 * and the moment B saves. Each data-driven slot then queues B's answer through UiHooks, saves, and
 * compares four things: the question shown, the stored rows, the messages and what the boxes show
 * afterwards. The expected question is rebuilt from kAsk and line(), so it must match the screens'
 * wording exactly.
 */
#include "data/hcdata.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "mainwindow/mainwindow.h"
#include "records/baseedit.h"
#include "reference/bm_set_add.h"
#include "reference/dictset.h"
#include "reference/qitacanshu.h"
#include "subrecords/ldht.h"
#include "testenv.h"
#include "tools/txl.h"
#include "uitest.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QtTest>
#include <memory>

using namespace UiTest;

namespace {
// %1 receives the lines about the conflicting fields. Every case here has exactly one such line,
// built by line().
const QString kAsk = QStringLiteral("以下项目已被其他工作站修改：\n%1\n是：保留您的修改；否：采用已保存的内容");
QString line(const QString &caption, const QString &mine, const QString &stored)
{
    // A single arg() call with three strings fills %1 to %3 in one pass, so a typed value that
    // itself contains "%2" is not substituted again. For example, line("联系电话", "555", "222") gives
    // 联系电话：您输入“555”，已保存为“222”.
    return QStringLiteral("%1：您输入“%2”，已保存为“%3”").arg(caption, mine, stored);
}
using Answer = QMessageBox::StandardButton;
}

// Two workstations on one record: the test's own connection is workstation B
// (its screens), a second connection is workstation A changing the same row
// while B's screen is open. A save writes only what B changed; what both
// changed is asked about.
class TestConcurrentEdit : public QObject {
    Q_OBJECT

    QSqlDatabase m_other;

    // Workstation A: one statement on its own connection, committed at once.
    void other(const QString &sql, const QVariantList &binds = {})
    {
        // The query is bound to m_other, so A's statement runs in its own session and is visible
        // to B's later save. If QVERIFY2 fails here, it only returns from this helper; the failure
        // is still recorded for the running test.
        QSqlQuery q(m_other);
        QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
        // Values are bound by position, in the order of the '?' placeholders in sql.
        for (const QVariant &b : binds)
            q.addBindValue(b);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // The question asked (empty when none) and the messages after it.
    static QString asked()
    {
        // Searches the messages shown since the last UiHooks::reset() for the first one whose text
        // opens like kAsk, and returns it as title|text. That form is why callers compare against
        // "提示|" + kAsk.arg(...).
        for (const UiHooks::Shown &s : UiHooks::shown())
            if (s.text.startsWith(QStringLiteral("以下项目")))
                return s.title + QLatin1Char('|') + s.text;
        return {};
    }

private slots:
    // Runs once, before any test function.
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    void init()
    {
        // init() runs before every data row, so each row starts from an empty database with no
        // leftovers from earlier rows.
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        // This global is set before any screen is built and is reset on every row.
        CurrentOperator = QStringLiteral("管理员");
        // Copies the driver and connection settings of TDM's connection under the name "other",
        // which gives a second, independent session on the same database.
        m_other = QSqlDatabase::cloneDatabase(TDM::connectionName(), QStringLiteral("other"));
        QVERIFY2(m_other.open(), qPrintable(m_other.lastError().text()));
    }
    void cleanup()
    {
        // The order matters. Close the connection, drop the last handle, then remove it; removing
        // a connection while m_other still referred to it would leave it in use.
        m_other.close();
        m_other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // The record editing screen: B opens 1004, A changes it, B edits and saves.
    void recordEdit_data()
    {
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<QStringList>("typed");     // box=text typed by B
        QTest::addColumn<int>("answer");            // answer to the question, if asked
        QTest::addColumn<QString>("question");      // the lines of the question; empty: none asked
        QTest::addColumn<bool>("saved");
        // Each expected row has the form "BID|Department|WorkType|Phone1|Mobile", joined by '|' as
        // rows() returns it.
        QTest::addColumn<QString>("stored");        // BID|Department|WorkType|Phone1|Mobile afterwards
        QTest::addColumn<QString>("phoneShown");

        // A changes two columns that B never touches, so B's save should merge them without
        // asking.
        const QString transfer = "update baseinfo set Department='生产部', WorkType='技工' where BID='1004'";
        QTest::newRow("transfer, then B changes the phone")
            << transfer << QStringList{"PhoneEdt=555"} << int(Answer::NoButton) << "" << true
            << "1004|生产部|技工|555|139" << "555";
        QTest::newRow("different fields of one record")
            << "update baseinfo set Mobile='188' where BID='1004'" << QStringList{"PhoneEdt=555"}
            << int(Answer::NoButton) << "" << true << "1004|财务部|普工|555|188" << "555";
        const QString phone = "update baseinfo set Phone1='222' where BID='1004'";
        const QString both = line("联系电话", "555", "222");
        // Yes keeps B's phone 555 and B's mobile 137 over A's 222.
        QTest::newRow("same field, B keeps theirs")
            << phone << QStringList{"PhoneEdt=555", "MobileEdt=137"} << int(Answer::Yes) << both << true
            << "1004|财务部|普工|555|137" << "555";
        // No takes A's stored phone 222, yet B's mobile 137 is still written because only the
        // phone conflicted.
        QTest::newRow("same field, B takes the stored one")
            << phone << QStringList{"PhoneEdt=555", "MobileEdt=137"} << int(Answer::No) << both << true
            << "1004|财务部|普工|222|137" << "222";
        // Cancel saves nothing. The row keeps A's 222 and the original 139, while the screen still
        // shows B's 555.
        QTest::newRow("same field, B does not save")
            << phone << QStringList{"PhoneEdt=555", "MobileEdt=137"} << int(Answer::Cancel) << both << false
            << "1004|财务部|普工|222|139" << "555";
        // A and B both set 222, so there is no disagreement and no question.
        QTest::newRow("same change on both: nothing to ask")
            << phone << QStringList{"PhoneEdt=222"} << int(Answer::NoButton) << "" << true
            << "1004|财务部|普工|222|139" << "222";
        // A renumbers (its linked rows follow); B's save keeps A's number and rows.
        QTest::newRow("number changed elsewhere, B changes the phone")
            << "begin not atomic update baseinfo set BID='3004' where BID='1004'; "
               "update ldht set BID='3004' where BID='1004'; end"
            << QStringList{"PhoneEdt=555"} << int(Answer::NoButton) << "" << true << "3004|财务部|普工|555|139"
            << "555";
        // B renumbers after A's transfer: the rows move, the transfer stays.
        QTest::newRow("transfer, then B changes the number")
            << transfer << QStringList{"IDEdt=2004"} << int(Answer::NoButton) << "" << true
            << "2004|生产部|技工|111|139" << "111";
        QTest::newRow("both change the number, B keeps theirs")
            << "begin not atomic update baseinfo set BID='3004' where BID='1004'; "
               "update ldht set BID='3004' where BID='1004'; end"
            << QStringList{"IDEdt=2004"} << int(Answer::Yes) << line("编号", "2004", "3004") << true
            << "2004|财务部|普工|111|139" << "111";
    }
    void recordEdit()
    {
        QFETCH(QString, otherSql);
        QFETCH(QStringList, typed);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, saved);
        QFETCH(QString, stored);
        QFETCH(QString, phoneShown);
        DM->exec("insert into baseinfo (BID, Name, Department, WorkType, Phone1, Mobile) values "
                 "('1003','甲','财务部','普工','100','130'), ('1004','乙','财务部','普工','111','139')");
        DM->exec("insert into ldht (BID, StartDate, EndDate) values ('1004','2020-01-01','2023-01-01')");
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(1);
        TfrmBaseedit ed;
        QCOMPARE(ed.findChild<QLineEdit *>("IDEdt")->text(), QStringLiteral("1004"));
        // A's change comes after B's screen has read the record, so B's originals are now out of
        // date.
        other(otherSql);
        for (const QString &t : typed)
            ed.findChild<QLineEdit *>(t.section('=', 0, 0))->setText(t.section('=', 1));
        // Clearing the shown messages here means asked() and messages() only see what the save
        // produced.
        UiHooks::reset();
        if (answer != Answer::NoButton)
            UiHooks::answerNext(Answer(answer));
        // SaveBtnClick() returns whether the record was written; the data column saved gives the
        // expected result.
        QCOMPARE(ed.SaveBtnClick(), saved);
        QCOMPARE(asked(), question.isEmpty() ? QString() : "提示|" + kAsk.arg(question));
        // The success message must appear exactly when the save went through.
        QCOMPARE(TestEnv::messages().contains(msg("提示", "保存成功！")), saved);
        // The record is selected by Name because its BID may have changed in a renumbering case.
        QCOMPARE(rows("select BID, Department, WorkType, Phone1, Mobile from baseinfo where Name='乙'"),
                 QStringList{stored});
        QCOMPARE(ed.findChild<QLineEdit *>("PhoneEdt")->text(), phoneShown);
        // The linked rows stay with the number the record holds.
        QCOMPARE(count("select count(*) from ldht where BID=?", {stored.section('|', 0, 0)}), 1);
        // The other record is untouched.
        QCOMPARE(rows("select BID, Department, Phone1 from baseinfo where Name='甲'"), QStringList{"1003|财务部|100"});
    }

    // After a save the original is what was saved: a second save on the same
    // screen asks nothing about the clerk's own change.
    void secondSaveOnOneScreen()
    {
        // There is only one record, so it is grid row 0.
        DM->exec("insert into baseinfo (BID, Name, Department, Phone1) values ('1004','乙','财务部','111')");
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(0);
        TfrmBaseedit ed;
        ed.findChild<QLineEdit *>("PhoneEdt")->setText("555");
        UiHooks::reset();
        QVERIFY(ed.SaveBtnClick());
        // A changes Department after B's first save and before B's second one.
        other("update baseinfo set Department='生产部' where BID='1004'");
        ed.findChild<QLineEdit *>("PhoneEdt")->setText("556");
        UiHooks::reset();
        // Since the first save made 555 B's original, 556 is B's only change. A's Department
        // therefore survives without a question, giving 生产部|556.
        QVERIFY(ed.SaveBtnClick());
        QCOMPARE(asked(), QString());
        QCOMPARE(rows("select Department, Phone1 from baseinfo"), QStringList{"生产部|556"});
    }

    // Entry screens in edit mode of the shared list arrangement: a labour
    // contract and an address-book contact.
    void entryEdit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("stored");
        // Names the box to inspect after saving, with the text it must show, as "box=text".
        QTest::addColumn<QString>("shownBox");  // box=text afterwards

        QTest::newRow("contract: different fields")
            << "ldht" << "update ldht set EndDate='2024-12-31'" << QStringList{"CizhiEdt=乙"} << int(Answer::NoButton)
            << "" << "2024-12-31|乙" << "CizhiEdt=乙";
        QTest::newRow("contract: same field, keep theirs")
            << "ldht" << "update ldht set Cizhi='甲方'" << QStringList{"CizhiEdt=乙方", "EndDateEdt=2025-01-31"}
            << int(Answer::Yes) << line("辞职说明", "乙方", "甲方") << "2025-01-31|乙方" << "CizhiEdt=乙方";
        QTest::newRow("contract: same field, take stored")
            << "ldht" << "update ldht set Cizhi='甲方'" << QStringList{"CizhiEdt=乙方", "EndDateEdt=2025-01-31"}
            << int(Answer::No) << line("辞职说明", "乙方", "甲方") << "2025-01-31|甲方" << "CizhiEdt=甲方";
        // Both sides change EndDate and B answers No. A's date 2024-12-31 is kept and Cizhi stays
        // at its seeded '旧'.
        QTest::newRow("contract: both change a date")
            << "ldht" << "update ldht set EndDate='2024-12-31'" << QStringList{"EndDateEdt=2025-01-31"}
            << int(Answer::No) << line("劳动合同终止时间", "2025-01-31", "2024-12-31") << "2024-12-31|旧"
            << "EndDateEdt=2024-12-31";
        QTest::newRow("address book: different fields")
            << "txl" << "update address set MobilePhone='188'" << QStringList{"BussPhoneEdt=555"}
            << int(Answer::NoButton) << "" << "555|188" << "BussPhoneEdt=555";
        QTest::newRow("address book: same field, take stored")
            << "txl" << "update address set OfficePhone='222'" << QStringList{"BussPhoneEdt=555"} << int(Answer::No)
            << line("办公电话", "555", "222") << "222|139" << "BussPhoneEdt=222";
    }
    void entryEdit()
    {
        QFETCH(QString, kind);
        QFETCH(QString, otherSql);
        QFETCH(QStringList, typed);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, stored);
        QFETCH(QString, shownBox);
        DM->exec("insert into baseinfo (BID, Name) values ('001', '张三')");
        DM->exec("insert into ldht (BID, StartDate, EndDate, Cizhi) values ('001','2020-01-01','2023-01-01','旧')");
        DM->exec("insert into address (Name, OfficePhone, MobilePhone) values ('张三', '111', '139')");
        // list is declared before e so that e, which was given list.get(), is destroyed first.
        std::unique_ptr<TSubListForm> list;
        if (kind == "ldht")
            list = std::make_unique<Tfrmldht>();
        else
            list = std::make_unique<TfrmTXL>();
        list->show();
        list->grid()->selectRow(0);
        std::unique_ptr<TSubEntryForm> e;
        if (kind == "ldht")
            e = std::make_unique<Tfrmldht_add>(list.get(), false);
        else
            e = std::make_unique<Tfrmtxl_add>(list.get(), false);
        e->show();
        other(otherSql);
        for (const QString &t : typed) {
            // Each box is typed into and then left, so its leave handling runs before saving.
            // Object names are ASCII, so toLatin1() keeps them intact.
            type(e.get(), t.section('=', 0, 0).toLatin1().constData(), t.section('=', 1));
            leave(e.get(), t.section('=', 0, 0).toLatin1().constData());
        }
        UiHooks::reset();
        if (answer != Answer::NoButton)
            UiHooks::answerNext(Answer(answer));
        // The two entry screens name their save button differently.
        click(e.get(), kind == "ldht" ? "SureBtn" : "BtnSave");
        QCOMPARE(asked(), question.isEmpty() ? QString() : "提示|" + kAsk.arg(question));
        // The last message must be the success one; a question shown earlier does not change that.
        QCOMPARE(TestEnv::messages().last(),
                 kind == "ldht" ? msg("提示", "该人员的劳动合同信息修改成功！") : msg("提醒", "修改成功！"));
        QCOMPARE(rows(kind == "ldht" ? "select EndDate, Cizhi from ldht" : "select OfficePhone, MobilePhone from address"),
                 QStringList{stored});
        QCOMPARE(text(e.get(), shownBox.section('=', 0, 0).toLatin1().constData()), shownBox.section('=', 1));
    }

    // A dictionary renamed on both workstations: the records follow the name
    // stored now.
    void dictionaryRename_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("records");
        QTest::newRow("keep theirs") << int(Answer::Yes) << "力工" << "力工|力工";
        QTest::newRow("take stored") << int(Answer::No) << "技术工" << "技术工|技术工";
        QTest::newRow("do not save") << int(Answer::Cancel) << "技术工" << "技术工|技术工";
    }
    void dictionaryRename()
    {
        QFETCH(int, answer);
        QFETCH(QString, name);
        QFETCH(QString, records);
        DM->exec("insert into baseinfo (BID, Name, WorkType) values ('001','甲','普工'), ('002','乙','普工')");
        std::unique_ptr<TDictListForm> f(Dictionaries::createList(*Dictionaries::kind("worktype_set"), nullptr));
        f->show();
        // Finds the grid row holding '普工' instead of assuming its position. It yields -1 when the
        // value is missing, which the QVERIFY below rejects.
        const int row = [&] {
            for (int r = 0; r < f->grid()->gridModel()->rowCount(); ++r)
                if (f->grid()->gridModel()->value(r, "worktype").toString() == "普工")
                    return r;
            return -1;
        }();
        QVERIFY(row >= 0);
        f->grid()->selectRow(row);
        std::unique_ptr<TDictEntryForm> e(Dictionaries::createEntry(*Dictionaries::kind("worktype_set"), f.get(), row, f.get()));
        // A renames the value and its records.
        other("update worktype_set set worktype='技术工' where worktype='普工'");
        other("update baseinfo set WorkType='技术工' where WorkType='普工'");
        e->input()->setText("力工");
        UiHooks::reset();
        UiHooks::answerNext(Answer(answer));
        click(e.get(), "BtnSave");
        // Every answer, including Cancel, follows the same question.
        QCOMPARE(asked(), "提示|" + kAsk.arg(line("工种类型", "力工", "技术工")));
        // Exactly one dictionary row holds the expected name and none keeps '普工'. With Cancel that
        // expected name is A's '技术工'.
        QCOMPARE(DM->scalar("select count(*) from worktype_set where worktype=?", {name}).toInt(), 1);
        QCOMPARE(DM->scalar("select count(*) from worktype_set where worktype='普工'").toInt(), 0);
        QCOMPARE(rows("select WorkType from baseinfo order by BID").join('|'), records);
        // The list grid is checked only when the save went ahead.
        if (answer != Answer::Cancel)
            QCOMPARE(f->grid()->gridModel()->value(row, "worktype").toString(), name);
        // Only No replaces B's input with the stored name.
        QCOMPARE(e->input()->text(), answer == Answer::No ? QStringLiteral("技术工") : QStringLiteral("力工"));
    }

    // A department renamed: the name as a dictionary value, its path from the
    // parent's name as stored now.
    void departmentRename_data()
    {
        QTest::addColumn<QStringList>("otherSql");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("stored");  // id|department|department_bak of the child
        // A renames parent 1 and rewrites the child's path prefix. B renames only the child, so
        // nothing is asked, and the child's path is built from the parent's current name: 制造部/二车间.
        QTest::newRow("parent renamed elsewhere, B renames the child")
            << QStringList{"update department_set set department='制造部', department_bak='部门列表/制造部' where id=1",
                           "update department_set set department_bak=concat('制造部/', department) where pid=1"}
            << int(Answer::NoButton) << "" << "2|二车间|制造部/二车间";
        // Both sides rename the child. With No, A's name and path 生产部/三车间 stay.
        QTest::newRow("both rename the child, take stored")
            << QStringList{"update department_set set department='三车间', department_bak='生产部/三车间' where id=2"}
            << int(Answer::No) << line("部门类型名称", "二车间", "三车间") << "2|三车间|生产部/三车间";
    }
    void departmentRename()
    {
        QFETCH(QStringList, otherSql);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, stored);
        DM->exec("insert into department_set (id, department, pid, department_bak, haschild) values "
                 "(1,'生产部',0,'部门列表/生产部',1), (2,'一车间',1,'生产部/一车间',0)");
        // The Input describes the child row as B's screen last saw it: id 2 under parent 1, old
        // name 一车间, parent named 生产部.
        Tfrmbm_set_add::Input in;
        in.mode = Tfrmbm_set_add::Mode::Rename;
        in.parentName = "生产部";
        in.level = 2;
        in.id = 2;
        in.parentId = 1;
        in.oldName = "一车间";
        Tfrmbm_set_add f(in);
        for (const QString &sql : otherSql)
            other(sql);
        f.input()->setText("二车间");
        UiHooks::reset();
        if (answer != Answer::NoButton)
            UiHooks::answerNext(Answer(answer));
        click(&f, "BtnSave");
        QCOMPARE(asked(), question.isEmpty() ? QString() : "提示|" + kAsk.arg(question));
        QCOMPARE(rows("select id, department, department_bak from department_set where id=2"), QStringList{stored});
        // The name the screen reports as saved must equal the department column actually stored.
        QCOMPARE(f.savedName(), stored.section('|', 1, 1));
    }

    // The shared settings row: B's other-parameters screen and A changing the
    // same row.
    void sharedSettings_data()
    {
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        // Each expected row has the form "alerhetong|alerzhen|ishetong|fr"; ishetong is 0 once B
        // unchecks Check2Box.
        QTest::addColumn<QString>("stored");  // alerhetong|alerzhen|ishetong|fr
        // A sets alerzhen and fr while B sets alerhetong to 20 and ishetong to 0, so all four
        // values merge: 20|45|0|甲.
        QTest::newRow("different columns")
            << "update baseset set alerzhen=45, fr='甲'" << int(Answer::NoButton) << "" << "20|45|0|甲";
        // With No, A's 60 wins for alerhetong, but B's ishetong 0 is still saved and fr stays
        // empty.
        QTest::newRow("same column, take stored")
            << "update baseset set alerhetong=60" << int(Answer::No)
            << line("劳动合同到期提前天数", "20", "60") << "60|30|0|";
    }
    void sharedSettings()
    {
        QFETCH(QString, otherSql);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, stored);
        // This update sets every row, and the single-row compare below shows the fresh database
        // holds exactly one settings row.
        DM->exec("update baseset set alerhetong=30, alerzhen=30, ishetong=1, fr=''");
        Tfrmqitacanshu f;
        // FormShow() loads the values before A's change, which makes them B's originals.
        f.FormShow();
        other(otherSql);
        f.ht_alertEdt->setValue(20);
        f.Check2Box->setChecked(false);
        UiHooks::reset();
        if (answer != Answer::NoButton)
            UiHooks::answerNext(Answer(answer));
        f.Save2BtnClick();
        QCOMPARE(asked(), question.isEmpty() ? QString() : "提示|" + kAsk.arg(question));
        QCOMPARE(TestEnv::messages().last(), msg("提示", "各参数保存成功！"));
        QCOMPARE(rows("select alerhetong, alerzhen, ishetong, fr from baseset"), QStringList{stored});
    }
};

// Generates main(), which creates the application object and runs every private slot of
// TestConcurrentEdit.
QTEST_MAIN(TestConcurrentEdit)
#include "tst_concurrent_edit.moc"
