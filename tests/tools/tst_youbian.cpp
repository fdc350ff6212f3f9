/*
 * Tests the postal and area code lookup built on table ybqh: the shipped rows, the schema upgrade
 * that adds rows an older database lacks, the search by condition, and the add, edit and delete
 * dialogs. Each test gets a fresh database, and the whole case runs on the administrator
 * connection. Messages are read from UiHooks::shown as "title|text" through msg(i), and answerNext
 * chooses the reply to the next question. Rows are found in the grid by province and city with
 * rowOf, while edits and deletes are checked in the table by id, so that rows showing equal values
 * are told apart.
 */
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/localservice.h"
#include "data/schema.h"
#include "testenv.h"
#include "uitest.h"
#include "tools/youbian.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace UiTest;

// Postal and area codes: the shipped rows, the search, adding, changing and
// deleting rows of ybqh through the screens.
class TestYouBian : public QObject {
    Q_OBJECT

    static QString msg(int i) { return UiHooks::shown().at(i).title + "|" + UiHooks::shown().at(i).text; }
    // Returns the first grid row whose province and city equal the given texts exactly, or -1. A
    // province with a trailing space does not match.
    static int rowOf(TfrmYouBian &frm, const QString &province, const QString &city)
    {
        GridModel *m = frm.grid()->gridModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->value(r, "province").toString() == province && m->value(r, "city").toString() == city)
                return r;
        return -1;
    }
    static void select(TfrmYouBian &frm, int row) { frm.grid()->selectRow(row); }
    // Sets all four boxes to the raw texts, leaving any trimming to the dialog under test.
    static void fill(QDialog &dlg, const QString &p, const QString &c, const QString &t, const QString &z)
    {
        dlg.findChild<QLineEdit *>("ShengEdt")->setText(p);
        dlg.findChild<QLineEdit *>("CityEdt")->setText(c);
        dlg.findChild<QLineEdit *>("QuhaoEdt")->setText(t);
        dlg.findChild<QLineEdit *>("YoubianEdt")->setText(z);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
    }
    void init() { QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError())); }
    void cleanupTestCase() { TestEnv::stop(); }

    // Every prefecture-level division, with codes, once.
    void shippedRows()
    {
        // 340 shipped rows; none with an empty or null code, no province and city pair twice, and
        // 33 distinct provinces.
        QCOMPARE(count("select count(*) from ybqh"), 340);
        QCOMPARE(count("select count(*) from ybqh where tel_id='' or post_id='' or tel_id is null or post_id is null"), 0);
        QCOMPARE(count("select count(*) from (select province, city from ybqh group by province, city having count(*) > 1) d"), 0);
        QCOMPARE(count("select count(distinct province) from ybqh"), 34 - 1);  // every province but Taiwan
        struct Row { const char *p, *c, *t, *z; };
        const Row rows[] = {{"河北省", "张家口", "0313", "075000"}, {"吉林省", "延边", "0433", "133000"},
                            {"湖北省", "襄阳", "0710", "441000"}, {"西藏自治区", "阿里", "0897", "859000"},
                            {"新疆维吾尔自治区", "伊犁", "0999", "835000"}, {"湖南省", "长沙", "0731", "410000"}};
        // Each sample pair must exist exactly once, with these exact codes.
        for (const Row &r : rows)
            QCOMPARE(count("select count(*) from ybqh where province=? and city=? and tel_id=? and post_id=?",
                           {QString::fromUtf8(r.p), QString::fromUtf8(r.c), QString::fromUtf8(r.t), QString::fromUtf8(r.z)}),
                     1);
    }

    // A database of the earlier version gets the rows it lacks; its own rows stay.
    void upgradeAddsMissingRows()
    {
        // Shapes an older database: only Hunan's rows are left, Changsha's postal code is changed,
        // one row of its own is added and the version is set back to 1.
        DM->exec("delete from ybqh where province<>'湖南省'");
        DM->exec("update ybqh set post_id='410001' where city='长沙'");
        DM->exec("insert into ybqh (province, city, tel_id, post_id) values ('测试省', '测试市', '0000', '000000')");
        DM->exec("update schema_version set version=1");
        const int kept = count("select count(*) from ybqh");
        // Schema::ensure runs on the administrator connection; the handle is looked up again after
        // openAdmin, so that a connection opened there is the one used.
        QSqlDatabase admin = QSqlDatabase::database(DM->service()->adminConnectionName());
        QString error;
        QVERIFY2(admin.isOpen() || DM->service()->openAdmin(&error), qPrintable(error));
        admin = QSqlDatabase::database(DM->service()->adminConnectionName());
        QVERIFY2(Schema::ensure(admin, &error), qPrintable(error));
        // 340 plus the added row: the missing rows return, the test row stays, and Changsha keeps
        // 410001, so existing rows are not overwritten.
        QCOMPARE(count("select count(*) from ybqh"), 340 + 1);
        QVERIFY(kept < 340);
        QCOMPARE(DM->scalar("select post_id from ybqh where city='长沙'").toString(), QStringLiteral("410001"));
        QCOMPARE(count("select count(*) from ybqh where city='测试市'"), 1);
        QCOMPARE(count("select max(version) from schema_version"), Schema::currentVersion());
        // Running it again changes nothing.
        QVERIFY2(Schema::ensure(admin, &error), qPrintable(error));
        QCOMPARE(count("select count(*) from ybqh"), 340 + 1);
    }

    void searchByCondition()
    {
        // 07310 contains 0731, so this row also matches the area code search, and the full list
        // has 341 rows.
        DM->exec("insert into ybqh (province, city, tel_id, post_id) values ('湖南省', '测试', '07310', '410999')");
        TfrmYouBian frm;
        frm.show();
        QCOMPARE(frm.windowTitle(), QStringLiteral("邮编区号查询"));
        auto *cmb = frm.findChild<QComboBox *>("CmbTiaoJian");
        QCOMPARE(cmb->currentText(), QStringLiteral("省份"));
        QCOMPARE(cmb->count(), 4);
        QCOMPARE(frm.grid()->gridModel()->rowCount(), 341);
        auto *text = frm.findChild<QLineEdit *>("TxtSearch");
        cmb->setCurrentIndex(2);  // 区号
        // The surrounding spaces are ignored, and the match is on a part of the code, which is why
        // 测试 with 07310 is found.
        text->setText(" 0731 ");
        frm.findChild<QPushButton *>("SearchBtn")->click();
        QStringList cities;
        for (int r = 0; r < frm.grid()->gridModel()->rowCount(); ++r)
            cities << frm.grid()->gridModel()->value(r, "city").toString();
        QCOMPARE(cities, (QStringList{"长沙", "株洲", "湘潭", "测试"}));
        if (!qgetenv("HC_SHOTS").isEmpty())
            frm.grab().save(QString::fromLocal8Bit(qgetenv("HC_SHOTS")) + "/youbian.png");
        cmb->setCurrentIndex(0);
        // A % or a quote is matched literally: no rows, and no error message shown.
        text->setText("%");  // a character, as in every other search of typed text
        frm.SearchBtnClick();
        QCOMPARE(frm.grid()->gridModel()->rowCount(), 0);
        text->setText("'");
        frm.SearchBtnClick();
        QCOMPARE(frm.grid()->gridModel()->rowCount(), 0);
        QVERIFY(UiHooks::shown().isEmpty());
        cmb->setCurrentIndex(3);
        // Empty search text under the last condition lists all 341 rows again.
        text->setText("");
        frm.SearchBtnClick();
        QCOMPARE(frm.grid()->gridModel()->rowCount(), 341);
    }

    void addChecksAndDuplicates()
    {
        TfrmYouBian frm;
        frm.show();
        Tfrmyoubian_add dlg(&frm);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("添加邮编区号信息"));
        // The checks run in order: a province of spaces is refused first, then a blank city, then
        // the pair. 湖南省 with spaces around it still matches the existing 湖南省/长沙, so the pair is
        // compared after trimming.
        fill(dlg, "  ", "x", "", "");
        dlg.SaveBtnClick();
        fill(dlg, "湖南省", " ", "", "");
        dlg.SaveBtnClick();
        fill(dlg, " 湖南省 ", "长沙", "0731", "410000");
        dlg.SaveBtnClick();
        QCOMPARE(UiHooks::shown().size(), 3);
        QCOMPARE(msg(0), QStringLiteral("提示|请填写省份名称！"));
        QCOMPARE(msg(1), QStringLiteral("提示|请填写城市名称！"));
        QCOMPARE(msg(2), QStringLiteral("记录重复|要保存的省份和城市名与数据库中已有记录重复！"));
        QCOMPARE(int(UiHooks::shown().at(2).icon), int(Msg::Icon::Warning));
        UiHooks::reset();
        // Empty codes are accepted; values are stored trimmed; the dialog stays for the next.
        fill(dlg, " 测试省 ", " 新城 ", "", " ");
        dlg.SaveBtnClick();
        QCOMPARE(msg(0), QStringLiteral("成功|保存成功！"));
        QCOMPARE(count("select count(*) from ybqh where province='测试省' and city='新城' and tel_id='' and post_id=''"), 1);
        QVERIFY(dlg.findChild<QLineEdit *>("ShengEdt")->text().isEmpty());
        QVERIFY(rowOf(frm, "测试省", "新城") >= 0);
    }

    void changeById()
    {
        // Two rows show the same values: the change reaches the chosen one only.
        DM->exec("insert into ybqh (province, city, tel_id, post_id) values ('甲省', '乙市', '01', '02')");
        // The second province ends in a space, so rowOf finds only the first row; other keeps its
        // id for checks.
        const int other = DM->run("insert into ybqh (province, city, tel_id, post_id) values ('甲省 ', '丙市', '01', '02')")
                              .lastInsertId().toInt();
        TfrmYouBian frm;
        frm.show();
        const int row = rowOf(frm, "甲省", "乙市");
        QVERIFY(row >= 0);
        const int id = frm.grid()->gridModel()->value(row, "id").toInt();

        // Only the postal code: no duplicate test.
        {
            // Built from the grid row, so the boxes are loaded from that row's values.
            Tfrmyoubian_edit dlg(&frm, row);
            QCOMPARE(dlg.windowTitle(), QStringLiteral("修改邮编区号信息"));
            QCOMPARE(dlg.findChild<QLineEdit *>("QuhaoEdt")->text(), QStringLiteral("01"));
            // Stored trimmed. The dialog is accepted, and the grid row is updated in place while
            // the other row keeps 02, because the update is made by id.
            dlg.findChild<QLineEdit *>("YoubianEdt")->setText(" 100001 ");
            dlg.SaveBtnClick();
            QCOMPARE(msg(0), QStringLiteral("成功|保存成功！"));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(DM->scalar("select post_id from ybqh where id=?", {id}).toString(), QStringLiteral("100001"));
        QCOMPARE(frm.grid()->gridModel()->value(row, "post_id").toString(), QStringLiteral("100001"));
        QCOMPARE(DM->scalar("select post_id from ybqh where id=?", {other}).toString(), QStringLiteral("02"));

        // A city that exists in the same province is refused.
        UiHooks::reset();
        {
            Tfrmyoubian_edit dlg(&frm, row);
            // The other row's province has a trailing space yet still counts as the same province,
            // so 丙市 is refused and the dialog is not accepted.
            dlg.findChild<QLineEdit *>("CityEdt")->setText("丙市");
            dlg.SaveBtnClick();
            QCOMPARE(msg(0), QStringLiteral("记录重复|修改后的省份和城市名与数据库中已有记录重复！"));
            QVERIFY(dlg.result() != int(QDialog::Accepted));
        }
        // A pair that does not exist is accepted.
        UiHooks::reset();
        {
            Tfrmyoubian_edit dlg(&frm, row);
            // A pair not in the table is saved under the same id, and the other row keeps its
            // city.
            fill(dlg, "丁省", "戊市", "03", "04");
            dlg.SaveBtnClick();
            QCOMPARE(msg(0), QStringLiteral("成功|保存成功！"));
        }
        QCOMPARE(count("select count(*) from ybqh where id=? and province='丁省' and city='戊市'", {id}), 1);
        QCOMPARE(count("select count(*) from ybqh where id=? and city='丙市'", {other}), 1);
    }

    void deleteById()
    {
        TfrmYouBian frm;
        frm.show();
        const int row = rowOf(frm, "湖南省", "长沙");
        const int id = frm.grid()->gridModel()->value(row, "id").toInt();
        select(frm, row);
        // The first answer is No: the question names province and city with a Question icon, and
        // the row stays. The Yes that follows deletes that row only.
        UiHooks::answerNext(QMessageBox::No);
        frm.DeleteBtnClick();
        QCOMPARE(msg(0), QStringLiteral("提示|确实要删除【湖南省】省，城市为〖长沙〗的记录吗？"));
        QCOMPARE(int(UiHooks::shown().at(0).icon), int(Msg::Icon::Question));
        QCOMPARE(count("select count(*) from ybqh where id=?", {id}), 1);
        UiHooks::answerNext(QMessageBox::Yes);
        frm.DeleteBtnClick();
        QCOMPARE(count("select count(*) from ybqh where id=?", {id}), 0);
        QCOMPARE(count("select count(*) from ybqh"), 339);
        QCOMPARE(rowOf(frm, "湖南省", "长沙"), -1);

        // Empty list: the two messages of an empty grid.
        UiHooks::reset();
        // The search leaves the grid empty; delete and edit then report that there is no data, and
        // ask no question.
        frm.findChild<QLineEdit *>("TxtSearch")->setText("没有这个省");
        frm.SearchBtnClick();
        frm.DeleteBtnClick();
        frm.EditBtnClick();
        QCOMPARE(msg(0), QStringLiteral("提示|没有要删除的数据！"));
        QCOMPARE(msg(1), QStringLiteral("提示|没有要修改的数据！"));
    }
};

QTEST_MAIN(TestYouBian)
#include "tst_youbian.moc"
