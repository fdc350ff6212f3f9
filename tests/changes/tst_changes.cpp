/*
 * Drives the personnel change screens against a fresh database for every test: transfer
 * (Tfrmdiaodong and its list), resignation (Tfrmlizhi), the archive of resigned employees,
 * reinstatement (Tfrmfuzhi and ChangeStore::reinstate), and deletion from each change list. init
 * rebuilds the database, pins Clock's today so that saved change dates match the expected rows,
 * adds active employees 001 and 002, and opens m_other, a second connection that changes rows
 * while a screen is open. Messages shown are read back with TestEnv::messages and answers to
 * questions are queued with UiHooks::answerNext. rows() returns each result row as a "|"-joined
 * string. Some tests add triggers that signal SQLSTATE '45000' to force a failure partway through,
 * then drop them.
 */
#include "grid/dbgrid.h"
#include "data/clock.h"
#include "ground/msgbox.h"
#include "changes/changestore.h"
#include "changes/diaodong.h"
#include "changes/fuzhi.h"
#include "changes/lizhi.h"
#include "changes/lizhi_history.h"
#include "data/hcdata.h"
#include "mainwindow/mainwindow.h"
#include "testenv.h"
#include "uitest.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

using namespace UiTest;

namespace {
using Answer = QMessageBox::StandardButton;
// Builds the expected title and text of the question asked when a box was changed both on screen
// and in the database; Yes keeps the typed value, No takes the stored one.
QString conflictQuestion(const QString &caption, const QString &mine, const QString &stored)
{
    return QStringLiteral("提示|以下项目已被其他工作站修改：\n%1：您输入“%2”，已保存为“%3”\n是：保留您的修改；否：采用已保存的内容")
        .arg(caption, mine, stored);
}
}

// Transfers, resignation, the archive and reinstatement, as an operator works.
class TestChanges : public QObject {
    Q_OBJECT

    // A second workstation: its own connection, each statement committed at once.
    QSqlDatabase m_other;
    // A failing statement fails the test with the server's error text. Because m_other opens no
    // transaction, each change is visible to the screen's connection before that screen saves.
    void other(const QString &sql)
    {
        QSqlQuery q(m_other);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }

