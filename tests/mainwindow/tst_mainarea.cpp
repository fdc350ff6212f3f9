/*
 * Checks that TfrmMain hides its tree and list while the birthday reminder it opens at start-up is
 * shown, and brings them back however that screen goes away. Also checks that the department tree
 * reloads after the departments screen adds entries. init fixes today at 2024-12-25 and adds one
 * person born on 27 December, two days ahead and inside the 7-day window. So every FormShow opens
 * the birthday screen unless a test turns the reminder off. cleanup deletes a birthday screen
 * still open, so none carries into the next test.
 */
#include "data/clock.h"
#include "data/hcdata.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "mainwindow/mainwindow.h"
#include "reference/birthday.h"
#include "reference/departset.h"
#include "testenv.h"
#include "uitest.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

using namespace UiTest;

// The main window stays whole around the screens it opens: the tree and the
// list come back however the birthday screen is closed, and the tree shows
// what the departments screen changed.
class TestMainArea : public QObject {
    Q_OBJECT

    static QStringList children(const QTreeWidgetItem *it)
    {
        QStringList out;
        // A null item gives an empty list; texts are trimmed because tree nodes carry a trailing
        // space.
        for (int i = 0; it && i < it->childCount(); ++i)
            out << it->child(i)->text(0).trimmed();
        return out;
    }
    // The first child of the top-level company node is the department group.
    static QTreeWidgetItem *deptGroup(TfrmMain &w) { return w.tree()->topLevelItem(0)->child(0); }
    static bool listShown(TfrmMain &w) { return w.tree()->isVisible() && w.grid()->isVisible(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // One scripted login serves every test.
        TestEnv::scriptLogin();
    }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        Clock::setToday(QDate(2024, 12, 25));
        DM->exec("update baseset set IsBirth=1, AlerDays=7, ishetong=0, iszhen=0, isjia=0");
        // The birthday on 27 December is two days after today, inside AlerDays=7.
        DM->exec("insert into baseinfo (BID,Name,BirthDate,sflz) values ('001','Zhang',?,0)", {QDate(1990, 12, 27)});
    }
    void cleanup()
    {
        if (frmBithSearch)
            delete frmBithSearch.data();
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // Every way of closing the birthday screen opened at start-up brings the tree and list back.
    void birthdayClosedAnyWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("its close button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the title bar") << "titlebar";
        QTest::newRow("close()") << "close";
        QTest::newRow("hidden") << "hide";
    }
    void birthdayClosedAnyWay()
    {
        QFETCH(QString, way);
        TfrmMain w;
        QVERIFY(w.FormShow());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(frmBithSearch);
        QVERIFY(QTest::qWaitForWindowExposed(frmBithSearch));
        // While the birthday screen is up, the tree and the list are hidden.
        QVERIFY(!listShown(w));
        if (way == QLatin1String("button"))
            click(frmBithSearch, "CloseBtn");
        else if (way == QLatin1String("escape"))
            QTest::keyClick(frmBithSearch, Qt::Key_Escape);
        else if (way == QLatin1String("titlebar"))
            frmBithSearch->windowHandle()->close();
        else if (way == QLatin1String("close"))
            frmBithSearch->close();
        else
            frmBithSearch->hide();
        // QTRY_VERIFY is used because closing and hiding take effect through events.
        QTRY_VERIFY(listShown(w));
        // The command "全部" shows them too.
        w.runCommand(QStringLiteral("全部"));
        QVERIFY(listShown(w));
        // The list holds the one person added in init.
        QCOMPARE(w.grid()->gridModel()->rowCount(), 1);
    }

    // "全部" brings the tree and the list back even while the birthday screen stays open.
    void showAllBringsTheListBack()
    {
        TfrmMain w;
        QVERIFY(w.FormShow());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!listShown(w));
        w.runCommand(QStringLiteral("全部"));
        QVERIFY(listShown(w));
    }

    // A department added on the departments screen is in the main tree once the screen closes;
    // a department opened in the tree stays open.
    void departmentAddedShowsInTree()
    {
        // The birthday reminder is off, so no screen opens at start-up.
        DM->exec("update baseset set IsBirth=0");
        // Sales has haschild=1, with East under it.
        DM->exec("insert into department_set (id, department, pid, department_bak, haschild) values "
                 "(1, 'Sales', 0, '部门列表/Sales', 1), (2, 'East', 1, 'Sales/East', 0)");
        TfrmMain w;
        QVERIFY(w.FormShow());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTreeWidgetItem *sales = deptGroup(w)->child(0);
        QCOMPARE(sales->text(0).trimmed(), QStringLiteral("Sales"));
        sales->setExpanded(true);
        QCOMPARE(children(sales), QStringList{"East"});
        // Runs when the command below opens the departments screen modally. Each inner handler is
        // set before its TBtnAdd click, because each add opens its own modal entry dialog.
        TestEnv::whenModal([](QWidget *screen) {
            auto *f = qobject_cast<TfrmDepartSet *>(screen);
            QVERIFY(f);
            // Adding with the screen's first top-level node current puts Finance beside Sales in
            // the main tree.
            f->tree()->setCurrentItem(f->tree()->topLevelItem(0));
            TestEnv::whenModal([](QWidget *entry) {
                entry->findChild<QLineEdit *>("Edtbmmc")->setText("Finance");
                click(entry, "BtnSave");
            });
            click(screen, "TBtnAdd");
            // With Sales current, West is added under it.
            f->tree()->setCurrentItem(f->findPath({"Sales"}));
            TestEnv::whenModal([](QWidget *entry) {
                entry->findChild<QLineEdit *>("Edtbmmc")->setText("West");
                click(entry, "BtnSave");
            });
            click(screen, "TBtnAdd");
            click(screen, "TBtnClose");
        });
        w.runCommand(QStringLiteral("部门类型设置"));
        // No message is shown: the adds and the reload all succeed.
        QCOMPARE(TestEnv::messages(), QStringList{});
        QCOMPARE(children(deptGroup(w)), (QStringList{"Sales", "Finance"}));
        // Sales is read from the tree again after the screen closed; it kept its expanded state
        // and now lists West too.
        sales = deptGroup(w)->child(0);
        QVERIFY(sales->isExpanded());
        QCOMPARE(children(sales), (QStringList{"East", "West"}));
    }
};

QTEST_MAIN(TestMainArea)
#include "tst_mainarea.moc"
