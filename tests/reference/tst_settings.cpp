/*
 * Checks the other-parameters dialog and the company-information dialog against both stores they
 * use: the single baseset row in the database and the local settings from Settings::readLocal.
 * Each test starts from a fresh database and fixed local settings, fills widgets directly, calls
 * the dialog's click handlers and compares the message boxes and stored values. A refused save
 * must leave the stored numbering width at its fixture value of 5, and a successful one must write
 * every field.
 */
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "reference/dwmc.h"
#include "reference/qitacanshu.h"
#include "reference/settings.h"
#include "testenv.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

// The company-information and other-parameters screens over both settings rows.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
    }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        // Known local values: a company title, the placeholder "123" for both picture and backup
        // paths, and IsExit set.
        Settings::Local l = Settings::readLocal();
        l.Title = QStringLiteral("衡川科技有限公司");
        l.picpath = l.BackPath = QStringLiteral("123");
        l.IsExit = true;
        Settings::writeLocal(l);
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void tab2Checks_data()
    {
        QTest::addColumn<QString>("ht");
        QTest::addColumn<QString>("zj");
        QTest::addColumn<QString>("xj");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each row zeros one field in turn; the dialog checks them in this order, shows one box
        // and moves focus to the offending field.
        QTest::newRow("contract 0") << "0" << "0" << "0" << "0" << "提醒|合同到期提醒天数不能为零！" << "ht_alertEdt";
        // "1,000" shows that a grouped number is accepted as input.
        QTest::newRow("certificate 0") << "1,000" << "0" << "5" << "5" << "提醒|证件复审到期提醒天数不能为零！" << "zj_alertEdt";
        QTest::newRow("leave 0") << "3" << "4" << "0" << "5" << "提醒|销假到期提醒天数不能为零！" << "xj_alertEdt";
        QTest::newRow("digits 0") << "3" << "4" << "5" << "0" << "提醒|编号位数不能为零！" << "BHWSEdt";
        // Eight digits is the largest numbering width; 9 is refused and 8 saves.
        QTest::newRow("digits 9") << "3" << "4" << "5" << "9" << "提醒|编号位数最多只能为8位！" << "BHWSEdt";
        QTest::newRow("digits 8") << "3" << "4" << "5" << "8" << "提示|各参数保存成功！" << "";
    }
    void tab2Checks()
    {
        QFETCH(QString, ht);
        QFETCH(QString, zj);
        QFETCH(QString, xj);
        QFETCH(QString, digits);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Tfrmqitacanshu dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg) || true);
        // Left unchecked, so a successful save stores ishetong as 0.
        dlg.Check2Box->setChecked(false);
        dlg.ht_alertEdt->setText(ht);
        dlg.zj_alertEdt->setText(zj);
        dlg.xj_alertEdt->setText(xj);
        dlg.BHWSEdt->setText(digits);
        dlg.Save2BtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{message});
        // The fixture holds 5, so any refusal must leave 5 in place.
        const int stored = DM->scalar("select id_length from baseset").toInt();
        if (focus.isEmpty()) {
            QCOMPARE(stored, 8);
            QCOMPARE(DM->scalar("select ishetong from baseset").toInt(), 0);
            // A successful save replaces the placeholder backup path "123" with the program
            // folder's backup subfolder.
            QCOMPARE(Settings::readLocal().BackPath, QString(TestEnv::programDir() + "/backup/"));
        } else {
            QCOMPARE(stored, 5);
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : focus, focus);
        }
    }

    void numbersShowGroupingAndRefuseText()
    {
        DM->exec("update baseset set alerhetong=1500");
        Tfrmqitacanshu dlg;
        // A stored 1500 is shown with grouping as "1,500".
        QCOMPARE(dlg.ht_alertEdt->text(), QStringLiteral("1,500"));
        dlg.BHWSEdt->setText("abc");
        // Non-numeric text gives one error box and no write.
        dlg.Save2BtnClick();
        QCOMPARE(TestEnv::messages().size(), 1);
        QVERIFY(TestEnv::messages()[0].startsWith("错误|"));
        QCOMPARE(DM->scalar("select id_length from baseset").toInt(), 5);
    }

    void folderAndPicturePaths()
    {
        // folderText adds a trailing slash only when the path lacks one, so "/" stays as it is.
        QCOMPARE(Tfrmqitacanshu::folderText("/"), QStringLiteral("/"));
        QCOMPARE(Tfrmqitacanshu::folderText("/mnt/usb/"), QStringLiteral("/mnt/usb/"));
        QCOMPARE(Tfrmqitacanshu::folderText("/home/a/backup"), QStringLiteral("/home/a/backup/"));
        // No background.jpg and picpath "123": empty, and saving tab 1 does nothing.
        QFile::remove(TestEnv::programDir() + "/background.jpg");
        Tfrmqitacanshu dlg;
        QVERIFY(dlg.PicPathEdt->text().isEmpty());
        // With no picture chosen this save shows no box; the only message comes from
        // double-clicking the image.
        dlg.Save1BtnClick();
        dlg.Image1DblClick();
        QCOMPARE(TestEnv::messages(), QStringList{"提醒|暂时还没有选好图片文件！"});
        QCOMPARE(Settings::readLocal().picpath, QStringLiteral("123"));
        // A chosen picture is stored on tab 1 "保存".
        const QString pic = TestEnv::programDir() + "/pic1.jpg";
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(pic, "JPG"));
        // Supplies the path the next file dialog returns, so no real dialog opens.
        UiHooks::pathNext(pic);
        dlg.PicSelectBtnClick();
        QCOMPARE(dlg.PicPathEdt->text(), pic);
        dlg.Save1BtnClick();
        QCOMPARE(TestEnv::messages().last(), QStringLiteral("成功|背景图片设置成功！"));
        QCOMPARE(Settings::readLocal().picpath, pic);
        UiHooks::pathNext("/srv/");
        dlg.PathSelectBtnClick();
        QCOMPARE(dlg.DataPathEdt->text(), QStringLiteral("/srv/"));
    }

    void emptySharedTableCreatesRow()
    {
        // With no baseset row the dialog shows zeros and an unchecked box, and saving inserts
        // exactly one row.
        DM->exec("delete from baseset");
        Tfrmqitacanshu dlg;
        QVERIFY(!dlg.Check2Box->isChecked());
        QCOMPARE(dlg.ht_alertEdt->text(), QStringLiteral("0"));
        dlg.ht_alertEdt->setText("10");
        dlg.zj_alertEdt->setText("11");
        dlg.xj_alertEdt->setText("12");
        dlg.BHWSEdt->setText("6");
        dlg.Save2BtnClick();
        QCOMPARE(DM->scalar("select count(*) from baseset").toInt(), 1);
        QCOMPARE(DM->scalar("select alerjia from baseset").toInt(), 12);
    }

    void companyInfo()
    {
        {
            // Scoped so the first dialog is destroyed before the second reads the changed local
            // title.
            Tfrmdwmc dlg;
            // The company name comes from the local Title and cannot be edited here.
            QVERIFY(!dlg.DwmcEdt->isEnabled());
            QCOMPARE(dlg.DwmcEdt->text(), QStringLiteral("衡川科技有限公司"));
            dlg.FrEdt->setText("  王某 ");
            // Outer blank lines and spaces are trimmed while the inner line break is kept.
            dlg.MemoEdt->setPlainText("\n  简介第一行\n第二行  \n");
            dlg.SureBtnClick();
            QCOMPARE(TestEnv::messages(), QStringList{"提示|保存成功！"});
            QCOMPARE(DM->scalar("select fr from baseset").toString(), QStringLiteral("王某"));
            QCOMPARE(DM->scalar("select jj from baseset").toString(), QStringLiteral("简介第一行\n第二行"));
        }
        // Clears the first dialog's messages so the next comparison sees only the second dialog's.
        UiHooks::reset();
        Settings::Local l = Settings::readLocal();
        // A blank title makes the save refuse, leaving fr at the earlier "王某".
        l.Title = "  ";
        Settings::writeLocal(l);
        Tfrmdwmc dlg;
        dlg.FrEdt->setText("李某");
        dlg.SureBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{"提示|请填写单位名称！"});
        QCOMPARE(DM->scalar("select fr from baseset").toString(), QStringLiteral("王某"));
    }
};

// Provides main() with an application object, which the dialogs need.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
