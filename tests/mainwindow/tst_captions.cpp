/*
 * Checks how a field's caption is chosen and the two screens that change captions and column
 * visibility. FieldCaption returns zdsz.zd_name while sg is 0 and the default text while sg is 1.
 * The rename dialog (Tfrmzdsz) writes zd_name, sg and the fieldshow title together. The column
 * dialog (Tfrmgridviewset) moves fields between a shown list and a hidden check list, then writes
 * is_show. Each test starts on a fresh database as the operator 管理员, and reads messages from
 * TestEnv::messages after UiHooks::reset has cleared them.
 */
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/captions.h"
#include "mainwindow/gridviewset.h"
#include "mainwindow/zdsz.h"
#include "testenv.h"
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// Field captions (zdsz) and the column screen (fieldshow).
class TestCaptions : public QObject {
    Q_OBJECT
    static QVariant zdsz(const char *col, const char *zd)
    {
        // The column name is spliced into the SQL text while the field name is bound; only the
        // baseinfo rows of zdsz are read.
        return DM->scalar(QStringLiteral("select %1 from zdsz where biao='baseinfo' and zd=?").arg(QLatin1String(col)),
                          {QString::fromLatin1(zd)});
    }
    static void select(QListWidget *l, const QStringList &texts)
    {
        // The selection is cleared first, so only the listed texts end up selected; a listed text
        // that no item carries is ignored.
        l->clearSelection();
        for (int i = 0; i < l->count(); ++i)
            if (texts.contains(l->item(i)->text()))
                l->item(i)->setSelected(true);
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        CurrentOperator = QStringLiteral("管理员");
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void captionRule()
    {
        QCOMPARE(FieldCaption("Department"), QStringLiteral("部    门"));
        // With sg=0 the stored zd_name becomes the caption; setting sg back to 1 below restores
        // the default even though zd_name still holds 科室.
        DM->exec("update zdsz set zd_name='科室', sg=0 where zd='Department'");
        QCOMPARE(FieldCaption("Department"), QStringLiteral("科室"));
        DM->exec("update zdsz set sg=1 where zd='Department'");
        QCOMPARE(FieldCaption("Department"), QStringLiteral("部    门"));
        QCOMPARE(FieldCaptions().value("Business"), QStringLiteral("职    务"));
    }

    void renameAndRestore()
    {
        Tfrmzdsz dlg;
        GridModel *m = dlg.DBGridEh1->gridModel();
        // A fresh database lists 49 baseinfo fields.
        QCOMPARE(m->rowCount(), 49);
        // BID cannot be edited.
        dlg.DBGridEh1->selectRow(0);
        // Row 0 is BID, so the edit is refused with a message and no edit dialog opens.
        dlg.EditBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{"提示|此项目不可以修改！"});
        UiHooks::reset();
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->value(r, "zd").toString() == "Business")
                row = r;
        dlg.DBGridEh1->selectRow(row);
        QString step;
        // The handler runs when EditBtnClick below opens the edit dialog modally, so it has to be
        // set before that call.
        TestEnv::whenModal([&](QWidget *w) {
            auto *e = qobject_cast<Tfrmzdsz_edit *>(w);
            // Enter in the box moves on to the button and saves nothing.
            e->NewNameEdt->setText("岗位名");
            QTest::keyClick(e->NewNameEdt, Qt::Key_Return);
            QCOMPARE(e->focusWidget(), static_cast<QWidget *>(e->SureBtn));
            QCOMPARE(TestEnv::messages(), QStringList());
            QVERIFY(e->isVisible());
            // Blank text is refused with the first expected message; the padded text is then saved
            // trimmed, as 岗位.
            e->NewNameEdt->setText("  ");
            e->SureBtnClick();
            e->NewNameEdt->setText(" 岗位 ");
            e->SureBtnClick();
        });
        dlg.EditBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList({"提示|请输入新修改的项目名称！", "提示|项目名称修改成功！"}));
        QCOMPARE(zdsz("zd_name", "Business").toString(), QStringLiteral("岗位"));
        // A rename clears sg and copies the new name into fieldshow.f_name.
        QCOMPARE(zdsz("sg", "Business").toInt(), 0);
        QCOMPARE(DM->scalar("select f_name from fieldshow where field_name='Business'").toString(), QStringLiteral("岗位"));
        // Renaming to the default text leaves sg as it is.
        Captions::rename("Nation", "民    族");
        QCOMPARE(zdsz("sg", "Nation").toInt(), 1);
        UiHooks::reset();
        // Restore sets every field back to its default text, leaves no row with sg=0 and rewrites
        // the fieldshow titles too.
        dlg.RestoreBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{"提示|所有的项目名称已恢复为默认值！"});
        QCOMPARE(zdsz("zd_name", "Business").toString(), QStringLiteral("职    务"));
        QCOMPARE(DM->scalar("select count(*) from zdsz where sg=0").toInt(), 0);
        QCOMPARE(DM->scalar("select f_name from fieldshow where field_name='Business'").toString(), QStringLiteral("职    务"));
    }

    void mandatoryFieldsCannotBeHidden()
    {
        Tfrmgridviewset dlg;
        const int shown = dlg.ListBox1->count();
        // Five fields are hidden on a fresh database.
        QCOMPARE(dlg.CheckList->count(), 5);
        select(dlg.ListBox1, {"编    号", "民    族"});
        // 编号 is one of the three fields that must stay shown, so the whole move is refused and the
        // shown list keeps its count, 民族 included.
        dlg.BitBtn2Click();
        QCOMPARE(TestEnv::messages(), QStringList{"提醒|编号、姓名、性别 此三项为必须显示项，不能设置成不显示！"});
        QCOMPARE(UiHooks::shown().value(0).icon, Msg::Icon::Warning);
        QCOMPARE(dlg.ListBox1->count(), shown);
        UiHooks::reset();
        select(dlg.ListBox1, {"民    族", "籍    贯"});
        dlg.BitBtn2Click();
        // Both fields move, and the hidden list grows from 5 to 7.
        QCOMPARE(dlg.ListBox1->count(), shown - 2);
        QCOMPARE(dlg.CheckList->count(), 7);
        // Tick one hidden field back.
        dlg.CheckList->item(0)->setCheckState(Qt::Checked);
        const QString back = dlg.CheckList->item(0)->text();
        // Only ticked items move back, leaving 6 hidden.
        dlg.BitBtn1Click();
        QCOMPARE(dlg.CheckList->count(), 6);
        dlg.SureBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{"提示|档案表格显示字段显示设置成功，需要重新登陆软件才能生效！"});
        // SureBtnClick writes the lists to fieldshow.is_show: 0 for the hidden 民族 and 1 for the
        // field ticked back.
        QCOMPARE(DM->scalar("select is_show from fieldshow where f_name='民    族'").toInt(), 0);
        QCOMPARE(DM->scalar("select is_show from fieldshow where f_name=?", {back}).toInt(), 1);
    }

    void emptyListsGiveMessages()
    {
        Tfrmgridviewset dlg;
        dlg.CheckList->clear();
        dlg.BitBtn1Click();
        // The three calls on empty lists give three messages in this order; CheckAll(true) on the
        // empty check list gives the same text as BitBtn1Click.
        dlg.CheckAll(true);
        dlg.ListBox1->clear();
        dlg.BitBtn2Click();
        QCOMPARE(TestEnv::messages(), QStringList({"提示|没有待选的不显示字段！", "提示|没有待选的不显示字段！",
                                                   "提示|没有选择已显示的字段！"}));
    }
};

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