    // sflz 1 marks a resigned employee; the fixed work type, post and title become the "before"
    // values in the histories.
    static void person(const char *bid, const char *name, int sflz = 0, const char *dept = "生产部")
    {
        DM->exec("insert into baseinfo (BID, Name, sflz, Department, WorkType, Business, Technical) values (?,?,?,?,?,?,?)",
                 {bid, name, sflz, dept, "车工", "班长", "技师"});
    }
    static void failUpdatesOfBaseinfo()
    {
        // Refuses every update of baseinfo; the callers drop it by name, no_update, before they
        // change baseinfo again.
        DM->exec("create trigger no_update before update on baseinfo for each row "
                 "signal sqlstate '45000' set message_text='update refused'");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
        TestEnv::scriptLogin();
    }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        DM->exec("update baseset set IsBirth=0, ishetong=0, iszhen=0, isjia=0");
        // The expected Operator and LZ_Reg columns carry this name.
        CurrentOperator = QStringLiteral("管理员");
        Clock::setToday(QDate(2025, 6, 10));
        person("001", "张三");
        person("002", "李四");
        // cloneDatabase copies the connection settings under the name "other"; opening it gives a
        // separate session, as a second workstation would have.
        m_other = QSqlDatabase::cloneDatabase(TDM::connectionName(), QStringLiteral("other"));
        QVERIFY2(m_other.open(), qPrintable(m_other.lastError().text()));
    }
    void cleanup()
    {
        Clock::setToday({});
        // The connection is closed and m_other cleared before removeDatabase, because Qt warns
        // when a connection is removed while a QSqlDatabase still refers to it.
        m_other.close();
        m_other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void transferAndItsList()
    {
        {
            Tfrmdiaodong f("001");
            QVERIFY(f.found());
            // The screen is prefilled from the stored record and from the current operator.
            QCOMPARE(f.Dept1Edt->text(), QStringLiteral("生产部"));
            QCOMPARE(f.WorkTypeCmb->currentText(), QStringLiteral("车工"));
            QCOMPARE(f.OperatorEdt->text(), QStringLiteral("管理员"));
            // The padded and emptied values show how they are saved: baseinfo gets the trimmed
            // department, an empty work type and the trimmed post, while the history's NewDeaPart
            // keeps the spaces exactly as typed.
            f.DeptEdt->setText(" 销售部/一科 ");
            f.WorkTypeCmb->setEditText("");
            f.ZhiWuCmb->setEditText(" 科长 ");
            // The quotes in the remark must reach Memo unchanged.
            f.RemarkEdt->setText("工作需要'调整'");
            f.SureBtn->click();
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "保存成功！")});
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
        QCOMPARE(rows("select Department, WorkType, Business, Technical from baseinfo where BID='001'"),
                 QStringList{"销售部/一科||科长|技师"});
        QCOMPARE(rows("select BID, ChangDate, Operator, OldDeaPart, NewDeaPart, OldWorkType, NewWorkType, OldBuss, NewBuss, "
                      "OldTech, NewTech, Memo from personchang"),
                 QStringList{"001|2025-06-10|管理员|生产部| 销售部/一科 |车工||班长|科长|技师|技师|工作需要'调整'"});

        // Nothing in the after group.
        {
            UiHooks::reset();
            Tfrmdiaodong f("002");
            f.DeptEdt->clear();
            for (QComboBox *c : {f.WorkTypeCmb, f.ZhiWuCmb, f.ZhiChengCmb})
                c->setEditText("");
            // With all four "after" boxes empty, nothing is saved and the clerk is asked to fill
            // them in.
            f.SureBtn->click();
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请输入调动后的信息！")});
        }
        // A failure inside the transaction leaves both tables as they were.
        failUpdatesOfBaseinfo();
        {
            UiHooks::reset();
            Tfrmdiaodong f("002");
            f.DeptEdt->setText("质检部");
            f.SureBtn->click();
            QCOMPARE(TestEnv::messages().size(), 1);
            // The message carries the server's error text from the trigger.
            QVERIFY2(TestEnv::messages().first().contains("update refused"), qPrintable(TestEnv::messages().first()));
            QVERIFY(f.isVisible() || f.result() != QDialog::Accepted);
        }
        DM->exec("drop trigger no_update");
        // The history still holds one row, so its insert was undone along with the refused update.
        QCOMPARE(rows("select count(*) from personchang"), QStringList{"1"});
        QCOMPARE(rows("select Department from baseinfo where BID='002'"), QStringList{"生产部"});

        // The list: delete removes exactly that row and leaves the employee where he is.
        DM->exec("insert into personchang (BID, ChangDate, NewDeaPart) values ('002','2025-01-01','甲'), ('001','2025-02-01','乙')");
        Tfrmdiaodongsearch list;
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("员工调动信息"));
        QCOMPARE(shown(list.grid(), "NewDeaPart"), (QStringList{" 销售部/一科 ", "甲", "乙"}));
        // Row 1 is the "甲" transfer of 002, so the confirmation names 李四.
        list.grid()->selectRow(1);
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        list.DeleteBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "确实要删除〖李四〗的本条调动信息记录吗？")});
        // Ordered by id, only the first and third rows remain.
        QCOMPARE(rows("select NewDeaPart from personchang order by id"), (QStringList{" 销售部/一科 ", "乙"}));
        QCOMPARE(rows("select Department from baseinfo where BID='001'"), QStringList{"销售部/一科"});
        Tfrmdiaodong_search s(&list);
        s.TiaoJianCmb->setCurrentText("现部门");
        s.SearchStrEdt->setText("乙");
        s.SearchBtn->click();
        // The history row for "乙" belongs to 001, so the Name column shows the employee's name,
        // 张三, which the history row does not hold.
        QCOMPARE(shown(list.grid(), "Name"), QStringList{"张三"});
    }

    void resignationThroughTheMainWindow()
    {
        TfrmMain w;
        QVERIFY(w.FormShow());
        w.ShowAll();
        // ShowAll lists both active employees.
        QCOMPARE(w.grid()->gridModel()->rowCount(), 2);
        w.grid()->selectRow(0);
        // The screen of the current row: a reason is required, a typed one is kept.
        TestEnv::whenModal([](QWidget *dlg) {
            auto *f = qobject_cast<Tfrmlizhi *>(dlg);
            QVERIFY(f);
            QCOMPARE(f->IDEdt->text(), QStringLiteral("001"));
            // The first click has no reason and is refused; the second has a padded reason and
            // saves, and the reason is stored trimmed.
            f->SureBtn->click();
            f->ResonCmb->setEditText(" 另谋高就 ");
            f->SureBtn->click();
        });
        // The command works on the grid's current row, 001.
        w.runCommand("员工离职");
        QCOMPARE(TestEnv::messages(), (QStringList{msg("提示", "请填写离职原因！"), msg("提示", "保存成功！")}));
        QCOMPARE(rows("select sflz from baseinfo where BID='001'"), QStringList{"1"});
        // The resignation record copies the employee's department, work type, post and title as
        // stored at saving.
        QCOMPARE(rows("select BID, LZ_Date, LZ_Dept1, LZ_GZ, LZ_ZW, LZ_ZC, LZ_YY, LZ_Reg from lzda"),
                 QStringList{"001|2025-06-10|生产部|车工|班长|技师|另谋高就|管理员"});
        QCOMPARE(shown(w.grid(), "BID"), QStringList{"002"});
        // 001 leaves the main list and the head count drops to one.
        QCOMPARE(w.findChild<QLabel *>("Panel2")->text(), QStringLiteral("人数1人"));
    }

    void resignationOfARecordRenamedElsewhere()
    {
        Tfrmlizhi f("002");
        // The rename comes after the screen has read the record, so the screen is now out of date.
        DM->exec("update baseinfo set Name='李四四' where BID='002'");
        f.ResonCmb->setEditText("退休");
        // The record is no longer locked when the message shows (another workstation could wait on it).
        bool lockFree = false;
        // While the message is showing, a probe on another connection tries to lock the row with
        // NOWAIT, which fails at once instead of waiting if the save still holds the lock.
        UiHooks::onMessage([&](const UiHooks::Shown &) {
            QSqlDatabase d = QSqlDatabase::cloneDatabase(DM->db(), QStringLiteral("probe"));
            d.open();
            d.transaction();
            QSqlQuery p(d);
            lockFree = p.exec(QStringLiteral("select id from baseinfo where BID='002' for update nowait"));
            // The query is released before the rollback and before removeDatabase, which would
            // otherwise find the connection still in use.
            p = QSqlQuery();
            d.rollback();
        });
        f.SureBtn->click();
        // Clearing the hook keeps later messages from running the probe.
        UiHooks::onMessage({});
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        QVERIFY(lockFree);
        QCOMPARE(TestEnv::messages().size(), 1);
        QVERIFY(TestEnv::messages().first().contains("没有保存任何数据"));
        QCOMPARE(rows("select count(*) from lzda"), QStringList{"0"});
        // The refused save leaves no resignation row and the employee still active.
        QCOMPARE(rows("select sflz from baseinfo where BID='002'"), QStringList{"0"});
    }

    void archiveSearchAndDeletion()
    {
        person("003", "王五", 1);
        person("004", "赵六", 1);
        person("005", "钱七", 1);
        // Contracts exist for 003, 004 and 001; resignation records exist only for 003 and 004.
        DM->exec("insert into ldht (BID, StartDate, EndDate) values ('003','2020-01-01','2021-01-01'), ('004','2020-01-01','2021-01-01'), "
                 "('001','2020-01-01','2021-01-01')");
        DM->exec("insert into lzda (BID, LZ_Date) values ('003','2024-01-01'), ('004','2024-02-01')");
        Tfrmlizhi_history f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("离职员工历史档案信息"));
        QVERIFY(f.findChild<DBGridEh *>("DBGridEH"));
        QCOMPARE(shown(f.grid(), "Name"), (QStringList{"王五", "赵六", "钱七"}));
        // The list holds neither photographs nor résumés; a card or an export reads them by the row's key.
        const QByteArray photo("\xff\xd8img", 5);
        // Binary bytes go in as a parameter and must come back exactly the same.
        DM->exec("update baseinfo set grjl='在某厂任车工', photo=?, p_type='jpg' where BID='005'", {photo});
        GridModel *m = f.grid()->gridModel();
        // The grid's model does not hold these columns, yet value() still returns them for row 2
        // (钱七, 005), read by that row's key.
        QVERIFY(!m->holds("photo") && !m->holds("grjl"));
        QCOMPARE(m->value(2, "photo").toByteArray(), photo);
        QCOMPARE(m->value(2, "grjl").toString(), QStringLiteral("在某厂任车工"));
        Tfrmlizhi_searchinfo s(&f);
        // A search of 个人简历 for 车工 finds only the employee whose grjl contains it.
        s.TiaoJianCmb->setCurrentText("个人简历");
        s.SearchStrEdt->setText("车工");
        s.SearchBtn->click();
        QCOMPARE(shown(f.grid(), "Name"), QStringList{"钱七"});
        QCOMPARE(s.TiaoJianCmb->count(), 47);
        s.TiaoJianCmb->setCurrentText("姓名");
        // The name search matches part of a name: "六" finds 赵六.
        s.SearchStrEdt->setText("六");
        s.SearchBtn->click();
        QCOMPARE(shown(f.grid(), "Name"), QStringList{"赵六"});
        // Refresh brings back the full list before selecting.
        f.RefreshBtnClick();

        // Two selected: one missing meanwhile stops it all.
        f.grid()->selectionModel()->clearSelection();
        f.grid()->selectRow(0);
        f.grid()->selectionModel()->select(f.grid()->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // 004 is deleted behind the screen after rows 0 and 1 (003 and 004) were selected.
        DM->exec("delete from baseinfo where BID='004'");
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        f.DeleteBtnClick();
        QCOMPARE(TestEnv::messages(), (QStringList{msg("提示", "确实要删除选中的这些员工离职历史记录吗？  (共选中：2条)"),
                                                 msg("批量删除错误", "所选择编号为：004 的员工不存在，可能已被其它客户端删除！")}));
        // The missing 004 stops the whole deletion, so 003 is still there too.
        QCOMPARE(rows("select BID from baseinfo where sflz=1 order by id"), (QStringList{"003", "005"}));
        // Two that exist: both go, with their linked rows.
        f.RefreshBtnClick();
        f.grid()->selectAll();
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        // 003 and 005 are deleted together with their contract and resignation rows; 004's own
        // rows stay because 004 was not part of this deletion.
        f.DeleteBtnClick();
        QCOMPARE(TestEnv::messages().last(), msg("提示", "数据批量删除成功！"));
        QCOMPARE(rows("select BID from baseinfo order by id"), (QStringList{"001", "002"}));
        QCOMPARE(rows("select BID from ldht order by id"), (QStringList{"004", "001"}));
        QCOMPARE(rows("select BID from lzda"), QStringList{"004"});
        QCOMPARE(f.grid()->gridModel()->rowCount(), 0);
    }

    void reinstatement_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("takenWithA");
        QTest::addColumn<QString>("finalBid");
        // An empty finalBid means that both 007 and 007A are taken, so nothing may be saved.
        QTest::newRow("number free") << false << false << "007";
        QTest::newRow("number taken") << true << false << "007A";
        QTest::newRow("A taken too") << true << true << "";
    }
    void reinstatement()
    {
        QFETCH(bool, taken);
        QFETCH(bool, takenWithA);
        QFETCH(QString, finalBid);
        person("007", "孙八", 1, "老部门");
        DM->exec("insert into lzda (BID, LZ_Date, LZ_Dept1, LZ_GZ, LZ_ZW, LZ_ZC, LZ_YY, LZ_Reg) values "
                 "('007','2024-03-01','老部门','车工','班长','技师','家事','甲')");
        DM->exec("insert into ldht (BID, StartDate, EndDate) values ('007','2020-01-01','2021-01-01')");
        if (taken)
            person("007", "新人");
        if (takenWithA)
            person("007A", "又一新人");
        int saved = 0;
        Tfrmfuzhi f;
        f.onSaved = [&] { ++saved; };
        f.SureBtn->click();
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请先在表格里选取要复职的人员！")});
        f.SearchEdt->setText("孙");
        f.SearchBtn->click();
        // A partial name finds no one.
        QCOMPARE(f.DBGridEh1->gridModel()->rowCount(), 0);   // exact match only
        f.SearchEdt->setText("孙八");
        f.SearchBtn->click();
        QCOMPARE(f.DBGridEh1->gridModel()->rowCount(), 1);
        // Choosing the row fills the boxes from the resignation record.
        f.chooseRow(0);
        QCOMPARE(f.DeptEdt->text(), QStringLiteral("老部门"));
        QCOMPARE(f.ZhiWuCmb->currentText(), QStringLiteral("班长"));
        f.DeptEdt->setText("新部门");
        f.RemarkEdt->setText("回来了");
        UiHooks::reset();
        f.SureBtn->click();
        const QStringList m = TestEnv::messages();
        if (finalBid.isEmpty()) {
            // Two messages come up and the last one names 007A; the record, the resignation, the
            // absent reinstatement history and the uncalled onSaved show that nothing was written.
            QCOMPARE(m.size(), 2);
            QVERIFY(m.last().contains("007A"));
            QCOMPARE(rows("select BID, sflz from baseinfo where Name='孙八'"), QStringList{"007|1"});
            QCOMPARE(rows("select count(*) from lzda"), QStringList{"1"});
            QCOMPARE(rows("select count(*) from fzda"), QStringList{"0"});
            QCOMPARE(saved, 0);
            return;
        }
        QCOMPARE(m.last(), msg("提示", "保存成功！"));
        if (taken)
            QCOMPARE(m.first(), msg("提示", "当前已存在〖007〗编号,该复职人员\n\n编号系统将重新命名为〖007A〗！"));
        QCOMPARE(saved, 1);
        QCOMPARE(rows("select BID, sflz, Department, WorkType from baseinfo where Name='孙八'"),
                 QStringList{finalBid + "|0|新部门|车工"});
        QCOMPARE(rows("select BID, Lz_Date, Lz_Dept1, Lz_Reson, LZ_Reg, Fz_Dept1, Fz_Date, Fz_Reson, Fz_Reg from fzda"),
                 QStringList{finalBid + "|2024-03-01|老部门|家事|甲|新部门|2025-06-10|回来了|管理员"});
        QCOMPARE(rows("select count(*) from lzda"), QStringList{"0"});
        // Contracts keep the old number even when the employee is renumbered to 007A.
        QCOMPARE(rows("select BID from ldht"), QStringList{"007"});   // sub-records keep the old number
        // After saving, the number box is cleared for the next person.
        QCOMPARE(f.IDEdt->text(), QString());

        // The reinstatement list; deleting its row leaves the employee active.
        Tfrmfuzhisearch list;
        list.show();
        QCOMPARE(shown(list.grid(), "Name"), QStringList{"孙八"});
        UiHooks::answerNext(QMessageBox::Yes);
        list.DeleteBtnClick();
        QCOMPARE(rows("select count(*) from fzda"), QStringList{"0"});
        // Deleting the reinstatement history does not make the employee resigned again.
        QCOMPARE(rows("select sflz from baseinfo where Name='孙八'"), QStringList{"0"});
    }

    // A opens the transfer of 001 (生产部, 车工, 班长, 技师); workstation B then
    // changes the record; A changes some boxes and confirms. Only A's changes
    // are written, the history's "before" is the record as stored at saving,
    // and a box both changed is asked about.
    void transferOnAStaleScreen_data()
    {
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<QStringList>("typed");  // box=text
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("stored");   // Department|WorkType|Business|Technical|sflz
        QTest::addColumn<QStringList>("history");  // Old/New department, work type, post, title
        const QString saved = msg("提示", "保存成功！");
        QTest::newRow("B changes the title, A the department")
            << "update baseinfo set Technical='高级技师' where BID='001'" << QStringList{"DeptEdt=销售部"}
            << int(Answer::NoButton) << QStringList{saved} << "销售部|车工|班长|高级技师|0"
            << QStringList{"生产部|销售部|车工|车工|班长|班长|高级技师|高级技师"};
        QTest::newRow("B changes the department, A the title and post")
            << "update baseinfo set Department='质检部' where BID='001'"
            << QStringList{"ZhiChengCmb=高级技师", "ZhiWuCmb=组长"} << int(Answer::NoButton) << QStringList{saved}
            << "质检部|车工|组长|高级技师|0" << QStringList{"质检部|质检部|车工|车工|班长|组长|技师|高级技师"};
        const QString both = "update baseinfo set Department='质检部', WorkType='钳工' where BID='001'";
        const QString asked = conflictQuestion("部门", "销售部", "质检部");
        QTest::newRow("both change the department, A keeps theirs")
            << both << QStringList{"DeptEdt=销售部"} << int(Answer::Yes) << QStringList{asked, saved}
            << "销售部|钳工|班长|技师|0" << QStringList{"质检部|销售部|钳工|钳工|班长|班长|技师|技师"};
        QTest::newRow("both change the department, A takes the stored one")
            << both << QStringList{"DeptEdt=销售部"} << int(Answer::No) << QStringList{asked, saved}
            << "质检部|钳工|班长|技师|0" << QStringList{"质检部|质检部|钳工|钳工|班长|班长|技师|技师"};
        QTest::newRow("both change the department, A does not save")
            << both << QStringList{"DeptEdt=销售部"} << int(Answer::Cancel) << QStringList{asked}
            << "质检部|钳工|班长|技师|0" << QStringList{};
        QTest::newRow("B resigns the employee")
            << "update baseinfo set sflz=1, Technical='高级技师' where BID='001'" << QStringList{"DeptEdt=销售部"}
            << int(Answer::NoButton)
            << QStringList{msg("提示", "该员工的档案已在其它工作站被修改、离职或删除，本次操作没有保存任何数据。\n请关闭本窗口，刷新人员列表后再试。")}
            << "生产部|车工|班长|高级技师|1" << QStringList{};
    }
    void transferOnAStaleScreen()
    {
        QFETCH(QString, otherSql);
        QFETCH(QStringList, typed);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(QString, stored);
        QFETCH(QStringList, history);
        Tfrmdiaodong f("001");
        QVERIFY(f.found());
        other(otherSql);
        for (const QString &t : typed) {
            // An entry reads "box=text" and splits at its first '=', so the text may itself
            // contain '='.
            const QString box = t.section('=', 0, 0), value = t.section('=', 1);
            // A box is found by object name as a combo box first, then as a line edit.
            if (auto *c = f.findChild<QComboBox *>(box))
                c->setEditText(value);
            else
                f.findChild<QLineEdit *>(box)->setText(value);
        }
        // NoButton marks a row where no question is expected, so no answer is queued.
        if (answer != Answer::NoButton)
            UiHooks::answerNext(Answer(answer));
        f.SureBtn->click();
        QCOMPARE(TestEnv::messages(), messages);
        QCOMPARE(rows("select Department, WorkType, Business, Technical, sflz from baseinfo where BID='001'"),
                 QStringList{stored});
        QCOMPARE(rows("select OldDeaPart, NewDeaPart, OldWorkType, NewWorkType, OldBuss, NewBuss, OldTech, NewTech "
                      "from personchang"),
                 history);
    }

    // The history of a resignation and of a reinstatement keeps the values
    // stored when it is saved, not those read when the screen opened; a
    // reinstatement box left alone takes the resignation record's value as
    // stored then.
    void resignationAndReinstatementOnStaleScreens_data()
    {
        QTest::addColumn<bool>("reinstate");
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");   // Department|WorkType|Business|Technical|sflz of the employee
        QTest::addColumn<QStringList>("history");
        QTest::newRow("resignation after B's transfer")
            << false << "update baseinfo set Department='质检部', Technical='高级技师' where BID='001'" << "保存成功！"
            << "质检部|车工|班长|高级技师|1" << QStringList{"质检部|车工|班长|高级技师|退休"};
        QTest::newRow("reinstatement after B corrected the resignation")
            << true << "update lzda set LZ_ZC='高级技师', LZ_ZW='主任' where BID='007'" << "保存成功！"
            << "新部门|车工|主任|高级技师|0" << QStringList{"老部门|车工|主任|高级技师|新部门|车工|主任|高级技师"};
        QTest::newRow("reinstatement after B deleted the resignation")
            << true << "delete from lzda where BID='007'" << "这条离职记录已在其它工作站被删除或复职，本次复职没有保存。"
            << "老部门|车工|班长|技师|1" << QStringList{};
    }
    void resignationAndReinstatementOnStaleScreens()
    {
        QFETCH(bool, reinstate);
        QFETCH(QString, otherSql);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        QFETCH(QStringList, history);
        if (!reinstate) {
            Tfrmlizhi f("001");
            // B's change comes after the screen has read the record and before the save.
            other(otherSql);
            f.ResonCmb->setEditText("退休");
            f.SureBtn->click();
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", message)});
            QCOMPARE(rows("select Department, WorkType, Business, Technical, sflz from baseinfo where BID='001'"),
                     QStringList{stored});
            QCOMPARE(rows("select LZ_Dept1, LZ_GZ, LZ_ZW, LZ_ZC, LZ_YY from lzda"), history);
            return;
        }
        person("007", "孙八", 1, "老部门");
        DM->exec("insert into lzda (BID, LZ_Date, LZ_Dept1, LZ_GZ, LZ_ZW, LZ_ZC, LZ_YY, LZ_Reg) values "
                 "('007','2024-03-01','老部门','车工','班长','技师','家事','甲')");
        Tfrmfuzhi f;
        // The one resigned employee is listed without a search.
        QCOMPARE(f.DBGridEh1->gridModel()->rowCount(), 1);
        f.chooseRow(0);
        // B's change comes after the row was chosen, so the boxes still show the old values.
        other(otherSql);
        f.DeptEdt->setText("新部门");
        f.RemarkEdt->setText("回来了");
        UiHooks::reset();
        f.SureBtn->click();
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", message)});
        QCOMPARE(rows("select Department, WorkType, Business, Technical, sflz from baseinfo where BID='007'"),
                 QStringList{stored});
        QCOMPARE(rows("select Lz_Dept1, Lz_WorkType, Lz_Zw, Lz_Zc, Fz_Dept1, Fz_WorkType, Fz_Zw, Fz_Zc from fzda"), history);
    }

    // The reinstatement store with plain values, no screen: a job column the
    // clerk left alone takes the value stored now, whatever was typed; a
    // refusal or a failure part-way leaves every table as it was.
    void reinstatementStore_data()
    {
        QTest::addColumn<bool>("told");          // the clerk was told the number is taken
        QTest::addColumn<QString>("refuseTable"); // a table whose inserts fail
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("error");
        QTest::newRow("saved") << false << "" << "" << "";
        QTest::newRow("number told taken, free now")
            << true << "" << "编号〖007〗的使用情况刚刚在其它工作站发生了变化，本次复职没有保存。请重新确定。" << "";
        QTest::newRow("history insert fails after the record's update") << false << "fzda" << "" << "insert refused";
    }
    void reinstatementStore()
    {
        QFETCH(bool, told);
        QFETCH(QString, refuseTable);
        QFETCH(QString, problem);
        QFETCH(QString, error);
        person("007", "孙八", 1, "老部门");
        DM->exec("insert into lzda (BID, LZ_Date, LZ_Dept1, LZ_GZ, LZ_ZW, LZ_ZC, LZ_YY, LZ_Reg) values "
                 "('007','2024-03-01','老部门','车工','班长','技师','家事','甲')");
        if (!refuseTable.isEmpty())
            DM->exec(QStringLiteral("create trigger no_insert before insert on %1 for each row "
                                    "signal sqlstate '45000' set message_text='insert refused'").arg(refuseTable));
        ChangeStore::Reinstatement r;
        r.resignationId = DM->scalar("select id from lzda");
        r.personId = DM->scalar("select id from baseinfo where BID='007'");
        r.bid = "007";
        r.name = "孙八";
        // typed is keyed by the resignation record's columns; only LZ_Dept1 is marked changed, so
        // the typed 钳工 work type is ignored and the stored 车工 is used.
        r.typed = {{"LZ_Dept1", "新部门"}, {"LZ_GZ", "钳工"}, {"LZ_ZC", "技师"}, {"LZ_ZW", "班长"}};
        r.changed = {"LZ_Dept1"};
        r.date = QDate(2025, 6, 10);
        r.reason = "回来了";
        r.operatorName = "乙";
        // The store is told the number was taken, while no other 007 exists.
        r.numberTaken = told;
        QString said, thrown;
        try {
            // A refusal comes back as message text and a database failure as a thrown DbError; the
            // test records whichever happens.
            said = ChangeStore::reinstate(r);
        } catch (const DbError &e) {
            thrown = e.message();
        }
        // The trigger is dropped before the checks read the tables.
        if (!refuseTable.isEmpty())
            DM->exec("drop trigger no_insert");
        QCOMPARE(said, problem);
        // The thrown message only has to contain the trigger's text, since the server may add more
        // around it.
        QVERIFY2(error.isEmpty() ? thrown.isEmpty() : thrown.contains(error), qPrintable(thrown));
        if (problem.isEmpty() && error.isEmpty()) {
            QCOMPARE(rows("select BID, sflz, Department, WorkType from baseinfo where Name='孙八'"),
                     QStringList{"007|0|新部门|车工"});
            QCOMPARE(rows("select Lz_Dept1, Fz_Dept1, Fz_WorkType, Fz_Date, Fz_Reson, Fz_Reg from fzda"),
                     QStringList{"老部门|新部门|车工|2025-06-10|回来了|乙"});
            QCOMPARE(rows("select count(*) from lzda"), QStringList{"0"});
            return;
        }
        QCOMPARE(rows("select BID, sflz, Department, WorkType from baseinfo where Name='孙八'"),
                 QStringList{"007|1|老部门|车工"});
        QCOMPARE(rows("select count(*) from fzda"), QStringList{"0"});
        QCOMPARE(rows("select count(*) from lzda"), QStringList{"1"});
    }

    void changeListsDeleteExactlyTheirRow()
    {
        // The two rows are identical except for their ids.
        DM->exec("insert into lzda (BID, LZ_Date, LZ_YY) values ('001','2024-01-01','甲'), ('001','2024-01-01','甲')");
        Tfrmlizhisearch list;
        list.show();
        QCOMPARE(list.grid()->gridModel()->rowCount(), 2);
        list.grid()->selectRow(1);
        // The id of the selected row is read before deleting, to check that exactly that row goes.
        const int id = list.grid()->currentValue("id").toInt();
        UiHooks::answerNext(QMessageBox::Yes);
        list.DeleteBtnClick();
        QCOMPARE(rows("select count(*) from lzda where id=?", {id}), QStringList{"0"});
        // Its twin remains.
        QCOMPARE(rows("select count(*) from lzda"), QStringList{"1"});
    }
};

QTEST_MAIN(TestChanges)
#include "tst_changes.moc"
