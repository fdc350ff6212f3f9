#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "mainwindow/dispatch.h"
#include "output/dbchart.h"
#include "output/xlsxreader.h"
#include "testenv.h"
#include "zippart.h"
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QFile>
#include <QGraphicsTextItem>
#include <QImageReader>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QValueAxis>
#include <QtTest>

// The statistics: groups and bands counted from the active records, the
// percentages, the screen's chart and table, its rights check, the saved
// bitmap and the exported workbook.
class TestChart : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    static void add(const QString &bid, const QVariantMap &values, int sflz = 0)
    {
        QStringList cols = {"BID", "Name", "sflz"};
        QVariantList binds = {bid, QStringLiteral("员工") + bid, sflz};
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            cols << it.key();
            binds << it.value();
        }
        DM->exec(QStringLiteral("insert into baseinfo (%1) values (%2)")
                     .arg(cols.join(u','), QStringList(cols.size(), QStringLiteral("?")).join(u',')),
                 binds);
    }
    static QVariant nullOf(QMetaType::Type t) { return QVariant(QMetaType(t)); }

    // "label=count=percent" per group, in order.
    static QStringList rows(const Statistics::Result &r)
    {
        QStringList out;
        for (int i = 0; i < r.groups.size(); ++i)
            out << QStringLiteral("%1=%2=%3").arg(r.groups[i].label).arg(r.groups[i].count).arg(r.percent(i));
        return out;
    }
    static QStringList tableRows(const QTreeWidget *t)
    {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            out << t->topLevelItem(i)->text(0) + u'=' + t->topLevelItem(i)->text(1) + u'=' + t->topLevelItem(i)->text(2);
        return out;
    }
    // The chart as drawn: "label=height" per bar, and the bar's colour.
    static QStringList bars(QChart *chart, QList<QColor> *colours = nullptr)
    {
        QStringList out;
        auto *series = qobject_cast<QStackedBarSeries *>(chart->series().value(0));
        auto *axis = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
        if (!series || !axis)
            return out;
        for (int i = 0; i < axis->count(); ++i) {
            qreal height = 0;
            QColor colour;
            for (QBarSet *s : series->barSets()) {
                if (s->at(i) != 0) {
                    height += s->at(i);
                    colour = s->color();
                }
            }
            out << plain(axis->at(i)) + u'=' + QString::number(height);
            if (colours)
                *colours << colour;
        }
        return out;
    }
    // Every text the chart draws, as drawn (a text cut short ends in "...").
    static QStringList drawnTexts(QChartView *view)
    {
        QCoreApplication::processEvents();
        QStringList out;
        for (QGraphicsItem *item : view->scene()->items())
            if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->isVisible())
                out << plain(t->toPlainText());
        return out;
    }
    // Chart texts as read (blanks are drawn as no-break spaces).
    static QString plain(QString s) { return s.replace(QChar(0x00A0), u' '); }
    void addSexCase()
    {
        for (const char *b : {"1", "2", "3"})
            add(QString::fromLatin1(b), {{"Sex", QStringLiteral("男")}});
        for (const char *b : {"4", "5"})
            add(QString::fromLatin1(b), {{"Sex", QStringLiteral("女")}});
        // resigned: never counted, neither in a group nor in the base
        add("6", {{"Sex", QStringLiteral("男")}}, 1);
        add("7", {{"Sex", QStringLiteral("女")}}, 1);
    }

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
        CurrentOperator = QStringLiteral("管理员");
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // Three men and two women: bars 3 and 2, 60.00% and 40.00%; resigned records never count.
    void sexStatisticOnScreen()
    {
        addSexCase();
        TfrmDB_Chart dlg(0);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("统计分析图表"));
        QCOMPARE(dlg.CountListBox->count(), 13);
        QCOMPARE(dlg.CountListBox->item(0)->text(), QStringLiteral("性    别"));
        QCOMPARE(dlg.CountListBox->item(12)->text(), QStringLiteral("年    龄"));
        QCOMPARE(dlg.CountListBox->currentRow(), 0);
        QCOMPARE(dlg.currentIndex(), 0);

        // chart tab first: picture yes, workbook no
        QCOMPARE(dlg.PageControl1->currentIndex(), 0);
        QVERIFY(dlg.CmdExport->isEnabled());
        QVERIFY(!dlg.ExcelBtn->isEnabled());
        QChart *chart = dlg.DBChart2->chart();
        QCOMPARE(plain(chart->title()), QStringLiteral("按“性别”统计人数"));
        QList<QColor> colours;
        const QStringList shown = bars(chart, &colours);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.contains(QStringLiteral("男=3")));
        QVERIFY(shown.contains(QStringLiteral("女=2")));
        QVERIFY(colours[0] != colours[1]);
        QCOMPARE(chart->axes(Qt::Horizontal).value(0)->titleText(), QStringLiteral("类型"));
        QCOMPARE(chart->axes(Qt::Vertical).value(0)->titleText(), QStringLiteral("人数"));

        // table tab: the other way round, rows with percentages of all active records
        dlg.PageControl1->setCurrentIndex(1);
        QVERIFY(!dlg.CmdExport->isEnabled());
        QVERIFY(dlg.ExcelBtn->isEnabled());
        QCOMPARE(dlg.ListView1->headerItem()->text(0), QStringLiteral("性    别"));
        QCOMPARE(dlg.ListView1->headerItem()->text(1), QStringLiteral("人数"));
        QCOMPARE(dlg.ListView1->headerItem()->text(2), QStringLiteral("所占百分比(%)"));
        QCOMPARE(dlg.ListView1->columnWidth(0), 200);
        QStringList table = tableRows(dlg.ListView1);
        QCOMPARE(table.takeLast(), QStringLiteral("合计=5=100.00%"));
        table.sort();
        QStringList expected = {QStringLiteral("男=3=60.00%"), QStringLiteral("女=2=40.00%")};
        expected.sort();
        QCOMPARE(table, expected);

        // another statistic while the table shows rebuilds both
        dlg.CountListBox->setCurrentRow(12);
        QCOMPARE(dlg.ListView1->headerItem()->text(0), QStringLiteral("年    龄"));
        QCOMPARE(dlg.ListView1->topLevelItemCount(), 8);  // six bands, "未知" (no birth dates), the total
        QCOMPARE(tableRows(dlg.ListView1).value(6), QStringLiteral("未知=5=100.00%"));
        QCOMPARE(tableRows(dlg.ListView1).last(), QStringLiteral("合计=5=100.00%"));
        dlg.PageControl1->setCurrentIndex(0);
        QVERIFY(dlg.CmdExport->isEnabled());
        QVERIFY(!dlg.ExcelBtn->isEnabled());
        QCOMPARE(plain(dlg.DBChart2->chart()->title()), QStringLiteral("按“年龄”统计人数"));

        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }

    void ageInYears_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("age");
        const QDateTime morning(QDate(2025, 6, 15), QTime(0, 0, 1));
        QTest::newRow("7305 days: 20") << morning.date().addDays(-7305) << morning << 20;
        QTest::newRow("7304 days: 19") << morning.date().addDays(-7304) << morning << 19;
        QTest::newRow("at midnight, 7305 days") << morning.date().addDays(-7305) << QDateTime(morning.date(), QTime(0, 0)) << 20;
        // third birthday reached, but no leap day in between: 1095 days < 3 average years
        QTest::newRow("birthday before the average years")
            << QDate(2000, 3, 1) << QDateTime(QDate(2003, 3, 1), QTime(8, 0)) << 2;
        QTest::newRow("35 years and a month") << QDate(1990, 5, 1) << morning << 35;
        QTest::newRow("born today") << morning.date() << morning << 0;
        QTest::newRow("future date") << morning.date().addDays(3) << morning << -1;
    }
    void ageInYears()
    {
        QFETCH(QDate, birth);
        QFETCH(QDateTime, now);
        QFETCH(int, age);
        QCOMPARE(Statistics::ageInYears(birth, now), age);
    }

    void ageBands()
    {
        const QDate today = QDate::currentDate();
        add("a1", {{"BirthDate", today.addDays(-7305)}});        // exactly 20 average years
        add("a2", {{"BirthDate", today.addDays(-7304)}});        // a day later born: below 20
        add("a3", {{"BirthDate", today.addYears(-35).addMonths(-2)}});
        add("a4", {{"BirthDate", today.addYears(-35).addMonths(-2)}});  // same day, aged 35
        add("a5", {{"BirthDate", today.addYears(-70)}});
        add("a6", {{"BirthDate", nullOf(QMetaType::QDate)}});
        add("a7", {{"BirthDate", today.addYears(-45)}}, 1);  // resigned
        const Statistics::Result r = Statistics::compute(Statistics::AgeIndex);
        QCOMPARE(rows(r), (QStringList{"20岁以下=1=16.67%", "20-29岁=1=16.67%", "30-39岁=2=33.33%", "40-49岁=0=0.00%",
                                       "50-59岁=0=0.00%", "60岁以上=1=16.67%", "未知=1=16.67%"}));
        QCOMPARE(r.total, 6);

        // without records lacking a birth date there is no seventh band
        DM->exec("delete from baseinfo where BID='a6'");
        QCOMPARE(Statistics::compute(Statistics::AgeIndex).groups.size(), 6);
    }

    // Empty or NULL values are a group "未知" counted by its records; groups come ordered by value.
    void unknownGroupAndOrder()
    {
        add("1", {{"Nation", QStringLiteral("满族")}, {"gl", 10}, {"bdwgl", 3}});
        add("2", {{"Nation", nullOf(QMetaType::QString)}, {"gl", 2}, {"bdwgl", nullOf(QMetaType::Int)}});
        add("3", {{"Nation", QStringLiteral("")}, {"gl", nullOf(QMetaType::Int)}, {"bdwgl", nullOf(QMetaType::Int)}});
        add("4", {{"Nation", QStringLiteral("汉族")}, {"gl", 10}, {"bdwgl", 0}});
        add("5", {{"Nation", QStringLiteral("汉族")}, {"gl", 5}, {"bdwgl", 3}});

        const Statistics::Result nation = Statistics::compute(1);
        QCOMPARE(nation.total, 5);
        QCOMPARE(nation.groups.last().label, QStringLiteral("未知"));
        QCOMPARE(nation.groups.last().count, 2);
        QCOMPARE(nation.percent(int(nation.groups.size()) - 1), QStringLiteral("40.00%"));
        QCOMPARE(nation.groups.size(), 3);
        // the same order every time, whatever order the rows were written in
        QSqlQuery q = DM->run("select Nation from baseinfo where sflz=0 and Nation<>'' group by Nation order by Nation");
        QStringList dbOrder;
        while (q.next())
            dbOrder << q.value(0).toString();
        QCOMPARE((QStringList{nation.groups[0].label, nation.groups[1].label}), dbOrder);

        // seniority: numeric order, "年" after each number, none after "未知"
        QCOMPARE(rows(Statistics::compute(6)),
                 (QStringList{"2年=1=20.00%", "5年=1=20.00%", "10年=2=40.00%", "未知=1=20.00%"}));
        QCOMPARE(rows(Statistics::compute(11)), (QStringList{"0年=1=20.00%", "3年=2=40.00%", "未知=2=40.00%"}));

        // a value that reads "未知" joins the group of records without a value
        add("6", {{"Nation", QStringLiteral("未知")}});
        const Statistics::Result again = Statistics::compute(1);
        QCOMPARE(again.groups.last().label, QStringLiteral("未知"));
        QCOMPARE(again.groups.last().count, 3);
        QCOMPARE(again.groups.size(), 3);
    }

    // No active records: no groups (six empty bands for age), every percentage 0.00%.
    void emptyDatabase()
    {
        add("9", {{"Sex", QStringLiteral("男")}, {"BirthDate", QDate(1980, 1, 1)}}, 1);
        QCOMPARE(Statistics::percentText(0, 0), QStringLiteral("0.00%"));
        QCOMPARE(Statistics::percentText(1, 3), QStringLiteral("33.33%"));
        QCOMPARE(Statistics::percentText(1, 8), QStringLiteral("12.50%"));
        QCOMPARE(Statistics::compute(0).groups.size(), 0);

        TfrmDB_Chart dlg(Statistics::AgeIndex);
        dlg.show();
        dlg.PageControl1->setCurrentIndex(1);
        QCOMPARE(tableRows(dlg.ListView1), (QStringList{"20岁以下=0=0.00%", "20-29岁=0=0.00%", "30-39岁=0=0.00%",
                                                        "40-49岁=0=0.00%", "50-59岁=0=0.00%", "60岁以上=0=0.00%",
                                                        "合计=0=0.00%"}));
        dlg.CountListBox->setCurrentRow(0);
        QCOMPARE(dlg.ListView1->topLevelItemCount(), 0);
        QVERIFY(dlg.DBChart2->chart());
        dlg.PageControl1->setCurrentIndex(0);
        QTRY_VERIFY(drawnTexts(dlg.DBChart2).contains(QStringLiteral("人数")));
        if (qEnvironmentVariableIsSet("HC_SHOTS")) {
            QTest::qWait(200);
            dlg.grab().save(qEnvironmentVariable("HC_SHOTS") + QStringLiteral("/chart_empty.png"));
        }
        QVERIFY(UiHooks::shown().isEmpty());
    }

    // A refused right leaves the previous statistic (chart, table and list item) as it was.
    void refusedRightKeepsPrevious()
    {
        addSexCase();
        DM->exec("insert into operator (username, userpass, sextong, agetong) values ('张三', 'x', 1, 0)");
        CurrentOperator = QStringLiteral("张三");
        TfrmDB_Chart dlg(0);
        dlg.show();
        QCOMPARE(dlg.currentIndex(), 0);
        dlg.CountListBox->setCurrentRow(Statistics::AgeIndex);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|对不起，您没有这个权限！"});
        QCOMPARE(UiHooks::shown().value(0).icon, Msg::Icon::Information);
        QCOMPARE(dlg.currentIndex(), 0);
        QTRY_COMPARE(dlg.CountListBox->currentRow(), 0);
        QCOMPARE(plain(dlg.DBChart2->chart()->title()), QStringLiteral("按“性别”统计人数"));
        QCOMPARE(bars(dlg.DBChart2->chart()).size(), 2);

        // the right is read anew on every click
        DM->exec("update operator set agetong=1 where username='张三'");
        dlg.CountListBox->setCurrentRow(Statistics::AgeIndex);
        QCOMPARE(dlg.currentIndex(), Statistics::AgeIndex);
        QCOMPARE(UiHooks::shown().size(), 1);
    }

    // A click on a refused item: once the click is done, the list marks the
    // statistic the chart shows, not the refused one.
    void refusedClickMarksShownItem()
    {
        addSexCase();
        DM->exec("insert into operator (username, userpass, sextong, agetong) values ('张三', 'x', 1, 0)");
        CurrentOperator = QStringLiteral("张三");
        TfrmDB_Chart dlg(0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QListWidget *list = dlg.CountListBox;
        const QRect r = list->visualItemRect(list->item(Statistics::AgeIndex));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(TestEnv::messages(), QStringList{"提示|对不起，您没有这个权限！"});
        QTRY_COMPARE(list->currentRow(), 0);
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(0)});
        QCOMPARE(dlg.currentIndex(), 0);
        QCOMPARE(plain(dlg.DBChart2->chart()->title()), QStringLiteral("按“性别”统计人数"));
    }

    // Titles drop the blanks that pad a caption; blanks between Latin words stay.
    void titleWithoutPadding_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::newRow("padded") << "部    门" << "按“部门”统计人数";
        QTest::newRow("three characters") << "曾 用 名" << "按“曾用名”统计人数";
        QTest::newRow("plain") << "本单位工龄" << "按“本单位工龄”统计人数";
        QTest::newRow("latin words") << "Work  type" << "按“Work type”统计人数";
        QTest::newRow("mixed") << "职称 Level" << "按“职称Level”统计人数";
    }
    void titleWithoutPadding()
    {
        QFETCH(QString, label);
        QFETCH(QString, title);
        QCOMPARE(Statistics::chartTitle(label), title);
    }

    // Many groups (42 seniorities): the bars lie as rows, every label has a
    // row of its own as high as its text, the label column is as wide as the
    // widest label, and the chart scrolls instead of squeezing.
    void manyGroupsStayLegible_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("groups");
        QTest::newRow("工龄, 42 groups") << 6 << 42;
        QTest::newRow("本单位工龄, 30 groups") << 11 << 30;
        QTest::newRow("部门, 12 long names") << 7 << 12;
        QTest::newRow("性别, 2 groups") << 0 << 2;
    }
    void manyGroupsStayLegible()
    {
        QFETCH(int, index);
        QFETCH(int, groups);
        const QString column = QString::fromLatin1(Statistics::kind(index).column);
        for (int g = 0; g < groups; ++g) {
            QVariant v;
            if (index == 0)
                v = g ? QStringLiteral("女") : QStringLiteral("男");
            else if (index == 7)
                v = QStringLiteral("总公司/生产部/第%1车间").arg(g + 1);
            else
                v = g;
            add(QString::number(g + 1), {{column, v}});
        }
        TfrmDB_Chart dlg(index);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QChart *chart = dlg.DBChart2->chart();
        QTRY_VERIFY(chart->plotArea().height() > 0);
        QCoreApplication::processEvents();
        auto *across = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
        auto *down = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Vertical).value(0));
        QBarCategoryAxis *axis = across ? across : down;
        QVERIFY(axis);
        QCOMPARE(int(axis->count()), groups);
        const QFontMetrics fm(axis->labelsFont());
        int widest = 0;
        for (const QString &l : axis->categories())
            widest = qMax(widest, fm.horizontalAdvance(l));
        const QRectF plot = chart->plotArea();
        if (across) {
            // side by side: each label fits under its bar
            QVERIFY2(plot.width() / groups >= widest, qPrintable(QStringLiteral("%1 < %2").arg(plot.width() / groups).arg(widest)));
        } else {
            QVERIFY2(plot.height() / groups >= fm.height(), qPrintable(QStringLiteral("row %1 < %2").arg(plot.height() / groups).arg(fm.height())));
            QVERIFY2(plot.left() >= widest, qPrintable(QStringLiteral("labels %1 < %2").arg(plot.left()).arg(widest)));
            QCOMPARE(chart->axes(Qt::Horizontal).value(0)->titleText(), QStringLiteral("人数"));
            QCOMPARE(axis->titleText(), QStringLiteral("类型"));
            QVERIFY(dlg.DBChart2->height() >= groups * fm.height());
        }
        // every label and both axis titles drawn whole
        const QStringList drawn = drawnTexts(dlg.DBChart2);
        for (const QString &l : axis->categories())
            QVERIFY2(drawn.contains(plain(l)), qPrintable(plain(l) + QStringLiteral(" not in ") + drawn.join(u',')));
        QVERIFY2(drawn.contains(QStringLiteral("人数")) && drawn.contains(QStringLiteral("类型")), qPrintable(drawn.join(u',')));
        if (qEnvironmentVariableIsSet("HC_SHOTS"))  // a picture to look at
            dlg.grab().save(qEnvironmentVariable("HC_SHOTS") + QStringLiteral("/chart_%1.png").arg(QTest::currentDataTag()));
        // the table closes with the total
        dlg.PageControl1->setCurrentIndex(1);
        QCOMPARE(dlg.ListView1->topLevelItemCount(), groups + 1);
        QCOMPARE(tableRows(dlg.ListView1).last(), QStringLiteral("合计=%1=100.00%").arg(groups));
    }

    // Each menu item opens the screen with its statistic preselected.
    void menuItemsPreselect()
    {
        const QList<QPair<QString, int>> items = {
            {"按部门类型统计", 7}, {"按职称类型统计", 8}, {"按职务类型统计", 9}, {"按工种类型统计", 10},
            {"按政治面貌统计", 2}, {"按婚姻状况统计", 3}, {"按文化程度统计", 4}, {"按所学专业统计", 5},
            {"按性别类型统计", 0}, {"按民族类型统计", 1}, {"按人员年龄统计", 12}, {"按本单位工龄统计", 11},
            {"按总工龄统计", 6}};
        for (const auto &item : items) {
            const MainCommand *c = FindCommand(item.first);
            QVERIFY2(c && c->run, qPrintable(item.first));
            QCOMPARE(c->right, QString::fromLatin1(Statistics::kind(item.second).right));
            int shown = -1;
            TestEnv::whenModal([&shown](QWidget *w) {
                if (auto *d = qobject_cast<TfrmDB_Chart *>(w)) {
                    shown = d->currentIndex();
                    d->reject();
                }
            });
            c->run(nullptr);
            QCOMPARE(shown, item.second);
        }
    }

    // Labels from zdsz: a renamed caption, and the default one when the row is missing.
    void labelsFromCaptions()
    {
        DM->exec("update zdsz set zd_name='职称级别', sg=0 where biao='baseinfo' and zd='Technical'");
        DM->exec("delete from zdsz where biao='baseinfo' and zd='WorkType'");
        const QStringList labels = Statistics::listLabels();
        QCOMPARE(labels.size(), 13);
        QCOMPARE(labels[8], QStringLiteral("职称级别"));
        QCOMPARE(labels[10], QStringLiteral("工    种"));
        QCOMPARE(labels[11], QStringLiteral("本单位工龄"));
        TfrmDB_Chart dlg(8);
        dlg.show();
        QCOMPARE(plain(dlg.DBChart2->chart()->title()), QStringLiteral("按“职称级别”统计人数"));
    }

    // "保存图片(&S)" writes a Windows bitmap that reads back as a picture.
    void savedBitmapIsAPicture()
    {
        addSexCase();
        TfrmDB_Chart dlg(0);
        dlg.show();
        const QString base = m_dir.filePath("chart");
        UiHooks::pathNext(base);  // no extension typed: .bmp is added
        dlg.CmdExport->click();
        QVERIFY(UiHooks::shown().isEmpty());
        QImageReader reader(base + ".bmp");
        QCOMPARE(reader.format(), QByteArray("bmp"));
        const QImage img = reader.read();
        QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(img.size(), dlg.DBChart2->size());
        QFile f(base + ".bmp");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(2), QByteArray("BM"));

        // cancelled dialog: nothing written
        UiHooks::pathNext(QString());
        dlg.CmdExport->click();
        QVERIFY(!QFile::exists(m_dir.filePath("chart.bmp.bmp")));

        // a file that cannot be written is reported
        UiHooks::pathNext(m_dir.filePath("no/such/dir/x.bmp"));
        dlg.CmdExport->click();
        QCOMPARE(UiHooks::shown().size(), 1);
    }

    // "导出EXCEL(&E)": the table through tjfx into a workbook; tjfx holds the last export only.
    void exportedWorkbook()
    {
        addSexCase();
        add("8", {{"Sex", QStringLiteral("")}});
        TfrmDB_Chart dlg(0);
        dlg.show();
        dlg.PageControl1->setCurrentIndex(1);
        const QStringList table = tableRows(dlg.ListView1);
        QCOMPARE(table.size(), 4);  // two groups, "未知", the total

        // No to the question: nothing happens
        dlg.ExcelBtn->click();
        QCOMPARE(TestEnv::messages(), QStringList{"提示|确实要导出数据到EXCEL文件吗？"});

        for (int round = 0; round < 2; ++round) {
            UiHooks::reset();
            const QString path = m_dir.filePath(QStringLiteral("stat%1").arg(round));
            UiHooks::answerNext(QMessageBox::Yes);
            UiHooks::pathNext(path);
            UiHooks::answerNext(QMessageBox::No);
            dlg.ExcelBtn->click();
            QCOMPARE(TestEnv::messages(),
                     (QStringList{"提示|确实要导出数据到EXCEL文件吗？", "提示|数据导出成功！现在要打开查看吗？"}));

            QFile f(path + ".xlsx");
            QVERIFY(f.open(QIODevice::ReadOnly));
            WorkSheet s;
            QString error;
            QVERIFY2(Xlsx::read(f.readAll(), &s, &error), qPrintable(error));
            QCOMPARE(s.text(1, 1), QStringLiteral("性    别"));
            QCOMPARE(s.text(1, 2), QStringLiteral("人数"));
            QCOMPARE(s.text(1, 3), QStringLiteral("所占百分比(%)"));
            QCOMPARE(s.lastRow(), 5);
            QStringList back;
            for (int r = 2; r <= 5; ++r)
                back << s.text(r, 1) + u'=' + s.text(r, 2) + u'=' + s.text(r, 3);
            QCOMPARE(back, table);
            QVERIFY(back.contains(QStringLiteral("未知=1=16.67%")));
            QCOMPARE(back.last(), QStringLiteral("合计=6=100.00%"));

            // widths: characters of the caption + 90 pixels
            const QString sheet = QString::fromUtf8(zipPart(path + ".xlsx", "xl/worksheets/sheet1.xml"));
            static const QRegularExpression re(QStringLiteral("<col min=\"(\\d+)\" max=\"\\d+\" width=\"([0-9.]+)\""));
            QList<int> px;
            for (auto it = re.globalMatch(sheet); it.hasNext();) {
                const double w = it.next().captured(2).toDouble();
                px << int((256 * w + int(128 / 7)) / 256 * 7);
            }
            QCOMPARE(px, (QList<int>{96, 92, 98}));
        }
        TempDb temp;
        QSqlQuery q = temp.run("select count(*) from tjfx");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 4);
    }
};

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
