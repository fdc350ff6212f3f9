/*
 * Tests the report subsystem against a fresh database and a report folder refilled before every
 * test with the shipped templates. It covers the stock templates themselves, list printouts and
 * how their pages are laid out, personnel cards and the printing of selected rows, permission and
 * missing-data refusals, missing and damaged template files, the template designer driven by mouse
 * events, and PDF, image and prepared-report files. The static helpers insert people, fill grids,
 * read back the temp table and build in-memory data. The tests check results through
 * Reports::lastPrepared(), lastTemplate(), lastDesigned(), and the messages and dialogs that
 * TestEnv and UiHooks record.
 */
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "output/reportdesigner.h"
#include "output/reportpreview.h"
#include "output/reportservice.h"
#include "output/reportstock.h"
#include "testenv.h"
#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlQuery>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace Report;

// Printing through report templates: preparation, the personnel printouts,
// the list printouts, missing and damaged templates, the designer.
class TestReport : public QObject {
    Q_OBJECT

    QString reportDir() const { return QDir(TestEnv::programDir()).filePath(QStringLiteral("report")); }

    // Draws a 120×160 picture in the given colour with a filled ellipse on it and returns it as
    // JPEG bytes held in memory. Callers pass a different colour per person, so the stored photos
    // differ and a photo can be matched to its record.
    static QByteArray jpeg(QColor c)
    {
        QImage img(120, 160, QImage::Format_RGB32);
        img.fill(c);
        QPainter p(&img);
        p.setBrush(QColor(240, 210, 180));
        p.drawEllipse(30, 30, 60, 70);
        p.end();
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG");
        return bytes;
    }

    // Inserts one active person (sflz 0) with fixed values that later tests check. The cym field
    // is the name with a prefix character added, the birth date is 1985-03-14 and gl is 12. The
    // department is a two-level path and there is a short resume text.
    static void addPerson(const QString &bid, const QString &name, const QByteArray &photo = {})
    {
        // An empty photo is bound as a null QVariant of byte-array type rather than an empty
        // array, so the column gets a typed null; a record added without a photo then has no
        // picture data at all.
        DM->exec(QStringLiteral("insert into baseinfo (BID, Name, Sex, cym, BirthDate, Nation, Department, photo, gl, "
                                "grjl, sflz) values (?,?,?,?,?,?,?,?,?,?,0)"),
                 {bid, name, QStringLiteral("男"), QStringLiteral("小") + name, QDate(1985, 3, 14), QStringLiteral("汉族"),
                  QStringLiteral("总公司/办公室"), photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(photo),
                  12, QStringLiteral("1990-1996 小学；1996-2002 中学；2002-2006 大学。")});
    }

    // Gives the grid two columns, BID and Name, and loads every active person. Callers run it
    // again after inserting rows so that the grid reflects the database.
    static void loadMain(DBGridEh &grid)
    {
        GridColumn bid, name;
        bid.field = QStringLiteral("BID");
        bid.title = QStringLiteral("编号");
        name.field = QStringLiteral("Name");
        name.title = QStringLiteral("姓名");
        grid.setColumns({bid, name});
        // Ordering by id keeps grid rows in insertion order, so row index 0 is the first person
        // that addPerson added; selectRows and the expected BID lists rely on this.
        QSqlQuery q = DM->run(QStringLiteral("select * from baseinfo where sflz=0 order by id"));
        grid.loadQuery(q);
    }

