/*
 * Qt Test suite that runs the application's screens on an offscreen 1366×768 desktop and checks
 * how they fit, which keys they take, how wide their columns are and which icons they show. main
 * writes a one-screen platform configuration to the temp folder, points the offscreen platform at
 * it, installs the standard UI and runs TestScreens. Before every test, init builds a fresh
 * database holding two people and enables UiHooks, so message boxes are recorded. Modal screens
 * are caught by closeNextModal, which registers a callback through TestEnv::whenModal; the
 * callback fills a shared Seen record and closes the screen. onDesk then checks that frame, with
 * an assumed title bar added, against the available desktop.
 */
#include "app/standardui.h"
#include "ground/listkeys.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "mainwindow/dispatch.h"
#include "mainwindow/mainwindow.h"
#include "output/reportpreview.h"
#include "output/reportrender.h"
#include "records/baseadd.h"
#include "reference/dictionaries.h"
#include "reference/dictset.h"
#include "tools/youbian.h"
#include "subrecords/gongzi.h"
#include "subrecords/ldht.h"
#include "testenv.h"
#include "uitest.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

// The screens on a 1366×768 laptop: every top-level screen fits the desktop,
// the lists' keyboard commands, columns wide enough for their values, the
// toolbars' icons and the note on a filtered list.
class TestScreens : public QObject {
    Q_OBJECT

