/*
 * Tests the spreadsheet export end to end. Rows are written through ExportService, then the file
 * is opened again in two ways: as a parsed WorkSheet (readBack) and as raw XML parts taken from
 * the zip (zipPart, widthsPx). That lets cell text, cell types, styles and pixel widths each be
 * checked. Every test starts from a fresh database holding the three people added in init, and
 * loadMain fills a DBGridEh from them. The dialog tests queue answers and file paths through
 * UiHooks before they click, then compare the messages TestEnv recorded as "title|text".
 */
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "output/exportservice.h"
#include "output/exporttoexcel.h"
#include "output/xlsxreader.h"
#include "testenv.h"
#include "zippart.h"
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The export workbook read back: captions, typed cells, order, the shown
// columns of a list, borders, bold captions and widths, and the export screens.
class TestExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Opens and parses an xlsx file. On any failure it only warns and returns the empty sheet, so
    // the caller's comparisons fail on the missing content rather than here.
    static WorkSheet readBack(const QString &path)
    {
        QFile f(path);
        WorkSheet s;
        QString error;
        if (!f.open(QIODevice::ReadOnly) || !Xlsx::read(f.readAll(), &s, &error))
            qWarning() << "cannot read back" << path << error;
        return s;
    }
    // Column widths of the sheet in pixels, as a spreadsheet shows them.
    static QList<int> widthsPx(const QString &path)
    {
        // Reads the raw sheet XML because the parsed WorkSheet carries no widths. Only col
        // elements whose attributes come in the order min, max, width match, and the list follows
        // their order in the file.
        const QString xml = QString::fromUtf8(zipPart(path, "xl/worksheets/sheet1.xml"));
        QList<int> out;
        static const QRegularExpression re(QStringLiteral("<col min=\"(\\d+)\" max=\"\\d+\" width=\"([0-9.]+)\""));
        for (auto it = re.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            const double w = m.captured(2).toDouble();
            // int(128 / 7) is integer division and gives 18. For a width of 13.0: (3328 + 18) /
            // 256 = 13.07, times 7 = 91.5, truncated to 91 px.
            out << int((256 * w + int(128 / 7)) / 256 * 7);  // as Excel turns widths into pixels
        }
        return out;
    }
    void addPerson(const QString &bid, const QString &name, const QString &sex, const QVariant &birth, const QVariant &gl,
                   const QString &dept = QStringLiteral("总部"))
    {
        // Each person gets a three-byte photo and a type of jpg, so the photo column holds data
        // that the exports must leave out. sflz is not set here, yet the tests find all three
        // people through loadMain's sflz=0.
        DM->exec(QStringLiteral("insert into baseinfo (BID, Name, Sex, BirthDate, gl, Department, photo, p_type) values (?,?,?,?,?,?,?,?)"),
                 {bid, name, sex, birth, gl, dept, QByteArray("\xFF\xD8\xFF", 3), QStringLiteral("jpg")});
    }
    void loadMain(DBGridEh &grid, const QString &where = QString())
    {
        // Seven columns with the photo last. The list export adds its margin to these grid widths.
        QList<GridColumn> cols = {{"BID", "编号", 60}, {"Name", "姓名", 70}, {"Sex", "性别", 40},
                                  {"BirthDate", "出生日期", 90}, {"gl", "工龄", 50}, {"Department", "部门", 120},
                                  {"photo", "照片", 50}};
        grid.setColumns(cols);
        // where is appended after "sflz=0 ", so a caller's filter must begin with "and". Rows come
        // in insertion order.
        QSqlQuery q = DM->run(QStringLiteral("select * from baseinfo where sflz=0 ") + where + QStringLiteral(" order by id"));
        grid.loadQuery(q);
    }