    // Replaces the grid's current selection with whole rows at the given indexes; an empty list
    // leaves nothing selected.
    static void selectRows(DBGridEh &grid, const QList<int> &rows)
    {
        grid.selectionModel()->clearSelection();
        for (int r : rows)
            grid.selectionModel()->select(grid.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Reads the BIDs that the last selected-rows print copied into basetemp, in id order, so a
    // test sees both which records were copied and their order.
    static QStringList baseTempBids()
    {
        TempDb t;
        QSqlQuery q = t.run(QStringLiteral("select BID from basetemp order by id"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // Builds in-memory report data: the field names, then n rows, each made by make(i) for i from
    // 0 to n-1. Each row's values must follow the order of the fields.
    static ReportData rows(const QStringList &fields, int n, std::function<QVariantList(int)> make)
    {
        ReportData d;
        d.fields = fields;
        for (int i = 0; i < n; ++i)
            d.rows << make(i);
        return d;
    }

private slots:
    // When HC_WRITE_REPORT_TEMPLATES is set, the stock templates are first rebuilt into the
    // distribution folder. This happens before any test copies from that folder, so the run uses
    // the new files.
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("HC_WRITE_REPORT_TEMPLATES")) {
            QString error;
            QVERIFY2(ReportStock::writeAll(QStringLiteral(HC_DIST_DIR "/report"), &error), qPrintable(error));
        }
        // The environment must start before any database helper is used; its error text is shown
        // if it fails.
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
    }

    // Each test starts from a fresh database and a clean copy of every shipped template. This
    // matters because tests delete, overwrite or edit template files in place.
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        // QFile::copy does not overwrite an existing file, so the folder is removed and recreated
        // first; otherwise the copies below would fail on every test after the first.
        QDir(reportDir()).removeRecursively();
        QDir().mkpath(reportDir());
        for (const QString &n : ReportStock::names())
            QVERIFY(QFile::copy(QStringLiteral(HC_DIST_DIR "/report/") + n, QDir(reportDir()).filePath(n)));
        // Resetting the last prepared, designed and template results means isEmpty() checks see
        // only what the current test produced.
        CurrentOperator = QStringLiteral("管理员");
        Reports::resetLast();
    }

    void cleanupTestCase() { TestEnv::stop(); }

    // The shipped files are the built templates and carry every named object the program sets.
    void shippedTemplatesCarryTheirObjects()
    {
        // Every list printout the program defines. Each one names its template, the caption
        // objects it rewrites, an optional count object and fixed texts, and all of these must
        // exist in that template.
        const QList<ListReport> lists = {Reports::ldht(), Reports::gongzi(), Reports::qingjia(), Reports::dangfei(),
                                         Reports::peixun(), Reports::zhengjian(), Reports::gangwei(), Reports::gongshang(),
                                         Reports::diaodong(), Reports::lizhi(), Reports::fuzhi(), Reports::birthalert(),
                                         Reports::txl(), Reports::rcjs(), Reports::lizhiHistory()};
        QCOMPARE(ReportStock::names().size(), 15);
        for (const QString &n : ReportStock::names()) {
            ReportTemplate t;
            QString error;
            QVERIFY2(ReportTemplate::load(QStringLiteral(HC_DIST_DIR "/report/") + n, &t, &error), qPrintable(n + error));
            // Comparing JSON makes any shipped file that differs from what ReportStock builds now
            // fail here. Running once with HC_WRITE_REPORT_TEMPLATES set brings the files up to
            // date.
            QCOMPARE(t.toJson(), ReportStock::build(n).toJson());
            // Every template needs a master-data band, because rows and the card record are
            // printed through it.
            QVERIFY2(t.band(BandKind::MasterData), qPrintable(n));
        }
        for (const ListReport &l : lists) {
            const ReportTemplate t = ReportStock::build(l.templateName);
            for (const auto &c : l.captionObjects)
                QVERIFY2(t.hasObject(c.first), qPrintable(l.templateName + ' ' + c.first));
            // An empty countObject means the list has no count line, so nothing is checked for it.
            if (!l.countObject.isEmpty())
                QVERIFY2(t.hasObject(l.countObject), qPrintable(l.templateName));
            for (auto it = l.fixedTexts.begin(); it != l.fixedTexts.end(); ++it)
                QVERIFY(t.hasObject(it.key()));
        }
        const ReportTemplate card = ReportStock::build(QStringLiteral("baseinfo.rmf"));
        // The card rewrites 42 caption objects; every one must exist in the built card template.
        QCOMPARE(Reports::cardCaptionObjects().size(), 42);
        for (const auto &c : Reports::cardCaptionObjects())
            QVERIFY2(card.hasObject(c.first), qPrintable(c.first));
        QVERIFY(card.hasObject(QStringLiteral("Meo_Title")));
    }

    // Two passes: the first page already knows the page count; rows flow over pages.
    void listPagesKnowTheirTotal()
    {
        // There are 120 contacts, each with a null memo, which is enough to spill over several
        // pages.
        const ReportData d = rows({"Name", "Sex", "OfficePhone", "Memo"}, 120, [](int i) {
            return QVariantList{QStringLiteral("联系人%1").arg(i + 1), QStringLiteral("女"), QStringLiteral("0731-8888%1").arg(i),
                                QVariant()};
        });
        QVERIFY(Reports::printList(nullptr, Reports::txl(), d));
        QCOMPARE(TestEnv::messages(), QStringList());
        const PreparedReport &r = Reports::lastPrepared();
        QVERIFY(r.pageCount() > 2);
        QCOMPARE(r.dataBands, 120);
        const QString pageOf = QStringLiteral("第 %1 页 / 共 %2 页");
        // The first page already carries the final page total. The total is only known after every
        // row has been placed, so a layout pass must come before the texts are filled in.
        QVERIFY(r.pageTexts(0).contains(pageOf.arg(1).arg(r.pageCount())));
        QVERIFY(r.pageTexts(r.pageCount() - 1).contains(pageOf.arg(r.pageCount()).arg(r.pageCount())));
        // The count object's text is built from the number of data rows, here 120.
        QCOMPARE(r.firstNamed("Meo_hj")->text, QStringLiteral("人员数：120"));
        QCOMPARE(r.firstNamed("Meo_Company")->text, QStringLiteral("衡川科技有限公司"));
        QVERIFY(r.pageTexts(0).contains(QStringLiteral("联系人1")));
        // Every data row lies inside its page above the footer.
        for (const PreparedPage &p : r.pages)
            for (const PreparedItem &it : p.items)
                QVERIFY(it.rect.bottom() <= r.pageSize.height() - 10 + 0.01);
        // The header repeats on every page.
        QCOMPARE(r.itemsNamed("Cap_OfficePhone").size(), r.pageCount());
    }

    void emptyListRefusesWithItsMessage()
    {
        // Empty data is refused with a message named after the list. Recorded messages read as
        // "title|text".
        QVERIFY(!Reports::printList(nullptr, Reports::dangfei(), ReportData()));
        QCOMPARE(TestEnv::messages(), QStringList{"提示|表格内没有要打印的党费缴费数据！"});
    }

    void listCaptionsFollowZdsz()
    {
        // sg=0 makes the program use the custom zdsz caption; the card test below shows that sg=1
        // brings back the default wording.
        DM->exec(QStringLiteral("update zdsz set zd_name=?, sg=0 where biao='baseinfo' and zd='Department'"), {QStringLiteral("所在科室")});
        const ReportData d = rows({"BID", "Name", "Department", "EmployDate"}, 2, [](int i) {
            return QVariantList{QString::number(i), QStringLiteral("张三"), QStringLiteral("办公室"), QDate(2010, 1, 2)};
        });
        QVERIFY(Reports::printList(nullptr, Reports::gongzi(), d));
        const PreparedReport &r = Reports::lastPrepared();
        QCOMPARE(r.firstNamed("Meo_Dept1")->text, QStringLiteral("所在科室"));
        // The hire-date caption keeps its default text because its zdsz row was not touched.
        QCOMPARE(r.firstNamed("Meo_Indate")->text, QStringLiteral("入本单位时间"));
        // Date values print in yyyy-MM-dd form.
        QVERIFY(r.pageTexts(0).contains(QStringLiteral("2010-01-02")));
    }

    // A long text grows its row; the cells of the row grow with it.
    void stretchingTextGrowsItsRow()
    {
        // The memo is one sentence repeated 12 times, which is far more than one line of the cell
        // can hold.
        const QString longText = QString(QStringLiteral("今天召开全体员工大会，布置下半年工作。")).repeated(12);
        const ReportData d = rows({"DailyDate", "DailyType", "DailyTitle", "Memo"}, 2, [&](int i) {
            return QVariantList{QDate(2024, 5, i + 1), QStringLiteral("会议"), QStringLiteral("标题"), i == 0 ? longText : QStringLiteral("短")};
        });
        QVERIFY(Reports::printList(nullptr, Reports::rcjs(), d));
        const auto memos = Reports::lastPrepared().itemsNamed("Val_Memo");
        const auto types = Reports::lastPrepared().itemsNamed("Val_DailyType");
        QCOMPARE(memos.size(), 2);
        // The long memo grows past 15 while the type cell in the same row takes the same height.
        // The short second row keeps the base height of 7 and starts exactly where the first row
        // ends.
        QVERIFY(memos[0]->rect.height() > 15);
        QCOMPARE(types[0]->rect.height(), memos[0]->rect.height());
        QCOMPARE(memos[1]->rect.height(), 7.0);
        QVERIFY(qAbs(memos[1]->rect.top() - memos[0]->rect.bottom()) < 0.01);
    }

    // "打印列表": the main list's shown columns as a table, the company and
    // the date atop every page, page numbers at the foot.
    void shownListPrintsAsTable()
    {
        // Creates 60 people numbered A001 to A060: arg(i, 3, 10, '0') pads i to three digits, so i
        // = 7 gives A007.
        for (int i = 1; i <= 60; ++i)
            addPerson(QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("员工%1").arg(i));
        DBGridEh grid;
        GridColumn bid, name, dept;
        bid.field = QStringLiteral("BID");
        bid.title = QStringLiteral("编号");
        name.field = QStringLiteral("Name");
        name.title = QStringLiteral("姓名");
        dept.field = QStringLiteral("Department");
        dept.title = QStringLiteral("部    门");
        grid.setColumns({bid, name, dept});
        QSqlQuery q = DM->run(QStringLiteral("select * from baseinfo where sflz=0 order by id"));
        grid.loadQuery(q);
        // Prints the grid's visible columns as a table, with no template file behind it.
        PrintShownList(nullptr, &grid);
        QCOMPARE(TestEnv::messages(), QStringList());
        const PreparedReport &r = Reports::lastPrepared();
        // The template is built in memory and recorded under the list title, not under a file
        // name.
        QCOMPARE(Reports::lastTemplate(), ShownListTitle());
        QCOMPARE(r.dataBands, 60);
        QVERIFY(r.pageCount() >= 2);
        const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        for (int p = 0; p < r.pageCount(); ++p) {
            const QStringList texts = r.pageTexts(p);
            QVERIFY(texts.contains(QStringLiteral("衡川科技有限公司")));
            QVERIFY(texts.contains(ShownListTitle()));
            // The print date is taken when the test runs, so the expected text is built from
            // today's date.
            QVERIFY(texts.contains(QStringLiteral("打印日期：") + date));
            QVERIFY(texts.contains(QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(r.pageCount())));
            // The shown columns' captions, nothing else of the record.
            QVERIFY(texts.contains(QStringLiteral("编号")));
            QVERIFY(texts.contains(QStringLiteral("姓名")));
            QVERIFY(texts.contains(QStringLiteral("部    门")));
            // Sex is a field of the record but not a grid column, so no caption for it may appear
            // on any page.
            QVERIFY(r.firstNamed(QStringLiteral("Cap_Sex"), p) == nullptr);
        }
        QCOMPARE(r.firstNamed(QStringLiteral("Val_BID"))->text, QStringLiteral("A001"));
        QCOMPARE(r.firstNamed(QStringLiteral("Val_Name"))->text, QStringLiteral("员工1"));
        QCOMPARE(r.firstNamed(QStringLiteral("Val_Department"))->text, QStringLiteral("总公司/办公室"));
        QCOMPARE(r.itemsNamed(QStringLiteral("Val_Name")).last()->text, QStringLiteral("员工60"));

        // Refusals: an empty list, and an operator without printinfo.
        UiHooks::reset();
        DBGridEh empty;
        PrintShownList(nullptr, &empty);
        DM->exec(QStringLiteral("update operator set printinfo=0 where username=?"), {CurrentOperator});
        PrintShownList(nullptr, &grid);
        QCOMPARE(TestEnv::messages(), (QStringList{"提示|表格内没有可打印的人员数据！", "提示|对不起，您没有这个权限！"}));
    }

    // A 300-character note wraps within its cell: the note takes the width
    // the short columns leave, its row stays on one page, and a row that
    // does not fit at the foot of a page moves whole to the next one.
    void longTextWrapsWithinItsRow()
    {
        // Repeats the sentence nine times and then cuts it to exactly 300 characters.
        const QString note = QStringLiteral("该员工于二零一五年入职，先后在生产、技术和销售部门工作，表现突出。").repeated(9).left(300);
        QList<ReportStock::TableColumn> cols{{"BID", "编号", 0}, {"Name", "姓名", 0}, {"Memo", "备注", 0}};
        const ReportData d = rows({"BID", "Name", "Memo"}, 40, [&](int i) {
            // Only rows 25 and 39 carry the long note. Row 39 is the last one, which tests a tall
            // row that arrives near the foot of a page.
            return QVariantList{QString::number(i + 1), QStringLiteral("员工%1").arg(i + 1), i == 25 || i == 39 ? note : QStringLiteral("无")};
        });
        // Builds the table template straight from the columns and data and prepares it directly,
        // so Reports::lastPrepared() is not involved here.
        const ReportTemplate t = ReportStock::table(QStringLiteral("列表"), cols, d);
        const PreparedReport r = prepare(t, d);
        // With HC_SHOTS set, every page is also saved as a PNG at 60 per inch into that folder, so
        // the layout can be checked by eye.
        if (const QByteArray dir = qgetenv("HC_SHOTS"); !dir.isEmpty())
            for (int p = 0; p < r.pageCount(); ++p)
                renderPage(r, p, 60).save(QString::fromLocal8Bit(dir) + QStringLiteral("/table%1.png").arg(p));
        const auto memos = r.itemsNamed(QStringLiteral("Val_Memo"));
        // Forty memo items for forty rows means no row was split across two pages; a split row
        // would add items.
        QCOMPARE(memos.size(), 40);  // no row was cut in two
        const auto bids = r.itemsNamed(QStringLiteral("Val_BID"));
        QVERIFY(memos[25]->rect.width() > 3 * bids[25]->rect.width());
        QCOMPARE(memos[25]->text, note);
        // The note must wrap onto several lines, making the cell taller than 7, but stay under 40
        // in height, so it uses the wide column rather than a narrow one.
        QVERIFY2(memos[25]->rect.height() > 7 && memos[25]->rect.height() < 40, qPrintable(QString::number(memos[25]->rect.height())));
        // The cells of the row grow with the note, the text keeps its size.
        QCOMPARE(bids[25]->rect.height(), memos[25]->rect.height());
        QCOMPARE(memos[25]->fontSize, memos[0]->fontSize);
        // Data cells must end above the page height less 10 and less a further 8 for the footer;
        // for example, a page 297 high gives a limit of 279.
        const double foot = r.pageSize.height() - 10 - 8;
        for (const PreparedPage &p : r.pages)
            for (const PreparedItem &it : p.items)
                if (it.name.startsWith(QLatin1String("Val_")))
                    QVERIFY(it.rect.bottom() <= foot + 0.01);
    }

    // The same card test runs twice: sg 0 prints the custom caption from zdsz and sg 1 prints the
    // default one.
    void cardCaptionsFollowZdsz_data()
    {
        QTest::addColumn<int>("sg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("custom caption") << 0 << QStringLiteral("别名");
        QTest::newRow("default caption") << 1 << QStringLiteral("曾 用 名");
    }

    void cardCaptionsFollowZdsz()
    {
        QFETCH(int, sg);
        QFETCH(QString, expected);
        DM->exec(QStringLiteral("update zdsz set zd_name=?, sg=? where biao='baseinfo' and zd='Cym'"), {QStringLiteral("别名"), sg});
        addPerson(QStringLiteral("00001"), QStringLiteral("王芳"), jpeg(Qt::darkCyan));
        // The number is passed with spaces around it. One data band shows that the lookup still
        // finds record 00001.
        PrintCard(nullptr, QStringLiteral(" 00001 "));
        QCOMPARE(TestEnv::messages(), QStringList());
        const PreparedReport &r = Reports::lastPrepared();
        QCOMPARE(r.dataBands, 1);
        QCOMPARE(r.firstNamed("Meo_Cym")->text, expected);
        QCOMPARE(r.firstNamed("Meo_Title")->text, QStringLiteral("衡川科技有限公司"));
        QCOMPARE(r.firstNamed("Val_Cym")->text, QStringLiteral("小王芳"));
        // The birth date printed on the card uses the same yyyy-MM-dd form as the stored value.
        QCOMPARE(r.firstNamed("Val_Csny")->text, QStringLiteral("1985-03-14"));
        QVERIFY(!r.firstNamed("Pic_Photo")->image.isEmpty());
        // A number that has no stored record prints no card.
        PrintCard(nullptr, QStringLiteral("99999"));
        QCOMPARE(Reports::lastPrepared().dataBands, 0);
    }

    void printSelectedRowsCopiesThemToBaseTemp()
    {
        // Four people, 00001 to 00004, each with a photo in its own colour (40·i red).
        for (int i = 1; i <= 4; ++i)
            addPerson(QStringLiteral("0000%1").arg(i), QStringLiteral("员工%1").arg(i), jpeg(QColor(40 * i, 80, 120)));
        DBGridEh grid;
        loadMain(grid);
        QCOMPARE(grid.gridModel()->rowCount(), 4);

        // With no rows selected, printing stops with a prompt to select rows.
        PrintSelectedRows(nullptr, &grid);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|请在表格内选择要打印的行！"});

        selectRows(grid, {0, 1, 3});
        UiHooks::reset();
        PrintSelectedRows(nullptr, &grid);
        QVERIFY2(TestEnv::messages().isEmpty(), qPrintable(TestEnv::messages().join(QLatin1Char(10))));
        QCOMPARE(Reports::lastPrepared().dataBands, 3);
        QCOMPARE(Reports::lastPrepared().itemsNamed("Meo_Cym").size(), 3);
        // Rows 0, 1 and 3 map to 00001, 00002 and 00004 because of the id order from loadMain.
        QCOMPARE(baseTempBids(), (QStringList{"00001", "00002", "00004"}));
        {
            TempDb t;
            // The copy keeps typed values and the photo bytes as stored, so the card can print the
            // picture taken from basetemp.
            QSqlQuery q = t.run(QStringLiteral("select BirthDate, gl, sflz, Photo from basetemp order by id"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("1985-03-14"));
            QCOMPARE(q.value(1).toInt(), 12);
            QCOMPARE(q.value(2).toInt(), 0);
            QCOMPARE(q.value(3).toByteArray(), grid.gridModel()->value(0, QStringLiteral("photo")).toByteArray());
        }
        QVERIFY(!Reports::lastPrepared().firstNamed("Pic_Photo")->image.isEmpty());

        selectRows(grid, {2, 3});
        PrintSelectedRows(nullptr, &grid);
        QCOMPARE(Reports::lastPrepared().dataBands, 2);
        // After a second selection only 00003 and 00004 are in basetemp, so each print replaces
        // the table's contents instead of adding to them.
        QCOMPARE(baseTempBids(), (QStringList{"00003", "00004"}));

        // All rows: one card per record, in list order.
        PrintAllRows(nullptr, &grid);
        const auto names = Reports::lastPrepared().itemsNamed("Val_Name");
        QCOMPARE(names.size(), 4);
        QCOMPARE(names[3]->text, QStringLiteral("员工4"));
    }

    void personnelPrintChecks()
    {
        DBGridEh grid;
        loadMain(grid);
        // With no active people the grid is empty and the refusal message is about missing data.
        PrintAllRows(nullptr, &grid);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|表格内没有可打印的人员数据！"});

        addPerson(QStringLiteral("00001"), QStringLiteral("王芳"));
        loadMain(grid);
        // Removes both the print right and the report-editing right, so printing all rows and
        // opening the card designer are each refused with the same message.
        DM->exec(QStringLiteral("update operator set printinfo=0, modify_edit_report=0 where username=?"), {CurrentOperator});
        UiHooks::reset();
        PrintAllRows(nullptr, &grid);
        DesignCard(nullptr);
        QCOMPARE(TestEnv::messages(), (QStringList{"提示|对不起，您没有这个权限！", "提示|对不起，您没有这个权限！"}));
        // Both results stay empty because init reset them and the refusals produced nothing.
        QVERIFY(Reports::lastPrepared().isEmpty());
        QVERIFY(Reports::lastDesigned().isEmpty());
        // The card preview needs no right.
        PrintCard(nullptr, QStringLiteral("00001"));
        QCOMPARE(Reports::lastPrepared().dataBands, 1);
    }

    void cardWithoutTitleObjectPrints()
    {
        ReportTemplate t;
        const QString path = Reports::templatePath(QStringLiteral("baseinfo.rmf"));
        QVERIFY(ReportTemplate::load(path, &t, nullptr));
        // Removes the title object from every band of the copied card template and saves it in
        // place, so the printing code finds no title object to fill.
        for (ReportBand &b : t.bands)
            b.objects.removeIf([](const ReportObject &o) { return o.name == QLatin1String("Meo_Title"); });
        QVERIFY(t.save(path, nullptr));
        addPerson(QStringLiteral("00001"), QStringLiteral("王芳"));
        DBGridEh grid;
        loadMain(grid);
        PrintAllRows(nullptr, &grid);
        QCOMPARE(TestEnv::messages(), QStringList());
        QCOMPARE(Reports::lastPrepared().dataBands, 1);
        QVERIFY(Reports::lastPrepared().itemsNamed("Meo_Title").isEmpty());
        // With the title object gone, the company name is printed nowhere on the page.
        QVERIFY(!Reports::lastPrepared().pageTexts(0).contains(QStringLiteral("衡川科技有限公司")));
    }

    void missingTemplateRefusesPrintAndDesign()
    {
        // With the list template deleted, printing and designing both fail and name the missing
        // file in the same message.
        QVERIFY(QFile::remove(Reports::templatePath(QStringLiteral("ldht.rmf"))));
        const ReportData d = rows({"BID"}, 1, [](int) { return QVariantList{QStringLiteral("1")}; });
        QVERIFY(!Reports::printList(nullptr, Reports::ldht(), d));
        QVERIFY(!Reports::designList(nullptr, Reports::ldht()));
        const QString msg = QStringLiteral("报表文件丢失|找不到报表文件“ldht.rmf”，重新安装软件可能会解决问题。");
        QCOMPARE(TestEnv::messages(), (QStringList{msg, msg}));

        QVERIFY(QFile::remove(Reports::templatePath(QStringLiteral("baseinfo.rmf"))));
        UiHooks::reset();
        addPerson(QStringLiteral("00001"), QStringLiteral("王芳"));
        DBGridEh grid;
        loadMain(grid);
        // One row is selected so that printing the selected rows gets as far as the template check
        // instead of stopping at the no-selection prompt.
        selectRows(grid, {0});
        PrintAllRows(nullptr, &grid);
        PrintSelectedRows(nullptr, &grid);
        PrintCard(nullptr, QStringLiteral("00001"));
        DesignCard(nullptr);
        const QString card = QStringLiteral("报表文件丢失|找不到报表文件“baseinfo.rmf”，重新安装软件可能会解决问题。");
        // All four card entry points hit the missing baseinfo.rmf and each shows the same message
        // once.
        QCOMPARE(TestEnv::messages(), (QStringList{card, card, card, card}));
        QVERIFY(Reports::lastPrepared().isEmpty());
    }

    void damagedTemplateGivesClearMessage_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The length is passed explicitly so that all 18 bytes are used as given, not cut at a
        // terminating byte.
        QTest::newRow("garbage") << QByteArray("\x01\x02 RM template \xff\xfe", 18);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("foreign json") << QByteArray(R"({"format":"other","version":1})");
        QTest::newRow("future version") << QByteArray(R"({"format":"hcreport","version":9,"bands":[]})");
        // The cases cover: a band of unknown kind, an object with negative x and a huge width, and
        // left and right margins of 100 each on a page 210 wide.
        QTest::newRow("bad band") << QByteArray(R"({"format":"hcreport","version":1,"bands":[{"kind":"odd","height":5}]})");
        QTest::newRow("bad size") << QByteArray(R"({"format":"hcreport","version":1,"bands":[{"kind":"masterData","height":5,"objects":[{"kind":"text","x":-3,"y":0,"width":1e300,"height":5}]}]})");
        QTest::newRow("bad margins") << QByteArray(R"({"format":"hcreport","version":1,"page":{"width":210,"height":297,"margins":{"left":100,"right":100}},"bands":[]})");
    }

    void damagedTemplateGivesClearMessage()
    {
        QFETCH(QByteArray, content);
        // Overwrites the copied txl.rmf with the damaged content; init restores a good copy before
        // the next data row.
        QFile f(Reports::templatePath(QStringLiteral("txl.rmf")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        const ReportData d = rows({"Name"}, 1, [](int) { return QVariantList{QStringLiteral("甲")}; });
        QVERIFY(!Reports::printList(nullptr, Reports::txl(), d));
        QVERIFY(!Reports::design(nullptr, QStringLiteral("txl.rmf")));
        // Printing and designing each show one dialog with the damaged-file title; no report is
        // prepared.
        QCOMPARE(UiHooks::shown().size(), 2);
        QCOMPARE(UiHooks::shown()[0].title, QStringLiteral("报表文件错误"));
        QVERIFY(UiHooks::shown()[0].text.startsWith(QStringLiteral("报表文件“txl.rmf”已损坏或不是本系统的报表模板")));
        QVERIFY(Reports::lastPrepared().isEmpty());
    }

    // An object moved with the mouse in the designer and saved prints moved.
    void designerMoveIsPrintedAtOnce()
    {
        const QString path = Reports::templatePath(QStringLiteral("baseinfo.rmf"));
        TRMDesignerForm form(path);
        QVERIFY(form.loaded());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        int band = -1, obj = -1;
        QVERIFY(form.locate(QStringLiteral("Meo_Title"), &band, &obj));
        const QRectF before = form.templ().bands[band].objects[obj].rect;
        TRMDesignCanvas *canvas = form.findChild<TRMDesignCanvas *>(QStringLiteral("DesignCanvas"));
        QVERIFY(canvas);
        // The canvas scale converts template units to canvas pixels, so moving by 10·s and 6·s
        // pixels should move the object by 10 and 6 template units.
        const double s = canvas->scale();
        const QPointF start = canvas->objectRect(band, obj).center() + QPointF(0, 0);
        // Each synthetic event reports the left button as its button. The held-buttons state is
        // LeftButton during press and move and empty on release, which is how a real drag looks.
        auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
            QMouseEvent e(type, pos, canvas->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(canvas, &e);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // The drag goes through an intermediate point before the end point; the final offset must
        // be the total, not the sum of the steps counted twice.
        send(QEvent::MouseMove, start + QPointF(5 * s, 3 * s), Qt::LeftButton);
        send(QEvent::MouseMove, start + QPointF(10 * s, 6 * s), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPointF(10 * s, 6 * s), Qt::NoButton);
        // Pressing on the object also selects it.
        QCOMPARE(form.selectedObject(), obj);
        QCOMPARE(form.templ().bands[band].objects[obj].rect.topLeft(), before.topLeft() + QPointF(10, 6));
        QVERIFY(form.isModified());
        // Undo brings it back; moving again and saving keeps the move.
        form.UndoBtnClick();
        QCOMPARE(form.templ().bands[band].objects[obj].rect, before);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPointF(10 * s, 6 * s), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPointF(10 * s, 6 * s), Qt::NoButton);
        // Resizing by the handle.
        const QRectF r = canvas->objectRect(band, obj);
        send(QEvent::MouseButtonPress, r.bottomRight(), Qt::LeftButton);
        send(QEvent::MouseMove, r.bottomRight() + QPointF(-20 * s, 2 * s), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, r.bottomRight() + QPointF(-20 * s, 2 * s), Qt::NoButton);
        QCOMPARE(form.templ().bands[band].objects[obj].rect.size(), before.size() + QSizeF(-20, 2));
        // Saving writes to the template in the report folder and clears the modified flag; the
        // card printed below loads that same file.
        QVERIFY(form.SaveBtnClick());
        QVERIFY(!form.isModified());
        form.close();

        addPerson(QStringLiteral("00001"), QStringLiteral("王芳"));
        PrintCard(nullptr, QStringLiteral("00001"));
        const PreparedItem *title = Reports::lastPrepared().firstNamed("Meo_Title");
        QVERIFY(title);
        ReportTemplate saved;
        QVERIFY(ReportTemplate::load(path, &saved, nullptr));
        // Prepared items sit in page coordinates: the template rectangle moved by the drag plus
        // the left and top margins of the saved template.
        QCOMPARE(title->rect.topLeft(), before.topLeft() + QPointF(10 + saved.marginLeft, 6 + saved.marginTop));
    }

    void designerEditsObjects()
    {
        const QString path = Reports::templatePath(QStringLiteral("rcjs.rmf"));
        TRMDesignerForm form(path);
        // The existing count object is deleted and a new text object is added. Its name, text and
        // bold flag are filled in through the form's named editor widgets and applied to the
        // selected object.
        QVERIFY(form.selectByName(QStringLiteral("Meo_hj")));
        form.DeleteBtnClick();
        QVERIFY(!form.templ().hasObject(QStringLiteral("Meo_hj")));
        form.AddObject(ObjectKind::Text);
        ReportObject *o = form.selected();
        QVERIFY(o);
        form.findChild<QLineEdit *>(QStringLiteral("NameEdt"))->setText(QStringLiteral("Meo_hj"));
        form.findChild<QPlainTextEdit *>(QStringLiteral("TextEdt"))->setPlainText(QStringLiteral("条数"));
        form.findChild<QCheckBox *>(QStringLiteral("BoldChk"))->setChecked(true);
        form.ApplyBtnClick();
        QCOMPARE(form.selected()->name, QStringLiteral("Meo_hj"));
        QVERIFY(form.selected()->bold);
        QVERIFY(form.SaveBtnClick());
        const ReportData d = rows({"DailyTitle"}, 3, [](int) { return QVariantList{QStringLiteral("题")}; });
        QVERIFY(Reports::printList(nullptr, Reports::rcjs(), d));
        // The printed count text comes from the program and the row count (3), not from the text
        // typed into the designer, so the new object only needs the right name.
        QCOMPARE(Reports::lastPrepared().firstNamed("Meo_hj")->text, QStringLiteral("记录数：3"));
    }

    // The PDF's text layer holds the characters that were printed: common
    // ideographs, not the radicals that share their glyphs in Noto CJK.
    void pdfTextReadsBackAsPrinted()
    {
        // The PDF text is read back with pdftotext; the test fails if that tool cannot be found on
        // the path.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is installed by scripts/deps.sh");
        addPerson(QStringLiteral("00001"), QStringLiteral("王工"));
        DM->exec(QStringLiteral("update baseinfo set Email=?, Department=? where BID='00001'"),
                 {QStringLiteral("wang@example.com"), QStringLiteral("生产部/一车间")});
        PrintCard(nullptr, QStringLiteral("00001"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
        QString error;
        QVERIFY2(renderPdf(Reports::lastPrepared(), pdf, &error), qPrintable(error));
        QProcess p;
        // The output is requested as UTF-8, and "-" sends the text to standard output instead of a
        // file.
        p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString &w : {QStringLiteral("员工档案信息表"), QStringLiteral("出生日期"), QStringLiteral("王工"),
                                 QStringLiteral("生产部/一车间"), QStringLiteral("门"), QStringLiteral("工作"),
                                 QStringLiteral("wang@example.com")})
            QVERIFY2(text.contains(w), qPrintable(w + QStringLiteral(" missing in: ") + text.left(300)));
        // 0x2E80 to 0x2FDF covers the Unicode blocks CJK Radicals Supplement and Kangxi Radicals;
        // no character from them may appear in the text read back.
        for (QChar c : text)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QStringLiteral("radical %1").arg(c)));
        // A radical that was printed as such keeps its name.
        ReportTemplate t = ReportStock::build(QStringLiteral("rcjs.rmf"));
        const ReportData d = rows({"DailyDate", "DailyType", "DailyTitle", "Memo"}, 1, [](int) {
            return QVariantList{QDate(2024, 5, 1), QStringLiteral("⼯"), QStringLiteral("标题"), QStringLiteral("备注")};
        });
        const QString pdf2 = dir.filePath(QStringLiteral("list.pdf"));
        QVERIFY2(renderPdf(prepare(t, d), pdf2, &error), qPrintable(error));
        // The same QProcess is started again after the first run has finished.
        p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf2, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("⼯")));
    }

    // Digits and Latin letters in a cell with Chinese read back from the PDF
    // as printed, not only the characters the font shapes unchanged.
    void pdfTextKeepsDigitsAndLatin_data()
    {
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("email");
        QTest::newRow("letter and digits") << "C001" << "c001@example.com";
        QTest::newRow("all digits") << "0123456789" << "office2024@example.com";
        // The mixed case uses an address with "fi" and "ffl", letter sequences that fonts commonly
        // set as ligatures, so the text layer must still give back the separate letters.
        QTest::newRow("mixed") << "A-2024-05" << "fi.ffl.9@example.com";
    }
    void pdfTextKeepsDigitsAndLatin()
    {
        QFETCH(QString, bid);
        QFETCH(QString, email);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is installed by scripts/deps.sh");
        // The name mixes Latin letters, a Chinese character and a digit in one cell.
        addPerson(bid, QStringLiteral("Li王3"));
        DM->exec(QStringLiteral("update baseinfo set Email=?, Department=? where BID=?"),
                 {email, QStringLiteral("二车间B2组"), bid});
        PrintCard(nullptr, bid);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
        QString error;
        QVERIFY2(renderPdf(Reports::lastPrepared(), pdf, &error), qPrintable(error));
        QProcess p;
        p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // The card prints the number right after its caption in a single text, so the caption and
        // the number are checked together.
        for (const QString &w : {QStringLiteral("编号：") + bid, QStringLiteral("Li王3"), email, QStringLiteral("二车间B2组"),
                                 QStringLiteral("1985-03-14")})
            QVERIFY2(text.contains(w), qPrintable(w + QStringLiteral(" missing in: ") + text.left(400)));
    }

    // A card on a page shorter than itself continues on the next page: nothing
    // runs under the footer or off the paper, every object is printed once.
    void cardOnLandscapePage_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("resumeRepeat");
        // Four combinations of page orientation and resume length: either orientation with short
        // texts, or with a resume far longer than one page.
        QTest::newRow("portrait, short texts") << false << 1;
        QTest::newRow("landscape, short texts") << true << 1;
        QTest::newRow("portrait, resume longer than a page") << false << 400;
        QTest::newRow("landscape, resume longer than a page") << true << 400;
    }

    void cardOnLandscapePage()
    {
        QFETCH(bool, landscape);
        QFETCH(int, resumeRepeat);
        addPerson(QStringLiteral("00001"), QStringLiteral("王芳"), jpeg(Qt::darkCyan));
        addPerson(QStringLiteral("00002"), QStringLiteral("李强"));
        // The resume is one sentence repeated 1 or 400 times, with a closing character added so
        // that a lost ending would show.
        const QString resume = QStringLiteral("2002年至2006年在大学学习，毕业后进入本公司工作。").repeated(resumeRepeat) + QStringLiteral("完");
        const QString email = QStringLiteral("zhang.san.personnel-office@very-long-company-name.example.com");
        // The update has no condition, so both people get the same resume and address.
        DM->exec(QStringLiteral("update baseinfo set grjl=?, Email=?"), {resume, email});
        ReportTemplate t;
        QString error;
        QVERIFY2(ReportTemplate::load(Reports::templatePath(QStringLiteral("baseinfo.rmf")), &t, &error), qPrintable(error));
        // Only the loaded copy is switched to landscape; the file on disk is unchanged.
        t.landscape = landscape;
        QSqlQuery q = DM->run(QStringLiteral("select * from baseinfo where sflz=0 order by id"));
        const PreparedReport r = prepare(t, ReportData::fromQuery(q));
        QCOMPARE(r.dataBands, 2);
        QCOMPARE(r.pageSize, t.pageSize());
        // Content must end above the footer: the page height less the bottom margin and the footer
        // band height. For example, a page 297 high with a margin of 10 and a footer 8 high gives
        // 279.
        const double footerTop = t.pageSize().height() - t.marginBottom - t.band(BandKind::PageFooter)->height;
        // Two cards need at least two pages. Landscape or a long resume needs at least four, since
        // each card then runs over more than one page.
        QVERIFY(r.pageCount() >= (landscape || resumeRepeat > 1 ? 4 : 2));
        for (int pg = 0; pg < r.pageCount(); ++pg)
            for (const PreparedItem &it : r.pages[pg].items) {
                // The page number sits inside the footer band itself, so it is left out of the
                // footer bound.
                if (it.name == QLatin1String("Meo_PageNo"))
                    continue;
                QVERIFY2(it.rect.bottom() <= footerTop + 0.05,
                         qPrintable(QStringLiteral("%1 on page %2 ends at %3").arg(it.name).arg(pg + 1).arg(it.rect.bottom())));
                QVERIFY(it.rect.right() <= t.pageSize().width() - t.marginRight + 0.05);
            }
        // Every caption of both cards is printed; the resume is printed whole, in order.
        for (const char *name : {"Meo_Cym", "Meo_Email", "Meo_Department", "Meo_Yiliao", "Meo_gzjl", "Pic_Photo"})
            QCOMPARE(r.itemsNamed(QString::fromLatin1(name)).size() >= 2, true);
        QString printedResume;
        for (const PreparedItem *it : r.itemsNamed(QStringLiteral("Val_grjl")))
            printedResume += it->text;
        // Pieces of the resume on different pages are joined and compared with both copies after
        // removing newlines, because wrapping and page breaks may add line breaks.
        QString both = resume + resume;
        QCOMPARE(printedResume.remove(QLatin1Char('\n')), both.remove(QLatin1Char('\n')));
        // The second card starts on a page of its own.
        const PreparedItem *second = nullptr;
        int secondPage = -1;
        // Searches page by page for the second card's number; finding it on a later page than the
        // first shows that the card starts on a new page.
        for (int pg = 0; pg < r.pageCount() && !second; ++pg)
            for (const PreparedItem &it : r.pages[pg].items)
                if (it.name == QLatin1String("Val_BID") && it.text == QLatin1String("00002")) {
                    second = &it;
                    secondPage = pg;
                }
        QVERIFY(second && secondPage > 0);
        // A long e-mail address is printed smaller, not cut; a short one keeps its size.
        const PreparedItem *mail = r.firstNamed(QStringLiteral("Val_Email"));
        QCOMPARE(mail->text, email);
        // A long address is printed in a smaller font so that it fits, while the name keeps the
        // normal size of 9.5.
        QVERIFY(mail->fontSize < 9.5);
        QCOMPARE(r.firstNamed(QStringLiteral("Val_Name"))->fontSize, 9.5);
    }

    // Output files: PDF, images, and the prepared report's own file.
    void outputFiles()
    {
        // Three people with photos; the card for 00002 is used for every output format.
        for (int i = 1; i <= 3; ++i)
            addPerson(QStringLiteral("0000%1").arg(i), QStringLiteral("员工%1").arg(i), jpeg(QColor(60 * i, 90, 140)));
        PrintCard(nullptr, QStringLiteral("00002"));
        const PreparedReport card = Reports::lastPrepared();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("card.pdf");
        QString error;
        QVERIFY2(renderPdf(card, pdf, &error), qPrintable(error));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF file starts with the bytes "%PDF-".
        QVERIFY(f.read(5) == "%PDF-");
        // Writing into a folder that does not exist must fail.
        QVERIFY(!renderPdf(card, dir.filePath("no/such/folder/x.pdf"), &error));

        const QString saved = dir.filePath("card.rmp");
        // The prepared report saved to its own file and loaded back keeps its page count, page
        // texts and photo bytes.
        QVERIFY(card.save(saved, &error));
        PreparedReport back;
        QVERIFY(PreparedReport::load(saved, &back, &error));
        QCOMPARE(back.pageCount(), card.pageCount());
        QCOMPARE(back.pageTexts(0), card.pageTexts(0));
        QCOMPARE(back.firstNamed("Pic_Photo")->image, card.firstNamed("Pic_Photo")->image);
        // Loading a PDF as a prepared report must fail.
        QVERIFY(!PreparedReport::load(pdf, &back, &error));

        const QImage img = renderPage(card, 0, 60);
        // A 210-wide page at 60 per inch renders 210·60/25.4 = 496.06 pixels wide, rounded to 496.
        QCOMPARE(img.width(), qRound(210 * 60 / 25.4));
        // Pictures of every template for a look by eye.
        const QString look = qEnvironmentVariable("HC_REPORT_LOOK");
        if (!look.isEmpty()) {
            QDir().mkpath(look);
            renderPage(card, 0, 110).save(QDir(look).filePath("baseinfo.png"));
            {
                // The block closes both windows before the list pictures are made.
                TRMPreviewForm preview(card);
                preview.resize(1000, 700);
                preview.show();
                preview.grab().save(QDir(look).filePath("window-preview.png"));
                TRMDesignerForm designer(Reports::templatePath(QStringLiteral("baseinfo.rmf")));
                designer.selectByName(QStringLiteral("Meo_Cym"));
                designer.resize(1200, 800);
                designer.show();
                designer.grab().save(QDir(look).filePath("window-designer.png"));
            }
            for (const QString &n : ReportStock::names()) {
                if (n == QLatin1String("baseinfo.rmf"))
                    continue;
                const ReportTemplate t = ReportStock::build(n);
                ReportData d;
                for (const ReportBand &b : t.bands)
                    for (const ReportObject &o : b.objects) {
                        // A field is taken from a text such as "[Name]" by dropping the first and
                        // last character, giving "Name"; "[LINE]" is not a field.
                        const QString f = o.text.mid(1, o.text.size() - 2);
                        if (o.text.startsWith('[') && o.text.endsWith(']') && f != QLatin1String("LINE"))
                            d.fields << f;
                    }
                // Forty-five sample rows with values picked by field name. Dates vary by r % 12
                // and r % 28, so r = 13 gives 2020-02-14. Fields starting with Gz get 3250.5 + r,
                // and department fields get a three-level path.
                for (int r = 0; r < 45; ++r) {
                    QVariantList row;
                    for (const QString &f : d.fields)
                        row << (f.contains(QLatin1String("Date"), Qt::CaseInsensitive) || f.startsWith(QLatin1String("Start")) || f.startsWith(QLatin1String("End"))
                                    ? QVariant(QDate(2020, 1 + r % 12, 1 + r % 28))
                                    : f.startsWith(QLatin1String("Gz")) ? QVariant(3250.5 + r)
                                    : f == QLatin1String("Name") ? QVariant(QStringLiteral("张小%1").arg(r))
                                    : f.contains(QLatin1String("Dep")) || f.contains(QLatin1String("Part")) ? QVariant(QStringLiteral("总公司/生产部/一车间"))
                                                                  : QVariant(QStringLiteral("示例%1").arg(r)));
                    d.rows << row;
                }
                // Only the list printout whose template matches the current file is printed; the
                // picture comes from the last prepared report.
                QList<ListReport> all = {Reports::ldht(), Reports::gongzi(), Reports::qingjia(), Reports::dangfei(),
                                         Reports::peixun(), Reports::zhengjian(), Reports::gangwei(), Reports::gongshang(),
                                         Reports::diaodong(), Reports::lizhi(), Reports::fuzhi(), Reports::birthalert(),
                                         Reports::txl(), Reports::rcjs()};
                for (const ListReport &l : all)
                    if (l.templateName == n)
                        QVERIFY(Reports::printList(nullptr, l, d));
                // The picture is named after the template, with ".rmf" replaced by ".png".
                renderPage(Reports::lastPrepared(), 0, 90).save(QDir(look).filePath(QString(n).replace(".rmf", ".png")));
            }
        }
    }
};

// Creates the application object and runs every private slot as a test; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