    static void person(const QString &bid, const QString &name)
    {
        // Every person gets the same sex, dates and department, so rows differ only by BID and
        // name, which are bound in order to the two placeholders.
        DM->exec("insert into baseinfo (BID,Name,Sex,BirthDate,EmployDate,Department) values (?,?,'男','1990-05-06','2015-03-01','生产部')",
                 {bid, name});
    }
    // Both the result of FormShow and startupDone must be true before a test sends commands or
    // keys to the main window.
    static void start(TfrmMain &w)
    {
        QVERIFY(w.FormShow());
        QVERIFY(w.startupDone());
    }
    // Title and geometry of the next modal screen, which is then closed.
    struct Seen {
        // Stays empty until the modal callback runs, so tests poll this field to learn that a
        // screen appeared.
        QString title;
        // The frame as the offscreen platform reports it, without a title bar; onDesk adds one.
        QRect frame;
        // size is the screen's real size when it was seen and minimum its minimumSizeHint;
        // comparing them catches a layout squeezed below what it needs.
        QSize size, minimum;
    };
    // HC_SHOTS=<folder>: a picture of a screen, to look at.
    static void shot(QWidget *w, const QString &name)
    {
        // Without the variable there is no wait and no file, so normal runs are not slowed.
        if (!qEnvironmentVariableIsSet("HC_SHOTS"))
            return;
        // The 200 ms wait processes pending events, so layout and painting are done before the
        // grab.
        QTest::qWait(200);
        // The file is the given name plus .png in the HC_SHOTS folder; closeNextModal passes
        // objectName and window title joined by an underscore.
        w->grab().save(qEnvironmentVariable("HC_SHOTS") + u'/' + name + QStringLiteral(".png"));
    }
    // (A poll that finds no screen stays behind: it holds its own record.)
    static std::shared_ptr<Seen> closeNextModal()
    {
        // Shared because the callback can run after this function returns, and the caller reads
        // the same record afterwards.
        auto seen = std::make_shared<Seen>();
        // The lambda holds its own copy of the shared_ptr, so the record outlives the caller's
        // copy for as long as the callback is kept.
        TestEnv::whenModal([seen](QWidget *w) {
            shot(w, w->objectName() + u'_' + w->windowTitle());
            seen->title = w->windowTitle();
            seen->frame = w->frameGeometry();
            seen->size = w->size();
            seen->minimum = w->minimumSizeHint();
            // Closing the screen here lets the action that opened it return, so the test can go
            // on.
            w->close();
        });
        return seen;
    }
    // The window with its title bar (which the offscreen desktop does not draw).
    static QRect withTitleBar(const QRect &frame) { return frame.adjusted(0, -kTitleBar, 0, 0); }
    // Assumed title bar height in pixels. Example: a frame at y=40 that is 700 high becomes y=10
    // and 730 high in withTitleBar.
    static constexpr int kTitleBar = 30;
    static bool onDesk(const QRect &frame)
    {
        // initTestCase checks that this area is 1366×768.
        QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        QRect outer = withTitleBar(frame);
        // An outer rect that starts above the desktop is moved down to the desktop's top without
        // changing its height. Example: a frame at y=0 that is 740 high gives an outer rect from
        // −30 that is 770 high; moved to 0, it still exceeds 768, so the check fails.
        outer.moveTop(qMax(outer.top(), desk.top()));
        // Every edge must lie inside the desktop; a 1020 wide window at x=400 ends at 1420, past
        // 1366, and fails.
        return desk.contains(outer);
    }
    static QString modalTitleAfter(const std::function<void()> &action)
    {
        // The callback is registered before the action, so it is waiting when the modal screen
        // opens.
        const auto seen = closeNextModal();
        action();
        // If a modal widget is still active after qWaitFor's default timeout, a marker text is
        // returned so comparisons fail with a readable value.
        if (!QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }))
            return QStringLiteral("(still open)");
        // Empty if no modal screen appeared, for example when the action only produced a message
        // box.
        return seen->title;
    }
    static void keyTo(QWidget *w, QKeySequence key)
    {
        // Only the first key of the sequence is sent; every key in the data is a single
        // combination.
        const QKeyCombination k = key[0];
        QTest::keyClick(w, k.key(), k.keyboardModifiers());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        TestEnv::scriptLogin();
        // Confirms that main's screen configuration took effect; every size check in the suite
        // assumes this desktop.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1366, 768));
    }
    void init()
    {
        // Each test starts from a fresh database, so rows inserted by one test never reach the
        // next.
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        UiHooks::enable(true);
        CurrentOperator = QStringLiteral("管理员");
        // The operator, LeaveReleased and the baseset flags get the same values before every test,
        // so no test inherits them from another.
        LeaveReleased = false;
        DM->exec("update baseset set IsBirth=0, ishetong=0, iszhen=0, isjia=0");
        // Two people give the main grid a row 0 to select, and let sub-lists join contract and
        // wage rows on BID 001 and 002.
        person("001", "张三");
        person("002", "李四");
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // Every screen the menus open, at 1366×768: on the desktop, not squeezed
    // below what its layout needs.
    void screensFitTheDesktop_data()
    {
        // One row per menu command, named by the command text itself.
        QTest::addColumn<QString>("command");
        for (const char *c :
             {"重新登陆", "修改口令", "添加或删除操作员", "设置操作员权限", "单位信息修改", "自定义项目名称", "其它参数设置",
              "民族类型设置", "部门类型设置", "档案登记", "修改", "查询", "导出EXCEL", "EXCEL导入", "劳动合同", "日常培训",
              "证件资料", "岗位情况", "工资收入", "工伤情况", "请销假情况", "党费管理", "员工调动", "员工调动查询", "员工离职",
              "员工离职查询", "离职员工历史档案", "员工复职", "员工复职查询", "按部门类型统计", "数据备份", "数据恢复",
              "通讯录", "日常记事", "邮编区号查询", "身份证号查询", "万年历", "设置表格列显示"})
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    void screensFitTheDesktop()
    {
        QFETCH(QString, command);
        TfrmMain w;
        w.show();
        start(w);
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        // The main window must fit the desktop before the screens it opens are checked.
        QVERIFY(w.minimumSizeHint().width() <= desk.width() && w.minimumSizeHint().height() <= desk.height());
        // Selecting row 0 gives the commands that act on the current person a record to open.
        w.grid()->selectRow(0);
        const auto seen = closeNextModal();
        w.runCommand(command);
        // If no title appears in time, the first message box's text is printed to show what
        // appeared instead.
        QTRY_VERIFY2(!seen->title.isEmpty(), qPrintable(UiHooks::shown().value(0).text));
        // The failure message gives title, position and size, for example a frame at 0,0 that is
        // 1366×800.
        QVERIFY2(onDesk(seen->frame), qPrintable(QStringLiteral("%1: %2,%3 %4×%5")
                                                            .arg(seen->title)
                                                            .arg(seen->frame.x())
                                                            .arg(seen->frame.y())
                                                            .arg(seen->frame.width())
                                                            .arg(seen->frame.height())));
        // A screen smaller than its minimumSizeHint in either direction has its layout squeezed.
        QVERIFY2(seen->size.width() >= seen->minimum.width() && seen->size.height() >= seen->minimum.height(),
                 qPrintable(seen->title));
    }

    // The record form scrolls at 1366×768 and shows everything at its own size.
    void recordFormScrollsOnlyWhenLow()
    {
        TfrmMain w;
        start(w);
        // Shown without exec, so the test can inspect the form while it is open.
        TfrmBaseAdd f(&w);
        f.show();
        QVERIFY(onDesk(f.frameGeometry()));
        QCOMPARE(f.width(), 1020);
        auto *scroll = f.findChild<QScrollArea *>(QStringLiteral("FormScroll"));
        QVERIFY(scroll);
        // The last controls can be scrolled to.
        scroll->ensureWidgetVisible(f.findChild<QWidget *>(QStringLiteral("ZFGJJEdt")));
        // ZFGJJEdt is the control the test treats as last; after ensureWidgetVisible it must lie
        // wholly inside the viewport.
        QWidget *last = f.findChild<QWidget *>(QStringLiteral("ZFGJJEdt"));
        // Maps the control's top-left corner into viewport coordinates, so that its whole rect can
        // be tested against the visible area.
        const QPoint at = last->mapTo(scroll->viewport(), QPoint(0, 0));
        QVERIFY(scroll->viewport()->rect().contains(QRect(at, last->size())));
        // A larger desktop: the whole form without a scroll bar.
        f.resize(1020, 800);
        // At 800 high, taller than the 768 desktop, all content fits; the scroll bar's maximum
        // drops to 0 once the layout has updated, hence the retrying compare.
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
    }

    // The print preview starts inside the desktop.
    void previewFits()
    {
        // A report with only a title is enough to size the preview window.
        Report::PreparedReport r;
        r.title = QStringLiteral("劳动合同");
        TRMPreviewForm p(r);
        p.show();
        QVERIFY(onDesk(p.frameGeometry()));
    }

    // The lists' keys, from the list or from a toolbar button.
    // The dictionary and postal-code lists take the same keys through their own buttons.
    void otherListsKeys_data()
    {
        // Each row names a list, a key and whether that key is expected to close the list.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("closes");
        for (const char *screen : {"dictionary", "postal"}) {
            // Rows are named like "postal Ctrl+N"; Ctrl+N is expected to open a modal screen and
            // leave the list open.
            QTest::addRow("%s Ctrl+N", screen) << screen << QKeySequence(Qt::CTRL | Qt::Key_N) << false;
        }
    }
    void otherListsKeys()
    {
        QFETCH(QString, screen);
        QFETCH(QKeySequence, key);
        QFETCH(bool, closes);
        // The postal list is built directly and the dictionary list from the worktype_set kind;
        // unique_ptr deletes either one at the end of the row.
        std::unique_ptr<QDialog> list(screen == QLatin1String("postal")
                                          ? static_cast<QDialog *>(new TfrmYouBian)
                                          : Dictionaries::createList(*Dictionaries::kind("worktype_set"), nullptr));
        list->show();
        // Keys reach the active window, so activation is requested explicitly and then waited for.
        QApplication::setActiveWindow(list.get());
        QVERIFY(QTest::qWaitForWindowActive(list.get()));
        if (closes) {
            keyTo(list.get(), key);
            QVERIFY(!list->isVisible());
        } else {
            const QString title = modalTitleAfter([&] { keyTo(list.get(), key); });
            // Both an empty title (no screen appeared) and the marker (the screen never closed)
            // fail the row.
            QVERIFY2(!title.isEmpty() && title != QLatin1String("(still open)"), qPrintable(title));
            QVERIFY(list->isVisible());
        }
    }

    void listKeys_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("fromList");
        // outcome is either an expected window title or one of the keywords closed, ask, all and
        // print.
        QTest::addColumn<QString>("outcome");
        QTest::newRow("Ctrl+N") << QKeySequence(Qt::CTRL | Qt::Key_N) << false << "劳动合同信息录入";
        QTest::newRow("F2") << QKeySequence(Qt::Key_F2) << false << "劳动合同信息修改";
        QTest::newRow("Enter in the list") << QKeySequence(Qt::Key_Return) << true << "劳动合同信息修改";
        QTest::newRow("Ctrl+F") << QKeySequence(Qt::CTRL | Qt::Key_F) << true << "查询系统";
        QTest::newRow("Del in the list") << QKeySequence(Qt::Key_Delete) << true << "ask";
        QTest::newRow("Escape from the list") << QKeySequence(Qt::Key_Escape) << true << "closed";
        QTest::newRow("Escape from a button") << QKeySequence(Qt::Key_Escape) << false << "closed";
        QTest::newRow("F5 shows every row") << QKeySequence(Qt::Key_F5) << false << "all";
        QTest::newRow("Ctrl+P prints") << QKeySequence(Qt::CTRL | Qt::Key_P) << false << "print";
    }
    void listKeys()
    {
        QFETCH(QKeySequence, key);
        QFETCH(bool, fromList);
        QFETCH(QString, outcome);
        // One contract for each of the two people, so the list shows two rows and a filter on 001
        // leaves one.
        DM->exec("insert into ldht (BID, StartDate, EndDate) values ('001','2020-01-01','2026-11-30'),"
                 "('002','2021-01-01','2026-12-31')");
        Tfrmldht list;
        list.show();
        QApplication::setActiveWindow(&list);
        QVERIFY(QTest::qWaitForWindowActive(&list));
        QCOMPARE(list.grid()->gridModel()->rowCount(), 2);
        QCOMPARE(list.filterText(), QString());
        // fromList sends keys to the grid; otherwise they go to the refresh button, to prove the
        // keys work from a toolbar button too.
        QWidget *target = fromList ? static_cast<QWidget *>(list.grid()) : list.toolButton(QStringLiteral("RefreshBtn"));
        target->setFocus();
        if (outcome == QLatin1String("closed")) {
            keyTo(target, key);
            QVERIFY(!list.isVisible());
        } else if (outcome == QLatin1String("ask")) {
            // Answering No to the confirmation means nothing is deleted, so the count stays at 2.
            UiHooks::answerNext(QMessageBox::No);
            keyTo(target, key);
            QCOMPARE(UiHooks::shown().size(), 1);
            QVERIFY2(UiHooks::shown()[0].icon == Msg::Icon::Question, qPrintable(UiHooks::shown()[0].text));
            QCOMPARE(UiHooks::shown()[0].icon, Msg::Icon::Question);
            QCOMPARE(UiTest::count("select count(*) from ldht"), 2);
        } else if (outcome == QLatin1String("all")) {
            // Filtering on BID 001 leaves one row and a note that starts with the filtered count.
            list.loadList(QStringLiteral("ldht.BID=?"), {QStringLiteral("001")});
            QCOMPARE(list.grid()->gridModel()->rowCount(), 1);
            QVERIFY(list.filterText().startsWith(QStringLiteral("已筛选：1 条")));
            shot(&list, QStringLiteral("filtered_list"));
            // F5 clears the filter: both rows come back and the note is empty.
            keyTo(target, key);
            QCOMPARE(list.grid()->gridModel()->rowCount(), 2);
            QCOMPARE(list.filterText(), QString());
        } else if (outcome == QLatin1String("print")) {
            // The template is there: the preview; without it, the message of a missing template.
            const bool haveTemplate = QFile::exists(TestEnv::programDir() + QStringLiteral("/report/ldht.rmf"));
            const QString title = modalTitleAfter([&] { keyTo(target, key); });
            if (haveTemplate)
                QVERIFY2(title.startsWith(QStringLiteral("打印预览")), qPrintable(title));
            else
                QVERIFY(UiHooks::shown().value(0).text.contains(QStringLiteral("ldht.rmf")));
        } else {
            // Rows that name a title must open exactly that screen and show no message box.
            QCOMPARE(modalTitleAfter([&] { keyTo(target, key); }), outcome);
            QVERIFY2(UiHooks::shown().isEmpty(), qPrintable(UiHooks::shown().value(0).text));
        }
    }

    // Dates and amounts are not cut in the lists.
    void columnsShowWholeValues()
    {
        // Start1 and End1 give a second date pair, so more date columns carry values.
        DM->exec("insert into ldht (BID, StartDate, EndDate, Start1, End1) values "
                 "('001','2020-01-01','2026-11-30','2026-12-01','2028-11-30')");
        // Amounts up to eight integer digits with decimals give the widest numeric text to fit.
        DM->exec("insert into gongzi (BID, Gz1, Gz2, Gz12) values ('001', 123456.78, 98765432.10, 1234567.89)");
        Tfrmldht contracts;
        Tfrmgongzi wages;
        for (TSubListForm *list : {static_cast<TSubListForm *>(&contracts), static_cast<TSubListForm *>(&wages)}) {
            list->show();
            DBGridEh *g = list->grid();
            QCOMPARE(g->gridModel()->rowCount(), 1);
            // Lets pending layout and column sizing run before widths are read.
            QCoreApplication::processEvents();
            const QFontMetrics cell(g->font());
            for (int c = 0; c < g->gridModel()->columnCount(); ++c) {
                if (g->isColumnHidden(c))
                    continue;
                const QString value = g->gridModel()->index(0, c).data().toString();
                const int width = g->horizontalHeader()->sectionSize(c);
                // The text needs 8 px of room beyond its width; a value 80 px wide needs a column
                // of at least 88.
                QVERIFY2(cell.horizontalAdvance(value) + 8 <= width, qPrintable(QStringLiteral("%1 in %2px").arg(value).arg(width)));
            }
        }
    }

    // Every toolbar button has its icon; export and import are told apart.
    void toolbarIcons()
    {
        Tfrmldht list;
        for (const char *name : {"AddBtn", "EditBtn", "DeleteBtn", "SearchBtn", "RefreshBtn", "ExportBtn", "AlertBtn",
                                 "PrintBtn", "PrintEditBtn", "CloseBtn"}) {
            QToolButton *b = list.toolButton(QString::fromLatin1(name));
            // The button name is the failure message, so a missing icon or button is named.
            QVERIFY2(b && !b->icon().isNull(), name);
        }
        // The reminder button's arrow has a part of its own, off the caption.
        QToolButton *alert = list.toolButton(QStringLiteral("AlertBtn"));
        // MenuButtonPopup gives the arrow its own clickable area next to the caption.
        QCOMPARE(alert->popupMode(), QToolButton::MenuButtonPopup);
        TfrmMain w;
        auto *out = w.findChild<QToolButton *>(QStringLiteral("TBtn_Export"));
        auto *in = w.findChild<QToolButton *>(QStringLiteral("TBtn_In_Excel"));
        QVERIFY(out && in);
        // The icons are compared as 32 px images, so two icons that draw the same picture count as
        // the same.
        QVERIFY(out->icon().pixmap(32).toImage() != in->icon().pixmap(32).toImage());
    }

    // The main list's keys reach the main window's commands.
    void mainListKeys()
    {
        TfrmMain w;
        w.show();
        start(w);
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.grid()->setFocus();
        w.grid()->selectRow(0);
        shot(&w, QStringLiteral("main_window"));
        QCOMPARE(modalTitleAfter([&] { QTest::keyClick(w.grid(), Qt::Key_F2); }), QStringLiteral("人事档案信息修改"));
        QApplication::setActiveWindow(&w);  // the window manager's part after a modal screen
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Ctrl+N on the grid must open the entry screen, just as F2 opened the edit screen.
        QCOMPARE(modalTitleAfter([&] { QTest::keyClick(w.grid(), Qt::Key_N, Qt::ControlModifier); }),
                 QStringLiteral("人事档案信息录入"));
        // Escape leaves the main window open.
        QTest::keyClick(w.grid(), Qt::Key_Escape);
        // The main grid does not close its window on Escape, unlike the sub-lists in listKeys.
        QVERIFY(w.isVisible());
    }
};

int main(int argc, char **argv)
{
    // A 1366×768 desktop, the most common office laptop.
    const QByteArray config = QDir::tempPath().toLocal8Bit() + "/hcperson-screens-" + QByteArray::number(QCoreApplication::applicationPid()) + ".json";
    QFile f(QString::fromLocal8Bit(config));
    // Without the configuration file no test runs, and the exit code is 1.
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    // One screen at 0,0, 1366×768 at 96 dpi with device pixel ratio 1.
    f.write(R"({"screens":[{"name":"laptop","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    f.close();
    // Offscreen unless a display is asked for (pictures under Xvfb).
    if (qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")) == QLatin1String("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    // Must come after qputenv, because the platform is chosen when QApplication is constructed.
    QApplication app(argc, argv);
    installStandardUi(app);
    TestScreens t;
    // argc and argv also go to qExec, so test selection and output options on the command line
    // apply.
    const int rc = QTest::qExec(&t, argc, argv);
    // The configuration file is removed after the run; the exit code is the test result.
    f.remove();
    return rc;
}

#include "tst_screens.moc"