private slots:
    // Starts the shared test environment once; every message check below depends on it recording
    // the dialogs.
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    void init()
    {
        // Each test gets a fresh database and the same three people: 00001 with every value, 00002
        // with a null birth date and 00003 with a null seniority. The empty-cell checks look for
        // these nulls.
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        addPerson("00001", "张三", "男", QDate(1985, 3, 7), 18);
        addPerson("00002", "李四", "女", QVariant(QMetaType::fromType<QDate>()), 3);
        addPerson("00003", "王五", "男", QDate(2000, 12, 31), QVariant(QMetaType::fromType<int>()));
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void writtenCellsAreTypedAndBordered()
    {
        const QString path = m_dir.filePath("typed.xlsx");
        // Five columns with pixel widths, one per value kind: text, number, date, flag and empty.
        const QList<ExportColumn> cols = {{"t", "文本", 96}, {"n", "数字", 60}, {"d", "日期", 100}, {"b", "标志", 40}, {"e", "空", 30}};
        // The second row adds a text that looks like a number ("007"), a fraction, a leap day and
        // an empty string, beside the null of the first row.
        const QList<QVariantList> rows = {
            {QStringLiteral("甲"), 42, QDate(1985, 3, 7), true, QVariant()},
            {QStringLiteral("007"), 1.5, QDate(2024, 2, 29), false, QString()},
        };
        QString error;
        // writeRows takes a row count and a callback that returns one cell by zero-based row and
        // column.
        QVERIFY2(ExportService::writeRows(cols, rows.size(), [&](int r, int c) { return rows[r][c]; }, path, &error),
                 qPrintable(error));
        // Sheet row 1 holds the captions and data start at row 2. The sheet's rows and columns
        // count from 1.
        const WorkSheet s = readBack(path);
        QCOMPARE(s.text(1, 1), QStringLiteral("文本"));
        QCOMPARE(s.text(1, 5), QStringLiteral("空"));
        QCOMPARE(s.text(2, 1), QStringLiteral("甲"));
        QCOMPARE(s.text(2, 2), QStringLiteral("42"));
        QCOMPARE(s.text(2, 3), QStringLiteral("1985-03-07"));
        // Flags read back as TRUE and FALSE, not as 1 and 0.
        QCOMPARE(s.text(2, 4), QStringLiteral("TRUE"));
        QCOMPARE(s.text(3, 1), QStringLiteral("007"));  // text stays text
        QCOMPARE(s.text(3, 2), QStringLiteral("1.5"));
        QCOMPARE(s.text(3, 3), QStringLiteral("2024-02-29"));
        QCOMPARE(s.text(3, 4), QStringLiteral("FALSE"));
        // Three rows: the caption row and two data rows, with no trailing row.
        QCOMPARE(s.lastRow(), 3);

        // The raw XML shows how each cell was typed, which the parsed text cannot.
        const QString sheet = QString::fromUtf8(zipPart(path, "xl/worksheets/sheet1.xml"));
        // typed cells: numbers and dates carry no string type, flags are booleans
        QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B2\"[^>]*><v>42</v>"))));
        // D2 is the flag cell of the first data row and must carry the boolean type.
        QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"D2\"[^>]*t=\"b\""))));
        // A2 holds text, written inline rather than as a shared string.
        QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"A2\"[^>]*t=\"inlineStr\""))));
        // every cell of the rectangle is there, empty ones too, each with a style
        for (const char *ref : {"A1", "E1", "E2", "E3", "A3"})
            QVERIFY2(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"%1\" s=\"\\d+\"").arg(ref))), ref);
        // The styles must hold a bold font for the captions, thin left and bottom borders, and a
        // yyyy-mm-dd date format. The left border may be written with children or self-closing, so
        // both forms pass.
        const QString styles = QString::fromUtf8(zipPart(path, "xl/styles.xml"));
        QVERIFY(styles.contains(QStringLiteral("<b/>")));
        QVERIFY(styles.contains(QStringLiteral("<left style=\"thin\">")) || styles.contains(QStringLiteral("<left style=\"thin\"/>")));
        QVERIFY(styles.contains(QStringLiteral("<bottom style=\"thin\"")));
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd\"")));
        const QList<int> w = widthsPx(path);
        QCOMPARE(w.size(), 5);
        // Each width must lie within one pixel of the requested one because widthsPx truncates.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(qAbs(w[i] - cols[i].widthPx) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(w[i]).arg(cols[i].widthPx)));
    }

    void listExportWritesShownColumnsInShownOrder()
    {
        DBGridEh grid;
        loadMain(grid);
        // Columns are hidden by logical index: 2 is 性别 and 5 is 部门.
        grid.setColumnHidden(2, true);   // 性别
        grid.setColumnHidden(5, true);   // 部门
        // Moves logical column 4 (工龄) to the first visual place; the export must follow the visual
        // order.
        grid.horizontalHeader()->moveSection(4, 0);  // 工龄 first
        grid.gridModel()->sortBy({{QStringLiteral("BID"), Qt::DescendingOrder}});
        const QString path = m_dir.filePath("list.xlsx");
        QString error;
        // writeGrid writes the grid straight to the path without any dialog.
        QVERIFY2(ExportService::writeGrid(&grid, path, &error), qPrintable(error));
        const WorkSheet s = readBack(path);
        // the photograph column is never exported
        QCOMPARE(s.lastColumn(), 4);
        // Four columns, in shown order: 工龄, 编号, 姓名, 出生日期.
        QCOMPARE(s.text(1, 1), QStringLiteral("工龄"));
        QCOMPARE(s.text(1, 2), QStringLiteral("编号"));
        QCOMPARE(s.text(1, 3), QStringLiteral("姓名"));
        QCOMPARE(s.text(1, 4), QStringLiteral("出生日期"));
        // Sorting by BID descending puts 00003 first at row 2. Its null seniority gives an empty
        // cell, and row 3 (00002) has an empty birth date.
        QCOMPARE(s.text(2, 2), QStringLiteral("00003"));
        QCOMPARE(s.text(2, 1), QString());       // empty seniority: empty cell
        QCOMPARE(s.text(2, 4), QStringLiteral("2000-12-31"));
        QCOMPARE(s.text(3, 4), QString());
        QCOMPARE(s.text(4, 1), QStringLiteral("18"));
        QCOMPARE(s.lastRow(), 4);
        // shownColumns lists the visible columns in visual order. Each exported width is the grid
        // width plus 30 px.
        const QList<GridColumn> shown = grid.shownColumns();
        const QList<int> w = widthsPx(path);
        QCOMPARE(w.size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY(qAbs(w[i] - (shown[i].width + 30)) <= 1);
    }

    void listExportFlow()
    {
        DBGridEh grid;
        // ExportMembers::list maps a screen's class name to its export setup. proposedName is the
        // file name that is offered.
        const ListExport member = ExportMembers::list(QStringLiteral("Tfrmldht"));
        QCOMPARE(member.proposedName, QStringLiteral("劳动合同管理资料"));
        // an empty list
        ExportService::exportList(nullptr, &grid, member);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|表格内没有要导出的数据！"});

        loadMain(grid);
        // reset clears queued answers and recorded messages. With no answer queued, the question
        // is declined, so only the question is recorded.
        UiHooks::reset();
        // No to the question: no dialog, no file
        QVERIFY(!ExportService::exportList(nullptr, &grid, member));
        QCOMPARE(TestEnv::messages(), QStringList{"提示|确实要导出劳动合同信息到EXCEL文件吗？"});
        // cancelled save dialog: nothing written
        UiHooks::reset();
        // Yes is queued but no path, so the save dialog returns nothing and the export folder
        // stays empty.
        UiHooks::answerNext(QMessageBox::Yes);
        QVERIFY(!ExportService::exportList(nullptr, &grid, member));
        QVERIFY(QDir(ExportService::exportFolder()).entryList(QDir::Files).isEmpty());
        // written, then offered for opening
        UiHooks::reset();
        // The path has no suffix; opened() shows that .xlsx is appended.
        const QString path = ExportService::exportFolder() + QStringLiteral("/合同");
        UiHooks::answerNext(QMessageBox::Yes);
        UiHooks::pathNext(path);
        // The second Yes answers the offer to open the written file.
        UiHooks::answerNext(QMessageBox::Yes);
        QVERIFY(ExportService::exportList(nullptr, &grid, member));
        QCOMPARE(TestEnv::messages().last(), QStringLiteral("提示|数据导出成功！现在要打开查看吗？"));
        QCOMPARE(UiHooks::opened(), QStringList{path + ".xlsx"});
        // Four rows: the captions and the three people.
        QCOMPARE(readBack(path + ".xlsx").lastRow(), 4);
        QCOMPARE(QDir(ExportService::exportFolder()).entryList(QDir::Files), QStringList{"合同.xlsx"});

        // no shown column
        UiHooks::reset();
        // Hides every column. After Yes, the export is refused with a 提醒 message because no field
        // is left.
        for (int c = 0; c < grid.gridModel()->columnCount(); ++c)
            grid.setColumnHidden(c, true);
        UiHooks::answerNext(QMessageBox::Yes);
        QVERIFY(!ExportService::exportList(nullptr, &grid, member));
        QCOMPARE(TestEnv::messages().last(), QStringLiteral("提醒|表格内没有要导出的字段！"));
    }

    void writeFailureIsReportedAndLeavesNoFile()
    {
        DBGridEh grid;
        loadMain(grid);
        // The folders do not exist, so writing must fail.
        const QString path = m_dir.filePath("no/such/folder/x.xlsx");
        UiHooks::answerNext(QMessageBox::Yes);
        UiHooks::pathNext(path);
        QVERIFY(!ExportService::exportList(nullptr, &grid, ExportMembers::list("Tfrmgongzi")));
        // Two dialogs are shown: the question and the error.
        QCOMPARE(UiHooks::shown().size(), 2);
        QCOMPARE(UiHooks::shown().last().icon, Msg::Icon::Error);
        QVERIFY(!QFile::exists(path));
    }

    void dictionaryExportWritesFirstColumnOnly()
    {
        DBGridEh grid;
        // Two columns are loaded, but a dictionary export writes only the first one.
        grid.setColumns({{"nation", "民族名称", 150}, {"id", "序号", 40}});
        QSqlQuery q = DM->run(QStringLiteral("select nation, id from nation_set order by id"));
        grid.loadQuery(q);
        UiHooks::pathNext(m_dir.filePath("dict.xlsx"));
        QVERIFY(ExportService::exportDictionary(nullptr, &grid, ExportMembers::dictionaryNoData("TfrmMZSet")));
        const WorkSheet s = readBack(m_dir.filePath("dict.xlsx"));
        QCOMPARE(s.lastColumn(), 1);
        QCOMPARE(s.text(1, 1), QStringLiteral("民族名称"));
        // 57 rows: the caption row plus the 56 rows that nation_set holds in the fresh database.
        QCOMPARE(s.lastRow(), 57);
        // The width is the grid width unchanged, without the 30 px that the list export adds.
        QCOMPARE(widthsPx(m_dir.filePath("dict.xlsx")), QList<int>{150});
        DBGridEh empty;
        // An empty grid gives a hint that names this dictionary's data.
        ExportService::exportDictionary(nullptr, &empty, ExportMembers::dictionaryNoData("TfrmMZSet"));
        QCOMPARE(TestEnv::messages().last(), QStringLiteral("提示|表格内没有要导出的民族类型数据！"));
    }

    void personnelExportScreen()
    {
        // Cym is renamed with sg=0, and the screen then shows the new caption. Nation is renamed
        // while sg stays 1, and it keeps its built-in caption, as the checks below show.
        DM->exec(QStringLiteral("update zdsz set zd_name='旧的名字', sg=0 where biao='baseinfo' and zd='Cym'"));
        DM->exec(QStringLiteral("update zdsz set zd_name='不用这个' where biao='baseinfo' and zd='Nation'"));  // sg still 1
        DBGridEh grid;
        // Only the men are loaded: 张三 and 王五.
        loadMain(grid, QStringLiteral("and Sex='男'"));
        Tfrmexporttoexcel dlg(&grid);
        dlg.show();
        auto box = [&](const char *n) { return dlg.findChild<QCheckBox *>(n); };
        // 47 check boxes, one per exportable column, all of them ticked at first.
        QCOMPARE(dlg.findChildren<QCheckBox *>().size(), 47);
        QVERIFY(box("Chk_gzjl")->isChecked());
        QCOMPARE(box("Chk_Cym")->text(), QStringLiteral("旧的名字"));
        QCOMPARE(box("Chk_Nation")->text(), QStringLiteral("民    族"));
        auto exportBtn = dlg.findChild<QPushButton *>("ExportBtn");

        // all columns: 47, custom caption with its width
        UiHooks::answerNext(QMessageBox::Yes);
        UiHooks::pathNext(m_dir.filePath("all.xlsx"));
        exportBtn->click();
        WorkSheet s = readBack(m_dir.filePath("all.xlsx"));
        QCOMPARE(s.lastColumn(), 47);
        // Exported captions keep the screen's padding with blanks. The third column is Cym, under
        // its custom caption.
        QCOMPARE(s.text(1, 1), QStringLiteral("编    号"));
        QCOMPARE(s.text(1, 3), QStringLiteral("旧的名字"));
        QCOMPARE(s.lastRow(), 3);  // the two rows the list shows
        QCOMPARE(s.text(3, 2), QStringLiteral("王五"));
        QList<int> w = widthsPx(m_dir.filePath("all.xlsx"));
        // The first and third columns come out at 96 and 94 px.
        QCOMPARE(w.value(0), 96);
        QCOMPARE(w.value(2), 94);
        QCOMPARE(TestEnv::messages().last(), QStringLiteral("提示|数据导出成功！现在要打开查看吗？"));

        // cleared, then the three mandatory ones ticked again
        dlg.findChild<QRadioButton *>("Rad2")->setChecked(true);
        QVERIFY(!box("Chk_BID")->isChecked());
        box("Chk_BID")->setChecked(true);
        box("Chk_Name")->setChecked(true);
        // without 性别: refused, nothing written
        UiHooks::reset();
        exportBtn->click();
        // The refusal is the only message, shown with a warning icon, and nothing is written.
        QCOMPARE(TestEnv::messages(), QStringList{"提示|编号、姓名、性别 三项为必选项！请选择。"});
        QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Warning);
        box("Chk_Sex")->setChecked(true);
        UiHooks::answerNext(QMessageBox::Yes);
        UiHooks::pathNext(m_dir.filePath("three.xlsx"));
        exportBtn->click();
        s = readBack(m_dir.filePath("three.xlsx"));
        QCOMPARE(s.lastColumn(), 3);
        QCOMPARE(s.text(1, 3), QStringLiteral("性    别"));
        QCOMPARE(s.text(2, 3), QStringLiteral("男"));
        // cancelled save dialog writes nothing
        UiHooks::answerNext(QMessageBox::Yes);
        const int before = QDir(m_dir.path()).entryList(QDir::Files).size();
        exportBtn->click();
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), before);
    }

    void personnelExportNeedsRows()
    {
        DBGridEh grid;
        // With an empty grid the export stops at the hint before any dialog opens.
        OpenPersonnelExport(nullptr, &grid);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|表格内没有要导出的数据！"});
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
