/*
 * Tests the Excel import from several sides. The Tfrmbase_in_excel screen is run as a clerk would
 * run it: BitBtn1 chooses the file and Btnok imports it. ImportData's recognise, check and store
 * and the Xlsx, Xls and Workbook readers are also called directly on sheets. Workbooks come from
 * the program's own export (book), from a small zip builder (zipOf), or as BIFF8 streams inside
 * hand-built compound files (biffSheet, compoundFile), so layouts that real files rarely show can
 * be tried. Each test starts on a fresh database over the administrator's connection and is judged
 * by the recorded messages and by counts of baseinfo rows.
 */
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "grid/dbgrid.h"
#include "output/exportservice.h"
#include "output/exporttoexcel.h"
#include "output/import_base_in_excel.h"
#include "output/importdata.h"
#include "output/xlsreader.h"
#include "testenv.h"
#include "zippart.h"
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#ifndef HC_FIXTURES
// The fixture folder sits beside the distribution folder unless the build defines HC_FIXTURES
// itself.
#define HC_FIXTURES HC_DIST_DIR "/../tests/output/fixtures"
#endif

using Rows = QList<QStringList>;

// The Excel import: captions, the check pass and its messages, storing in one
// transaction, both file kinds, and files that are no workbook.
class TestImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers each written file, so every workbook in m_dir gets its own name.
    int m_n = 0;

    // A workbook whose first row holds the captions; "#n" stores n as a number, "@d" a date cell.
    QString book(const QStringList &captions, const Rows &rows)
    {
        // Every call writes a new file (b1.xlsx, b2.xlsx, ...), so an earlier file is never
        // overwritten. Each column uses its caption as both field and title, at 80 px.
        const QString path = m_dir.filePath(QStringLiteral("b%1.xlsx").arg(++m_n));
        QList<ExportColumn> cols;
        for (const QString &c : captions)
            cols.append({c, c, 80});
        QString error;
        const bool ok = ExportService::writeRows(
            cols, rows.size(),
            [&](int r, int c) -> QVariant {
                // value() gives an empty string for a cell that a short row lacks, so rows may be
                // shorter than the captions.
                const QString v = rows[r].value(c);
                if (v.startsWith(u'#'))
                    return v.mid(1).toDouble();
                if (v.startsWith(u'@'))
                    return QDate::fromString(v.mid(1), QStringLiteral("yyyy-MM-dd"));
                return v;
            },
            path, &error);
        // A failed write only warns. The path is still returned, so the import itself meets the
        // unreadable file.
        if (!ok)
            qWarning() << error;
        return path;
    }
    static const QStringList &basic()
    {
        // The nine captions every default sheet carries. Their positions are the column indices
        // the tests use: 1 is 姓名, 4 is 工龄, 6 is 本单位工龄 and 8 is 登记日期.
        static const QStringList c = {"编号", "姓名", "出生日期", "参加工作时间", "工龄", "入本单位时间", "本单位工龄",
                                      "户口是否挂靠", "登记日期"};
        return c;
    }
    static QStringList good(const QString &bid, const QString &name = QStringLiteral("张三"))
    {
        // A row that passes every check. Most dates are plain text, 本单位工龄 is a number cell and
        // 登记日期 a date cell, so each kind of cell is accepted.
        return {bid, name, "1985-03-07", "2007-07-15", "18", "2010-03-01", "#14", "否", "@2024-01-08"};
    }
    // Runs the screen's import on a file; returns the messages shown.
    QStringList runScreen(const QString &path)
    {
        // Clears queued answers and messages, then runs a new dialog. BitBtn1 takes the queued
        // path as the chosen file and Btnok imports it. The order matters: Btnok with no chosen
        // file only asks for one (see screenMessages).
        UiHooks::reset();
        Tfrmbase_in_excel dlg;
        UiHooks::pathNext(path);
        dlg.findChild<QPushButton *>("BitBtn1")->click();
        dlg.findChild<QPushButton *>("Btnok")->click();
        return TestEnv::messages();
    }
    static int count(const QString &where = QStringLiteral("1=1"))
    {
        // With the default "1=1", every row counts, active or resigned.
        return DM->scalar(QStringLiteral("select count(*) from baseinfo where ") + where).toInt();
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

    void captionsRecognised_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("column");
        // Each caption maps to its baseinfo column. Wordings such as 员工编号 or 本单位的工龄 are accepted
        // too.
        QTest::newRow("员工编号") << "员工编号" << "BID";
        QTest::newRow("编 号") << "编 号" << "BID";
        QTest::newRow("编  号") << "编  号" << "BID";
        QTest::newRow("姓  名") << "姓  名" << "Name";
        QTest::newRow("家族住址") << "家族住址" << "Address";
        QTest::newRow("公积金账号") << "公积金账号" << "Zhufang";
        QTest::newRow("本单位的工龄") << "本单位的工龄" << "bdwgl";
        // blanks anywhere, half- or full-width, do not count
        QTest::newRow("trailing blank") << "编号 " << "BID";
        QTest::newRow("leading blank") << " 姓名" << "Name";
        QTest::newRow("four blanks") << "编    号" << "BID";
        QTest::newRow("full-width blank") << "姓　名" << "Name";
        QTest::newRow("exported 工龄") << "工    龄" << "gl";
        QTest::newRow("exported 曾用名") << "曾 用 名" << "Cym";
        QTest::newRow("exported 档案号") << "档 案 号" << "dah";
        // A caption of blanks only, or a longer text that merely starts with a caption, yields no
        // column at all.
        QTest::newRow("only blanks") << " 　 " << "";
        QTest::newRow("other text") << "编号码" << "";
    }
    void captionsRecognised()
    {
        QFETCH(QString, caption);
        QFETCH(QString, column);
        WorkSheet s;
        // The caption sits in row 1, column 3, so a recognised caption must report column 3.
        s.set(1, 3, caption);
        const ImportData::Layout l = ImportData::recognise(s);
        if (column.isEmpty()) {
            QVERIFY(l.columns.isEmpty());
        } else {
            QCOMPARE(l.columnOf(column), 3);
        }
    }

    void checkMessages_data()
    {
        QTest::addColumn<int>("col");     // column index in basic()
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("message");
        // Every bad value goes into the third data row, which is sheet row 4 after the caption
        // row.
        const QString p = QStringLiteral("要导入的EXCEL数据中，第4");
        const QString dateTail = QStringLiteral("格式不是日期型，日期格式为“yyyy-mm-dd”！");
        QTest::newRow("quote") << 0 << "A'1" << p + "行的编号中出现了引号，不能导入！";
        // 77777 is active in the database (checkMessages inserts it). 88888 is resigned, so it
        // stands in sheet row 3 without complaint.
        QTest::newRow("active number") << 0 << "77777" << p + "行的编号在数据库中重复，请检查！";
        // 00001 already stands in sheet row 2 of the same file.
        QTest::newRow("same number twice") << 0 << "00001" << p + "行的编号与第2行的编号重复，请检查！";
        QTest::newRow("name") << 1 << "  " << p + "行的姓名栏为空，不能导入！";
        QTest::newRow("birth") << 2 << "1985/03/07" << p + "行的出生日期" + dateTail;
        // The shape is right but there is no 30 February, so the value still counts as not a date.
        QTest::newRow("birth day") << 2 << "1985-02-30" << p + "行的出生日期" + dateTail;
        QTest::newRow("job date") << 3 << "昨天" << p + "行的参加工作时间" + dateTail;
        QTest::newRow("gl") << 4 << "3.5" << p + "行的工龄不是整数型数据！";
        QTest::newRow("employ") << 5 << "2010" << p + "行的入本单位时间" + dateTail;
        QTest::newRow("bdwgl") << 6 << "十" << p + "行的本单位工龄不是整数型数据！";
        QTest::newRow("hkgk") << 7 << "Y" << p + "行的户口是否挂靠只能为：\n\n是 或 否 两种数值，请检查！";
        QTest::newRow("regdate") << 8 << "2024-13-01" << p + "行的登记日期" + dateTail;
        // Over-long texts are refused before they reach the database.
        QTest::newRow("long number") << 0 << QString(51, u'9') << p + "行的编号超过了50个字，不能导入！";
        QTest::newRow("long name") << 1 << QString(101, u'张') << p + "行的姓名超过了100个字，不能导入！";
    }
    void longestTextsFit()
    {
        // The column's length counts characters: 50 outside the basic plane still fit.
        QString bid;
        // 𠮷 lies outside the basic plane and takes two UTF-16 units. bid therefore has 50
        // characters but a size() of 100, and a limit that counted units would refuse it.
        for (int i = 0; i < 50; ++i)
            bid += QStringLiteral("𠮷");
        // The name has exactly 100 characters, the largest allowed.
        const QStringList msgs = runScreen(book(basic(), {good(bid, QString(100, u'张'))}));
        QVERIFY2(!msgs.join('\n').contains("不能导入"), qPrintable(msgs.join('\n')));
        QCOMPARE(count(), 1);
        // char_length shows the database also counts 50 characters.
        QCOMPARE(DM->scalar("select char_length(BID) from baseinfo").toInt(), 50);
    }
    void checkMessages()
    {
        QFETCH(int, col);
        QFETCH(QString, bad);
        QFETCH(QString, message);
        // One active and one resigned number. These two rows are all count() may find afterwards,
        // because a refused sheet stores nothing.
        DM->exec(QStringLiteral("insert into baseinfo (BID, Name, sflz) values ('77777', '在职', 0), ('88888', '离职', 1)"));
        Rows rows = {good("00001"), good("88888"), good("00003"), good("00004")};
        // rows[2] is sheet row 4, the row every message names.
        rows[2][col] = bad;
        const QStringList msgs = runScreen(book(basic(), rows));
        QCOMPARE(msgs, QStringList{"提示|" + message});
        // The refusal uses the warning icon.
        QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Warning);
        QCOMPARE(count(), 2);
    }

    void columnsAreCheckedLeftToRight()
    {
        // the bad seniority stands left of the empty name: its message comes first
        Rows rows = {good("1"), good("2"), good("3")};
        // rows[2] is sheet row 4 and rows[1] is sheet row 3.
        rows[2][1] = QString();
        rows[1][4] = QStringLiteral("x");
        QStringList caps = basic();
        // 工龄 moves from index 4 to the front in the captions and in every row alike, so each value
        // stays under its caption.
        caps.move(4, 0);
        for (QStringList &r : rows)
            r.move(4, 0);
        QCOMPARE(runScreen(book(caps, rows)), QStringList{"提示|要导入的EXCEL数据中，第3行的工龄不是整数型数据！"});
    }

    // Fields the registration screen leaves optional may be empty in a sheet
    // and stay empty: an empty seniority is not counted, even beside its start date.
    void optionalFieldsMayBeEmpty_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        // Every row has an invalid stored value, so the checks below choose by column name.
        QTest::newRow("gl") << 4 << "gl" << QVariant();
        QTest::newRow("bdwgl") << 6 << "bdwgl" << QVariant();
        QTest::newRow("hkgk") << 7 << "hkgk" << QVariant();
        QTest::newRow("regdate") << 8 << "regdate" << QVariant();
    }
    void optionalFieldsMayBeEmpty()
    {
        QFETCH(int, col);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        Rows rows = {good("00001"), good("00002")};
        // Only the second row's field is emptied, and both rows must still import. good() gives
        // start dates, so an emptied 工龄 or 本单位工龄 must stay NULL rather than be counted from them.
        rows[1][col] = QString();
        QCOMPARE(runScreen(book(basic(), rows)), QStringList{"提醒|数据导入成功！本次共导入数据 2 条。"});
        const QVariant v = DM->scalar(QStringLiteral("select %1 from baseinfo where BID='00002'").arg(column));
        if (stored.isValid())
            QCOMPARE(v.toInt(), stored.toInt());
        else if (column.contains("gl"))
            QVERIFY2(v.isNull(), qPrintable(v.toString()));
        else
            QVERIFY2(v.isNull() || v.toString().isEmpty(), qPrintable(v.toString()));
    }

    // Texts go in as they stand in the sheet: blanks before and after a
    // value are the clerk's (an export writes them as stored).
    void textsKeepTheirBlanks()
    {
        // Three more text columns sit next to the basic nine.
        QStringList caps = QStringList(basic()) << "文化程度" << "曾用名" << "所学专业";
        Rows rows = {good("00001", "张三 ")};
        // Values with a trailing blank, a leading blank, and blanks only. The last must be stored
        // as two blanks.
        rows[0] << "大专 " << " 小三" << "  ";
        QCOMPARE(runScreen(book(caps, rows)), QStringList{"提醒|数据导入成功！本次共导入数据 1 条。"});
        QSqlQuery q = DM->run("select Name, Literacy, Cym, Specialty from baseinfo");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("张三 "));
        QCOMPARE(q.value(1).toString(), QStringLiteral("大专 "));
        QCOMPARE(q.value(2).toString(), QStringLiteral(" 小三"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("  "));
    }

    void storesDatesAndSeniorities()
    {
        Rows rows = {good("00101"), good("00102", "李四")};
        rows[1][2] = QString();            // empty birth date
        rows[1][5] = "2011-3-9";           // one-digit month and day
        // 不认识的列 matches no field and is skipped without a message.
        QStringList caps = QStringList(basic()) << "性别" << "入党团时间" << "不认识的列" << "部门";
        // The first row has an empty 入党团时间; the second row's is a date cell.
        rows[0] << "男" << "" << "忽略" << "总部/技术部";
        rows[1] << "女" << "@2001-07-01" << "忽略" << "";
        QCOMPARE(runScreen(book(caps, rows)), QStringList{"提醒|数据导入成功！本次共导入数据 2 条。"});
        // The column positions in this select are the indices checked below: 10 PolityDate, 11
        // Department, 12 sflz, 13 photo, 14 reguser.
        QSqlQuery q = DM->run(QStringLiteral("select BID, Name, BirthDate, JobDate, gl, EmployDate, bdwgl, hkgk, regdate, Sex, "
                                             "PolityDate, Department, sflz, photo, reguser from baseinfo order by id"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("00101"));
        QCOMPARE(q.value(2).toDate(), QDate(1985, 3, 7));
        QCOMPARE(q.value(3).toDate(), QDate(2007, 7, 15));
        QCOMPARE(q.value(4).toInt(), 18);
        QCOMPARE(q.value(6).toInt(), 14);
        QCOMPARE(q.value(7).toString(), QStringLiteral("否"));
        QCOMPARE(q.value(8).toDate(), QDate(2024, 1, 8));
        // The empty 入党团时间 gives a NULL PolityDate. The imported person is active (sflz 0), and
        // photo and reguser stay NULL.
        QVERIFY(q.value(10).isNull());
        QCOMPARE(q.value(11).toString(), QStringLiteral("总部/技术部"));
        QCOMPARE(q.value(12).toInt(), 0);
        QVERIFY(q.value(13).isNull());
        QVERIFY(q.value(14).isNull());
        QVERIFY(q.next());
        QVERIFY(q.value(2).isNull());
        QCOMPARE(q.value(5).toDate(), QDate(2011, 3, 9));
        QCOMPARE(q.value(10).toDate(), QDate(2001, 7, 1));
    }

    void hundredTwentyRows()
    {
        Rows rows;
        // Numbers 00001 to 00120, padded to five digits, with names 员工1 to 员工120.
        for (int i = 1; i <= 120; ++i)
            rows << good(QStringLiteral("%1").arg(i, 5, 10, QChar(u'0')), QStringLiteral("员工%1").arg(i));
        UiHooks::reset();
        Tfrmbase_in_excel dlg;
        UiHooks::pathNext(book(basic(), rows));
        dlg.findChild<QPushButton *>("BitBtn1")->click();
        // Choosing the file already reads it: Lblcount shows the 120 data rows before anything is
        // stored.
        QVERIFY(dlg.findChild<QLabel *>("Lblcount")->isVisibleTo(&dlg));
        QCOMPARE(dlg.findChild<QLabel *>("Lblcount")->text(), QStringLiteral("120"));
        dlg.findChild<QPushButton *>("Btnok")->click();
        QCOMPARE(TestEnv::messages(), QStringList{"提醒|数据导入成功！本次共导入数据 120 条。"});
        // imported() reports that this dialog stored data.
        QVERIFY(dlg.imported());
        QCOMPARE(count("sflz=0"), 120);
        // The highest id holds the last sheet row, so rows are stored in sheet order.
        QCOMPARE(DM->scalar("select Name from baseinfo order by id desc limit 1").toString(), QStringLiteral("员工120"));
        // After success the dialog clears the path, resets the count to a hidden 0 and resets the
        // progress, ready for another file.
        QVERIFY(dlg.findChild<QLineEdit *>("Edtexcelpath")->text().isEmpty());
        QCOMPARE(dlg.findChild<QLabel *>("Lblcount")->text(), QStringLiteral("0"));
        QVERIFY(!dlg.findChild<QLabel *>("Lblcount")->isVisibleTo(&dlg));
        QCOMPARE(dlg.findChild<QProgressBar *>("ProgressBar1")->value(), 0);
    }

    void failureAtLastRowStoresNothing()
    {
        // The third data row is sheet row 4, and its name is 300 characters long.
        Rows rows = {good("1"), good("2"), good("3", QString(300, u'长'))};  // too long for the name column
        const QStringList msgs = runScreen(book(basic(), rows));
        QCOMPARE(msgs.size(), 1);
        QVERIFY2(msgs.first().contains(QStringLiteral("第4行")), qPrintable(msgs.first()));
        // Neither of the first two valid rows remains.
        QCOMPARE(count(), 0);
    }

    // Hundreds of rows are checked and stored in blocks: a taken number far
    // into the sheet and a row the server refuses in a later block are still
    // named by their own row, and nothing is stored.
    void blocksNameTheFailingRow()
    {
        Rows rows;
        // Numbers N1 to N450 with names 员工1 to 员工450.
        for (int i = 1; i <= 450; ++i)
            rows << good(QStringLiteral("N%1").arg(i), QStringLiteral("员工%1").arg(i));
        // The active 'n302' differs from the sheet's N302 only in case. N5 is resigned and does
        // not stop the import.
        DM->exec("insert into baseinfo (BID, Name, sflz) values ('n302', '在职', 0), ('N5', '离职', 1)");
        // N302 is rows[301], so it is sheet row 301 + 2 = 303. The two rows inserted above are all
        // that remain.
        QCOMPARE(runScreen(book(basic(), rows)), QStringList{"提示|要导入的EXCEL数据中，第303行的编号在数据库中重复，请检查！"});
        QCOMPARE(count(), 2);
        DM->exec("delete from baseinfo");
        rows[347][1] = QString(300, u'长');  // sheet row 349, in the second block of the store
        const QStringList msgs = runScreen(book(basic(), rows));
        QCOMPARE(msgs.size(), 1);
        QVERIFY2(msgs.first().contains(QStringLiteral("第349行")), qPrintable(msgs.first()));
        QCOMPARE(count(), 0);
        rows[347][1] = QStringLiteral("员工348");
        // Once the long name is replaced, all 450 rows go in.
        QCOMPARE(runScreen(book(basic(), rows)), QStringList{"提醒|数据导入成功！本次共导入数据 450 条。"});
        QCOMPARE(count(), 450);
        QCOMPARE(DM->scalar("select Name from baseinfo where BID='N450'").toString(), QStringLiteral("员工450"));
        QCOMPARE(DM->scalar("select BirthDate from baseinfo where BID='N1'").toDate(), QDate(1985, 3, 7));
    }

    // Two workstations: a number another workstation stores between this
    // one's check and its store is refused by the database, named by its
    // row, and nothing of the sheet is stored.
    void numberTakenMeanwhileByAnotherWorkstation()
    {
        WorkSheet sheet;
        // The sheet is built in memory. The # and @ markers are stripped because set stores plain
        // text.
        for (int c = 0; c < basic().size(); ++c)
            sheet.set(1, c + 1, basic()[c]);
        for (int r = 0; r < 3; ++r) {
            const QStringList row = good(QStringLiteral("W%1").arg(r + 1));
            for (int c = 0; c < row.size(); ++c)
                sheet.set(r + 2, c + 1, row[c].startsWith(u'#') || row[c].startsWith(u'@') ? row[c].mid(1) : row[c]);
        }
        const ImportData::Layout layout = ImportData::recognise(sheet);
        // The check runs against the database as it is now, where W2 is still free.
        QVERIFY(ImportData::check(sheet, layout, ImportData::activeNumberExists).ok());
        {
            // A second connection, cloned from the program's own, plays the other workstation. The
            // block ends before removeDatabase, so no query or handle still uses that connection.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(TDM::connectionName(), QStringLiteral("other"));
            QVERIFY2(other.open(), qPrintable(other.lastError().text()));
            QSqlQuery q(other);
            QVERIFY2(q.exec("insert into baseinfo (BID, Name, sflz) values ('W2', '另一台', 0)"), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QString error;
        // store returns -1 on failure and names W2 by its sheet row 3: index 1, plus the caption
        // row, plus one.
        QCOMPARE(ImportData::store(sheet, layout, &error), -1);
        QCOMPARE(error, QStringLiteral("要导入的EXCEL数据中，第3行的编号在数据库中重复，请检查！"));
        // Only the other workstation's W2 is in the table; nothing of the sheet remains, W1
        // included.
        QCOMPARE(count(), 1);
    }

    void missingColumns()
    {
        // without 姓名: refused, naming the column, nothing stored
        QStringList caps = basic();
        // Removing index 1 drops 姓名 from the captions and from every row.
        caps.removeAt(1);
        Rows rows = {good("1"), good("2")};
        for (QStringList &r : rows)
            r.removeAt(1);
        QCOMPARE(runScreen(book(caps, rows)),
                 QStringList{"提示|要导入的EXCEL数据中没有“姓名”栏，姓名为必填项，不能导入！"});
        QCOMPARE(count(), 0);
        // without 工龄 and 本单位工龄: counted from the start dates
        caps = basic();
        // The higher index is removed first, so index 4 still names 工龄 when it goes. Afterwards
        // index 4 is 入本单位时间.
        caps.removeAt(6);
        caps.removeAt(4);
        rows = {good("1"), good("2")};
        for (QStringList &r : rows) {
            r.removeAt(6);
            r.removeAt(4);
        }
        rows[1][4] = QString();  // the second row has no 入本单位时间
        QCOMPARE(runScreen(book(caps, rows)), QStringList{"提醒|数据导入成功！本次共导入数据 2 条。"});
        // gl is counted from 参加工作时间 2007-07-15 as the current year minus 2007; month and day do
        // not count.
        QCOMPARE(DM->scalar("select gl from baseinfo where BID='2'").toInt(), QDate::currentDate().year() - 2007);
        QCOMPARE(DM->scalar("select bdwgl from baseinfo where BID='1'").toInt(), QDate::currentDate().year() - 2010);
        // without a start date the seniority stays empty
        QVERIFY(DM->scalar("select bdwgl from baseinfo where BID='2'").isNull());
    }

    void rowsWithoutNumberAndResignedNumbers()
    {
        // A resigned person holds 00009.
        DM->exec(QStringLiteral("insert into baseinfo (BID, Name, sflz) values ('00009', '离职', 1)"));
        // Two rows without a number and one that reuses the resigned number. Empty numbers are not
        // counted as duplicates of each other.
        const Rows rows = {good(""), good(""), good("00009")};
        QCOMPARE(runScreen(book(basic(), rows)), QStringList{"提醒|数据导入成功！本次共导入数据 3 条。"});
        QCOMPARE(count("sflz=0"), 3);
    }

    // The sheet read on choosing the file serves "确定" only while the file is
    // unchanged: a file saved again meanwhile, even at the same size and time,
    // is read again.
    void fileChangedAfterChoosingIsReadAgain()
    {
        // The two books differ only in A0002 against A0003, which have the same length, so the
        // files come out the same size (checked below).
        const QString path = book(basic(), {good("A0001", "张三"), good("A0002", "李四")});
        const QString changed = book(basic(), {good("A0001", "张三"), good("A0003", "李四")});
        QFile a(path);
        QVERIFY(a.open(QIODevice::ReadOnly));
        // The modification time is kept so it can be put back after the file is overwritten.
        const QDateTime time = a.fileTime(QFileDevice::FileModificationTime);
        a.close();
        UiHooks::reset();
        Tfrmbase_in_excel dlg;
        UiHooks::pathNext(path);
        dlg.findChild<QPushButton *>("BitBtn1")->click();
        // Choosing the file read the first version, with two rows.
        QCOMPARE(dlg.findChild<QLabel *>("Lblcount")->text(), QStringLiteral("2"));
        QCOMPARE(QFileInfo(changed).size(), QFileInfo(path).size());
        QFile b(changed);
        QVERIFY(b.open(QIODevice::ReadOnly));
        const QByteArray bytes = b.readAll();
        // Overwrites the chosen file in place with the other book's bytes and restores the old
        // time, so both size and time match what was read.
        QVERIFY(a.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(a.write(bytes), bytes.size());
        QVERIFY(a.flush());
        QVERIFY(a.setFileTime(time, QFileDevice::FileModificationTime));
        a.close();
        dlg.findChild<QPushButton *>("Btnok")->click();
        QCOMPARE(TestEnv::messages(), QStringList{"提醒|数据导入成功！本次共导入数据 2 条。"});
        // A0003 was stored, so Btnok read the file again instead of reusing the sheet read
        // earlier.
        QCOMPARE(DM->scalar("select group_concat(BID order by BID) from baseinfo").toString(), QStringLiteral("A0001,A0003"));
    }

    void screenMessages()
    {
        Tfrmbase_in_excel dlg;
        // Btnok with no file chosen only asks for one.
        dlg.findChild<QPushButton *>("Btnok")->click();
        QCOMPARE(TestEnv::messages(), QStringList{"提醒|请选择要导入数据的外部EXCEL文件！"});
        UiHooks::reset();
        // Points the program folder at the empty temporary folder, so the template is not found.
        AppPaths::setProgramDir(m_dir.path());
        dlg.findChild<QPushButton *>("BtnOpen")->click();
        QCOMPARE(TestEnv::messages(),
                 QStringList{"错误|没有找到会员数据导入模板文件“人事资料导入模板.xls”，请核对！"});
        // The template is copied in, and BtnOpen then hands it to UiHooks::opened.
        QVERIFY(QFile::copy(QStringLiteral(HC_DIST_DIR "/人事资料导入模板.xls"), m_dir.filePath("人事资料导入模板.xls")));
        UiHooks::reset();
        dlg.findChild<QPushButton *>("BtnOpen")->click();
        QCOMPARE(UiHooks::opened(), QStringList{m_dir.filePath("人事资料导入模板.xls")});
        // Restores the program folder for the later tests.
        AppPaths::setProgramDir(TestEnv::programDir());
        // a sheet of captions only: said so
        UiHooks::reset();
        // book with no rows writes only the caption row.
        QCOMPARE(runScreen(book(basic(), {})), QStringList{"提示|要导入的EXCEL数据中只有表头，没有可以导入的数据！"});
    }

    // A database error while the custom captions are read stops the import
    // with that error, not with a workbook called unrecognised.
    void captionReadFailureIsReported()
    {
        const QString path = book(basic(), {good("00001")});
        UiHooks::reset();
        Tfrmbase_in_excel dlg;
        UiHooks::pathNext(path);
        dlg.findChild<QPushButton *>("BitBtn1")->click();
        // The captions table is renamed after the file was chosen. It is renamed back before any
        // check, so a failing check cannot leave it missing.
        DM->exec("rename table zdsz to zdsz_gone");
        dlg.findChild<QPushButton *>("Btnok")->click();
        DM->exec("rename table zdsz_gone to zdsz");
        const QStringList msgs = TestEnv::messages();
        QCOMPARE(msgs.size(), 1);
        QVERIFY2(msgs.first().startsWith(QStringLiteral("错误|读取字段名称设置时出错，没有导入任何数据：")), qPrintable(msgs.first()));
        // The message carries the database's own error, which names the missing table.
        QVERIFY2(msgs.first().contains("zdsz"), qPrintable(msgs.first()));
        QCOMPARE(count(), 0);
    }

    void xlsAndXlsxGiveTheSameRecords()
    {
        WorkSheet a, b;
        QString error;
        // The same template as an .xls file and as an xlsx fixture.
        QVERIFY2(Workbook::read(QStringLiteral(HC_DIST_DIR "/人事资料导入模板.xls"), &a, &error), qPrintable(error));
        QVERIFY2(Workbook::read(QStringLiteral(HC_FIXTURES "/template_source.xlsx"), &b, &error), qPrintable(error));
        QCOMPARE(a.lastRow(), 4);
        // Both formats must give identical cells, cell by cell.
        QCOMPARE(a.cells, b.cells);
        // The .xls date cell reads as yyyy-MM-dd, and the number in column 18 reads without
        // decimals.
        QCOMPARE(a.text(2, 5), QStringLiteral("1985-03-07"));
        QCOMPARE(a.text(2, 18), QStringLiteral("18"));
        // lastRow 4 means captions plus three data rows, hence three records.
        QCOMPARE(runScreen(QStringLiteral(HC_DIST_DIR "/人事资料导入模板.xls")),
                 QStringList{"提醒|数据导入成功！本次共导入数据 3 条。"});
        QCOMPARE(DM->scalar("select Address from baseinfo where BID='00101'").toString(), QStringLiteral("南京市玄武区中山路1号"));
        QCOMPARE(DM->scalar("select hkgksj from baseinfo where BID='00102'").toDate(), QDate(2015, 8, 1));
    }

    void exportedWorkbookImportsBack()
    {
        // the personnel export's captions with blanks are not import captions; a list export's are
        Rows rows = {good("00501", "赵六")};
        // The list-style captions of basic() import back, and the number cell 14 is stored as the
        // seniority 14.
        const QString path = book(basic(), rows);
        QCOMPARE(runScreen(path), QStringList{"提醒|数据导入成功！本次共导入数据 1 条。"});
        QCOMPARE(DM->scalar("select bdwgl from baseinfo where BID='00501'").toInt(), 14);
    }

    // The program's own personnel export of all columns, with only numbers and
    // names changed (as a clerk edits it), imports back to the same records.
    void personnelExportImportsBack()
    {
        // The field names of the personnel export's columns, the 47 that the export screen offers.
        const QStringList cols = [] {
            QStringList c;
            for (const PersonnelExportColumn &e : personnelExportColumns())
                c << QString::fromLatin1(e.field);
            return c;
        }();
        QCOMPARE(cols.size(), 47);
        auto insert = [&](const QString &bid, const QString &name, const QString &hkgk) {
            QVariantList binds;
            for (const QString &c : cols) {
                QVariant v;
                // Each column's SQL type, looked up in information_schema for the current
                // database, decides what kind of value it gets.
                const QString type = DM->scalar("select data_type from information_schema.columns where table_schema=database() "
                                                "and table_name='baseinfo' and column_name=?", {c}).toString();
                // R001 (empty hkgk) gets NULL hkgk, NULL seniorities and texts ending in a blank.
                // R002 gets a value everywhere, so both empty and filled forms must survive the
                // round trip.
                if (c == "BID")
                    v = bid;
                else if (c == "Name")
                    v = name;
                else if (c.compare("Hkgk", Qt::CaseInsensitive) == 0)
                    v = hkgk.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(hkgk);
                else if (type == "date")
                    v = QDate(1990, 1, 1).addDays(cols.indexOf(c) * 37);
                else if (type == "int")  // the first record's seniorities empty
                    v = hkgk.isEmpty() ? QVariant(QMetaType::fromType<int>()) : QVariant(cols.indexOf(c));
                else if (type == "mediumtext")
                    v = c + QStringLiteral("第一行\n第二行 A1");
                else  // the first record's texts end in a blank ("大专 ")
                    v = c.left(3) + QStringLiteral("值") + QString::number(cols.indexOf(c)) + (hkgk.isEmpty() ? " " : "");
                binds << v;
            }
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << "?";
            // One placeholder per column, bound in the same order as cols.
            DM->exec(QStringLiteral("insert into baseinfo (%1) values (%2)").arg(cols.join(','), marks.join(',')), binds);
        };
        // a caption changed for the screens is the one exported, and read back
        DM->exec(QStringLiteral("update zdsz set zd_name='旧的名字', sg=0 where biao='baseinfo' and zd='Cym'"));
        insert("R001", "张三", "");
        insert("R002", "Li 四", "是");

        DBGridEh grid;
        grid.setColumns({{"BID", "编号", 60}, {"Name", "姓名", 70}});
        QSqlQuery all = DM->run("select * from baseinfo where sflz=0 order by id");
        grid.loadQuery(all);
        // The grid holds every active row, so both records are exported, under the screen's
        // default of all boxes ticked.
        Tfrmexporttoexcel dlg(&grid);
        dlg.show();
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        const QString path = m_dir.filePath("人员档案资料.xlsx");
        UiHooks::pathNext(path);
        dlg.findChild<QPushButton *>("ExportBtn")->click();
        QVERIFY(QFile::exists(path));

        // the clerk changes the numbers and names in the workbook
        const char *part = "xl/worksheets/sheet1.xml";  // texts are written inline
        // The texts are inline in sheet1.xml, so replacing them in that part is the clerk's edit.
        QByteArray strings = zipPart(path, part);
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(path).constData(), 0, &err);
        QVERIFY(z);
        QVERIFY(strings.contains("R001"));
        // New numbers are needed because R001 and R002 are still active and would be refused as
        // taken.
        strings.replace("R001", "N001").replace("R002", "N002");
        strings.replace("张三", "张三丰").replace("Li 四", "Li 四一");
        // With freep 0, libzip reads strings' bytes without owning them, and strings lives until
        // zip_close writes the archive.
        zip_source_t *src = zip_source_buffer(z, strings.constData(), strings.size(), 0);
        // ZIP_FL_OVERWRITE replaces the existing sheet part.
        QVERIFY(zip_file_add(z, part, src, ZIP_FL_OVERWRITE) >= 0);
        QCOMPARE(zip_close(z), 0);

        QCOMPARE(runScreen(path), QStringList{"提醒|数据导入成功！本次共导入数据 2 条。"});
        const QList<QPair<QString, QString>> pairs = {{"R001", "N001"}, {"R002", "N002"}};
        // Each imported record is compared column by column with its original, BID and Name
        // excepted. The column name added to both sides shows which field differs.
        for (const auto &[was, now] : pairs) {
            QSqlQuery a = DM->run(QStringLiteral("select %1 from baseinfo where BID=?").arg(cols.join(',')), {was});
            QSqlQuery b = DM->run(QStringLiteral("select %1 from baseinfo where BID=?").arg(cols.join(',')), {now});
            QVERIFY(a.next());
            QVERIFY2(b.next(), qPrintable(now));
            for (int i = 0; i < cols.size(); ++i) {
                if (cols[i] == "BID" || cols[i] == "Name")
                    continue;
                QCOMPARE(b.value(i).toString() + " (" + cols[i] + ")", a.value(i).toString() + " (" + cols[i] + ")");
                // Null-ness is compared separately because NULL and empty text both give an empty
                // string.
                QCOMPARE(b.value(i).isNull(), a.value(i).isNull());
            }
        }
        QCOMPARE(DM->scalar("select Name from baseinfo where BID='N002'").toString(), QStringLiteral("Li 四一"));
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("suffix");
        // The xlsx fixture and the .xls template supply the bytes for the broken copies.
        QFile tpl(QStringLiteral(HC_FIXTURES "/template_source.xlsx"));
        tpl.open(QIODevice::ReadOnly);
        const QByteArray xlsx = tpl.readAll();
        QFile xlsf(QStringLiteral(HC_DIST_DIR "/人事资料导入模板.xls"));
        xlsf.open(QIODevice::ReadOnly);
        const QByteArray xls = xlsf.readAll();
        // Comma-separated text under an xlsx name.
        QTest::newRow("text") << QByteArray("编号,姓名\n1,张三\n") << "xlsx";
        QTest::newRow("empty") << QByteArray() << "xls";
        QTest::newRow("truncated xlsx") << xlsx.left(xlsx.size() / 2) << "xlsx";
        // 200 bytes from offset 3000 are overwritten with 'x', inside the zip's data.
        QTest::newRow("damaged xlsx") << QByteArray(xlsx).replace(3000, 200, QByteArray(200, 'x')) << "xlsx";
        QTest::newRow("truncated xls") << xls.left(1000) << "xls";
        // A valid zip that holds no workbook parts.
        QTest::newRow("zip of something else") << zipOf({{"hello.txt", "hi"}}) << "xlsx";
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, suffix);
        // Each row gets its own name with the suffix its data ask for.
        const QString path = m_dir.filePath(QStringLiteral("bad%1.%2").arg(++m_n).arg(suffix));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const QStringList msgs = runScreen(path);
        QVERIFY(!msgs.isEmpty());
        // The first message must be a 提示 hint, whatever the damage, and nothing may be stored.
        QVERIFY2(msgs.first().startsWith(QStringLiteral("提示|")), qPrintable(msgs.join('\n')));
        QCOMPARE(count(), 0);
    }

    // Hand-made sheets: formulas, merged cells, odd references, entities, bombs.
    void oddSheets()
    {
        // A minimal package: the workbook lists one sheet with relationship rId1, and the
        // relationships point it to worksheets/sheet1.xml.
        const QByteArray wb = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>";
        const QByteArray rels = "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
        // Every sheet built here also carries a merged range after its data.
        auto sheet = [&](const QByteArray &data) {
            return zipOf({{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", rels},
                          {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + data + "</sheetData>"
                                                       "<mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>"}});
        };
        WorkSheet s;
        QString error;
        // a formula with its cached value, a string formula, an error, a cell without reference
        QVERIFY2(Xlsx::read(sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>工龄</t></is></c>"
                                  "<c><f>1+1</f><v>2</v></c><c t=\"str\"><f>A1</f><v>x</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>"),
                            &s, &error),
                 qPrintable(error));
        QCOMPARE(s.text(1, 1), QStringLiteral("工龄"));
        // The formula cell has no reference, so it takes column 2, the next after A1. Its cached
        // value 2 is what is read.
        QCOMPARE(s.text(1, 2), QStringLiteral("2"));
        QCOMPARE(s.text(1, 3), QStringLiteral("x"));
        QCOMPARE(s.text(1, 4), QStringLiteral("#DIV/0!"));
        // prefixed names and namespace declarations on rows and cells
        QVERIFY2(Xlsx::read(sheet("<x:row xmlns:x=\"urn:s\" r=\"1\"><x:c xmlns:r=\"urn:r\" xmlns=\"urn:s\" r=\"B1\" t=\"inlineStr\">"
                                  "<x:is><x:t>编号</x:t></x:is></x:c></x:row>"),
                            &s, &error),
                 qPrintable(error));
        QCOMPARE(s.text(1, 2), QStringLiteral("编号"));
        // a cell at the far corner of the sheet is kept sparse
        QVERIFY(Xlsx::read(sheet("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"), &s, &error));
        // One cell at the far corner gives lastRow 1048576.
        QCOMPARE(s.lastRow(), 1048576);
        // beyond the sheet, a shared string that does not exist, a bad row number
        for (const QByteArray &bad : {QByteArray("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"),
                                      QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"),
                                      QByteArray("<row r=\"-3\"><c><v>1</v></c></row>"),
                                      QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v>")}) {
            // Each bad sheet fails with a non-empty error. The last has a cell and row that are
            // never closed.
            QVERIFY(!Xlsx::read(sheet(bad), &s, &error));
            QVERIFY(!error.isEmpty());
        }
        // entities are refused
        const QByteArray lol = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
                               "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>";
        // A document type that declares entities is refused outright.
        QVERIFY(!Xlsx::read(zipOf({{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/sheet1.xml", lol}}),
                            &s, &error));
        // a small file that unpacks to more than the cap
        WorkbookLimits small;
        // The part cap is lowered to 1 MB. The 4 MB of blanks pack to under 64 KB, more than
        // sixty-fold, and must be stopped.
        small.maxPartBytes = 1024 * 1024;
        const QByteArray bomb = "<worksheet><sheetData>" + QByteArray(4 * 1024 * 1024, ' ') + "</sheetData></worksheet>";
        const QByteArray zipped = zipOf({{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/sheet1.xml", bomb}});
        QVERIFY(zipped.size() < 64 * 1024);
        QVERIFY(!Xlsx::read(zipped, &s, &error, small));
        QCOMPARE(error, QStringLiteral("Excel文件的内容太大，不能读取！"));
    }

    // A sheet that unpacks to far more than the part allowance is read as long
    // as it packs like a real sheet; cells set out of order are found again.
    void largeSheetReadAsStream()
    {
        // 20000 rows, each with a number in A and a text in C, leaving B empty.
        QByteArray data = "<worksheet><sheetData>";
        for (int r = 1; r <= 20000; ++r)
            data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>"
                + QByteArray::number(r * 7919 % 100003) + "</v></c><c r=\"C" + QByteArray::number(r)
                + "\" t=\"inlineStr\"><is><t>职工" + QByteArray::number(r * 31 % 9973) + "</t></is></c></row>";
        data += "</sheetData></worksheet>";
        WorkbookLimits small;
        small.maxPartBytes = 256 * 1024;
        // The unpacked part is more than four times the 256 KB allowance, yet this sheet must be
        // read, unlike the bomb in oddSheets.
        QVERIFY(data.size() > 4 * small.maxPartBytes);
        WorkSheet s;
        QString error;
        // This package has no relationships part and its sheet element has no attributes; the read
        // must still find sheet1.xml.
        QVERIFY2(Xlsx::read(zipOf({{"xl/workbook.xml", "<workbook><sheets><sheet/></sheets></workbook>"},
                                   {"xl/worksheets/sheet1.xml", data}}),
                            &s, &error, small),
                 qPrintable(error));
        QCOMPARE(s.lastRow(), 20000);
        QCOMPARE(s.lastColumn(), 3);
        // For row 12345: 12345 * 7919 % 100003 = 57124 in column A, and 12345 * 31 % 9973 = 3721
        // gives 职工3721 in column C.
        QCOMPARE(s.text(12345, 1), QString::number(12345 * 7919 % 100003));
        QCOMPARE(s.text(12345, 3), QStringLiteral("职工%1").arg(12345 * 31 % 9973));
        QCOMPARE(s.text(12345, 2), QString());
        // Column 2 is set between the existing columns 1 and 3, and column 1 is overwritten.
        s.set(5, 2, QStringLiteral("后加"));
        s.set(5, 1, QStringLiteral("改过"));
        QCOMPARE(s.text(5, 2), QStringLiteral("后加"));
        QCOMPARE(s.text(5, 1), QStringLiteral("改过"));
        // Row 5's keys come back in column order, 1, 2, 3, and row 6 is untouched.
        QCOMPARE(s.cells.value(5).keys(), (QList<int>{1, 2, 3}));
        QCOMPARE(s.text(6, 1), QString::number(6 * 7919 % 100003));
    }

    // An .xls whose sheet declares the largest size (65,536 rows of 256
    // columns) while holding a few cells is refused before the reading
    // library takes room for every declared cell: read in a child process
    // whose address space may grow by 256 MB only.
    void hugeDeclaredSheetIsRefused()
    {
        QFile f(QStringLiteral(HC_DIST_DIR "/人事资料导入模板.xls"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray xls = f.readAll();
        const QByteArray dimension("\x00\x02\x0e\x00", 4);  // DIMENSION, 14 bytes
        int patched = 0;
        // Finds each DIMENSION record header. The replacements skip the 4-byte record header, then
        // go 4 bytes into the body for the row end and 10 bytes for the column end.
        for (qsizetype at = xls.indexOf(dimension); at >= 0; at = xls.indexOf(dimension, at + 1), ++patched) {
            xls.replace(at + 4 + 4, 4, QByteArray("\x00\x00\x01\x00", 4));  // last row + 1: 65536
            xls.replace(at + 4 + 10, 2, QByteArray("\x00\x01", 2));           // last column + 1: 256
        }
        // The template has one DIMENSION record, so exactly one patch is made.
        QCOMPARE(patched, 1);
        const QString path = m_dir.filePath("huge.xls");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(xls);
        out.close();
        const QString refused = QStringLiteral("Excel文件中工作表声明的大小超出了可以读取的范围，文件可能已经损坏，不能读取！");
        qint64 grownKb = 0;
        // If the child is killed by the memory limit, it sends nothing, the result is empty and
        // the comparison fails.
        QCOMPARE(readInChild(path, &grownKb), refused);
        // The child's resident size may grow by less than 64 MB, well inside its 256 MB allowance.
        QVERIFY2(grownKb < 64 * 1024, qPrintable(QString::number(grownKb)));
        // the same limit holds for a genuine sheet declaring more than allowed
        WorkbookLimits small;
        small.maxDeclaredCells = 100;  // the sample declares 4 rows of 49 columns
        WorkSheet s;
        QString error;
        QVERIFY(!Workbook::read(QStringLiteral(HC_DIST_DIR "/人事资料导入模板.xls"), &s, &error, small));
        QCOMPARE(error, refused);
        // The screen shows the same text as a 提示 hint.
        QCOMPARE(runScreen(path).value(0), "提示|" + refused);
    }

    // The cells the .xls reader's library takes room for: each sheet's
    // declared size, or without one the extent of its cells.
    void declaredCells_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<qint64>("cells");
        // A globals part opened by bof(0x0005) and closed by an empty record, the same pair that
        // biffSheet writes.
        const QByteArray globals = bof(0x0005) + rec(0x000A, {});
        // rows and cols are the end values of the declared size, so dimension(10, 3) declares 30
        // cells.
        auto dimension = [](quint32 rows, quint16 cols) { return rec(0x0200, le(0, 4) + le(rows, 4) + le(0, 2) + le(cols, 2) + le(0, 2)); };
        // A number cell at a zero-based row and column; the eight value bytes are zero.
        auto number = [](quint16 row, quint16 col) { return rec(0x0203, le(row, 2) + le(col, 2) + le(0, 2) + QByteArray(8, '\0')); };
        const QByteArray eof = rec(0x000A, {});
        QTest::newRow("declared") << globals + bof(0x10) + dimension(10, 3) + number(2, 1) + eof << qint64(30);
        QTest::newRow("two sheets") << globals + bof(0x10) + dimension(10, 3) + eof + bof(0x10) + dimension(65536, 256) + eof
                                    << qint64(30) + 65536 * 256;
        // Cells at zero-based (1, 1) and (65535, 255) give an extent of 65536 rows by 256 columns.
        QTest::newRow("undeclared, far cell") << globals + bof(0x10) + number(1, 1) + number(65535, 255) + eof << qint64(65536) * 256;
        // With no closing record, the extent so far counts: rows 0 to 99 by columns 0 to 9, 1000
        // cells.
        QTest::newRow("undeclared, no end") << globals + bof(0x10) + number(99, 9) << qint64(1000);
        // One record covering row 9, columns 0 to 199: 10 rows by 200 columns.
        QTest::newRow("multiple blanks") << globals + bof(0x10) + rec(0x00BE, le(9, 2) + le(0, 2) + le(0, 2 * 200) + le(199, 2)) + eof
                                         << qint64(10 * 200);
        // The largest field values, multiplied in 64 bits.
        QTest::newRow("huge row count") << globals + bof(0x10) + dimension(0xFFFFFFFF, 0xFFFF) + eof << qint64(0xFFFFFFFF) * 0xFFFF;
        // A cell before any globals, or an empty stream, gives -1.
        QTest::newRow("no workbook") << number(1, 1) + globals << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void declaredCells()
    {
        QFETCH(QByteArray, stream);
        QFETCH(qint64, cells);
        QCOMPARE(Xls::declaredCells(stream), cells);
    }

    // A workbook is found however its compound file is laid out: the small
    // workbook of a sheet with a few texts kept in the mini stream behind
    // another stream (as in Formate.xls), listed after the first directory
    // sector, or in 4 KB sectors.
    void xlsContainers_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("lastRow");
        // Umlauts check text beyond ASCII in both kinds of storage.
        const QStringList texts = {"姓名", "Huber", "Äcker", "Öcker"};
        // small stays under 4096 bytes, so compoundFile puts it in the mini stream. The 400 extra
        // rows push large past 4096, into ordinary sectors.
        const QByteArray small = biffSheet(texts, 0);
        const QByteArray large = biffSheet(texts, 400);
        QVERIFY(small.size() < 4096 && large.size() > 4096);
        // A 200-byte filler stream used for both summary streams.
        const QByteArray summary = QByteArray("\xfe\xff\x00\x00", 4) + QByteArray(196, '\x01');
        QTest::newRow("mini stream, first") << compoundFile({{"Workbook", small}, {"\x05SummaryInformation", summary}}) << 4;
        QTest::newRow("mini stream, behind another") << compoundFile({{"\x05SummaryInformation", summary}, {"Workbook", small}}) << 4;
        QTest::newRow("sectors") << compoundFile({{"Workbook", large}}) << 404;
        // The root plus five streams. A 512-byte sector holds four 128-byte entries, so Workbook,
        // entry 5, lands in the second directory sector.
        QTest::newRow("fifth entry") << compoundFile({{"\x01" "CompObj", QByteArray(100, 'c')}, {"\x05SummaryInformation", summary},
                                                      {"\x05" "DocumentSummaryInformation", summary}, {"Ole", QByteArray(20, 'o')},
                                                      {"Workbook", large}})
                                     << 404;
        // Shift 12 gives 4096-byte sectors.
        QTest::newRow("4 KB sectors") << compoundFile({{"\x05SummaryInformation", summary}, {"Workbook", small}}, 12) << 4;
    }
    void xlsContainers()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, lastRow);
        // Each row gets its own file, c<n>.xls.
        const QString path = m_dir.filePath(QStringLiteral("c%1.xls").arg(++m_n));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        WorkSheet s;
        QString error;
        QVERIFY2(Workbook::read(path, &s, &error), qPrintable(error));
        QCOMPARE(s.lastRow(), lastRow);
        QCOMPARE(s.text(1, 1), QStringLiteral("姓名"));
        QCOMPARE(s.text(3, 1), QStringLiteral("Äcker"));
        QCOMPARE(s.text(4, 1), QStringLiteral("Öcker"));
        // Only large has numbered rows; the last one reads 职工 plus its own row number.
        if (lastRow > 4)
            QCOMPARE(s.text(lastRow, 2), QStringLiteral("职工%1").arg(lastRow));
    }

    void datesByNumberFormat_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        // A serial number under a built-in date format reads as a date.
        QTest::newRow("builtin 14") << 14 << "" << "31113" << "1985-03-07";
        // A custom code with quoted literal text is still a date, and the fraction .5 is dropped.
        QTest::newRow("custom") << 164 << "yyyy\"年\"m\"月\"d\"日\"" << "31113.5" << "1985-03-07";
        QTest::newRow("general") << 0 << "" << "31113" << "31113";
        QTest::newRow("padded") << 164 << "00000" << "42" << "00042";
        // The number is shown rounded to two places, as its format asks.
        QTest::newRow("fixed") << 2 << "" << "3.14159" << "3.14";
        // A d inside quotes is literal text, so the value stays a number.
        QTest::newRow("quoted d is no date") << 164 << "0\" days\"" << "5" << "5";
        // Serial 60 is the day the 1900 date system counts but the calendar lacks, so it stays a
        // number.
        QTest::newRow("leap bug day") << 14 << "" << "60" << "60";
        // Serial 1 is the first day of the 1900 system.
        QTest::newRow("first day") << 14 << "" << "1" << "1900-01-01";
    }
    void datesByNumberFormat()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        // toHtmlEscaped turns the code's quotes into entities, so the attribute stays well formed.
        const QByteArray styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"" + code.toHtmlEscaped().toUtf8()
            + "\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"" + QByteArray::number(id) + "\"/></cellXfs></styleSheet>";
        const QByteArray data = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>" + value.toUtf8()
            + "</v></c></row></sheetData></worksheet>";
        WorkSheet s;
        QString error;
        QVERIFY2(Xlsx::read(zipOf({{"xl/workbook.xml", "<workbook><sheets><sheet/></sheets></workbook>"},
                                   {"xl/styles.xml", styles}, {"xl/worksheets/sheet1.xml", data}}),
                            &s, &error),
                 qPrintable(error));
        QCOMPARE(s.text(1, 1), shown);
    }

private:
    // Reads path in a child process whose address space may grow by 256 MB;
    // returns "ok" or the message, and in *grownKb how far its resident size
    // rose above this process's.
    static QString readInChild(const QString &path, qint64 *grownKb)
    {
        // Reads the second statm field, resident pages, and converts it to KB; it gives 0 if the
        // file cannot be read.
        auto residentKb = [] {
            long pages = 0, resident = 0;
            if (FILE *f = fopen("/proc/self/statm", "r")) {
                if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
                    resident = 0;
                fclose(f);
            }
            return qint64(resident) * sysconf(_SC_PAGESIZE) / 1024;
        };
        int fds[2];
        // The pipe carries the child's answer back to this process.
        if (pipe(fds) != 0)
            return QStringLiteral("no pipe");
        // The parent's resident size, measured before the fork, is the base that growth is
        // measured from.
        const qint64 before = residentKb();
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // The child reads the first statm field, its whole size in pages, so the limit allows
            // only 256 MB beyond what it already has.
            long pages = 0;
            if (FILE *f = fopen("/proc/self/statm", "r")) {
                if (fscanf(f, "%ld", &pages) != 1)
                    pages = 0;
                fclose(f);
            }
            rlimit rl;
            rl.rlim_cur = rl.rlim_max = rlim_t(pages) * sysconf(_SC_PAGESIZE) + 256ul * 1024 * 1024;
            // RLIMIT_AS makes larger allocations fail in the child only; the parent is not
            // limited.
            setrlimit(RLIMIT_AS, &rl);
            WorkSheet s;
            QString error;
            // Sends "ok" or the reader's error text.
            const QByteArray said = Workbook::read(path, &s, &error) ? QByteArray("ok") : error.toUtf8();
            // _exit leaves without running the exit handlers and static destructors copied from
            // the parent.
            if (write(fds[1], said.constData(), size_t(said.size())) < 0)
                _exit(2);
            _exit(0);
        }
        // The parent closes its copy of the write end, so read returns end of file once the child
        // exits.
        close(fds[1]);
        QByteArray said;
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            said.append(buf, n);
        close(fds[0]);
        int status = 0;
        rusage ru{};
        // wait4 returns the child's resource use; ru_maxrss is its peak resident size, from which
        // the parent's earlier size is taken.
        wait4(pid, &status, 0, &ru);
        *grownKb = qint64(ru.ru_maxrss) - before;
        return QString::fromUtf8(said);
    }

    // A BIFF8 workbook stream of one sheet "Blätt1": the texts down column A,
    // then rows more rows of numbers and texts ("职工n" in column B).
    // v in n little-endian bytes.
    static QByteArray le(quint32 v, int n)
    {
        QByteArray b;
        // Least significant byte first.
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
        return b;
    }
    // A BIFF record.
    static QByteArray rec(quint16 type, const QByteArray &body) { return le(type, 2) + le(quint32(body.size()), 2) + body; }
    // A BOF record of the given kind. In the streams built here, 0x0005 opens the globals and
    // 0x0010 a sheet.
    static QByteArray bof(quint16 kind) { return rec(0x0809, le(0x0600, 2) + le(kind, 2) + le(0x0DBB, 2) + le(0x07CC, 2) + le(0, 4) + le(6, 4)); }

    static QByteArray biffSheet(const QStringList &texts, int rows)
    {
        // A text is a 2-byte character count, a flag byte of 1, then the UTF-16 units. The sheet
        // name below uses a 1-byte count instead.
        auto utf16 = [&](const QString &t) {
            return le(quint32(t.size()), 2) + QByteArray(1, '\x01')
                + QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        };
        const QString name = QStringLiteral("Blätt1");
        const QByteArray sheetName = le(quint32(name.size()), 1) + QByteArray(1, '\x01')
            + QByteArray(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
        QByteArray globals = bof(0x0005);
        // Remembers where the sheet-list record starts, so its offset field can be filled in once
        // the globals' size is known.
        const qsizetype boundAt = globals.size();
        globals += rec(0x0085, le(0, 4) + le(0, 2) + sheetName);
        globals += rec(0x000A, {});
        // the sheet starts right after the globals
        globals.replace(boundAt + 4, 4, le(quint32(globals.size()), 4));
        // last is texts plus rows, for example 4 + 400 = 404, written as the row end of the
        // dimension record with 2 columns.
        const int last = int(texts.size()) + rows;
        QByteArray sheet = bof(0x0010) + rec(0x0200, le(0, 4) + le(quint32(last), 4) + le(0, 2) + le(2, 2) + le(0, 2));
        for (int r = 0; r < texts.size(); ++r)
            sheet += rec(0x0204, le(quint32(r), 2) + le(0, 2) + le(0, 2) + utf16(texts[r]));
        for (int r = int(texts.size()); r < last; ++r) {
            double v = r;
            sheet += rec(0x0203, le(quint32(r), 2) + le(0, 2) + le(0, 2) + QByteArray(reinterpret_cast<const char *>(&v), 8));
            // Column 1 of zero-based row r holds 职工(r+1), so sheet row r+1 reads 职工 followed by
            // its own number.
            sheet += rec(0x0204, le(quint32(r), 2) + le(1, 2) + le(0, 2) + utf16(QStringLiteral("职工%1").arg(r + 1)));
        }
        sheet += rec(0x000A, {});
        return globals + sheet;
    }

    // A compound file of the streams in the order given, with sectors of
    // 1 << shift bytes; streams under 4 KB go to the mini stream.
    static QByteArray compoundFile(const QList<QPair<QByteArray, QByteArray>> &streams, int shift = 9)
    {
        // 512 bytes for the default shift of 9, 4096 for 12.
        const qsizetype sector = qsizetype(1) << shift;
        constexpr quint32 end = 0xFFFFFFFE, none = 0xFFFFFFFF;
        auto le32 = [](QByteArray *b, quint32 v) {
            for (int i = 0; i < 4; ++i)
                b->append(char((v >> (8 * i)) & 0xff));
        };
        // Pads to a whole number of units; (unit - size % unit) % unit adds nothing when the size
        // is already a multiple.
        auto pad = [](QByteArray b, qsizetype unit) { return b + QByteArray((unit - b.size() % unit) % unit, '\0'); };
        QByteArray body;  // the sectors after the header
        QList<quint32> fat;
        // Appends the data as whole sectors and chains them in fat, each pointing to the next and
        // the last to end. It returns the first sector, or end for no data. For example, 1300
        // bytes take three 512-byte sectors.
        auto place = [&](const QByteArray &d) -> quint32 {
            const quint32 first = quint32(body.size() / sector);
            const quint32 n = quint32((d.size() + sector - 1) / sector);
            for (quint32 i = 0; i < n; ++i)
                fat << (i + 1 < n ? first + i + 1 : end);
            body += pad(d, sector);
            return n ? first : end;
        };
        QByteArray mini;
        QByteArray miniFat;
        QList<quint32> starts;
        for (const auto &st : streams) {
            // Streams of 4096 bytes or more take ordinary sectors. Smaller ones take 64-byte mini
            // sectors, chained in miniFat.
            if (st.second.size() >= 4096) {
                starts << place(st.second);
                continue;
            }
            const quint32 first = quint32(mini.size() / 64);
            const quint32 n = quint32((st.second.size() + 63) / 64);
            for (quint32 i = 0; i < n; ++i)
                le32(&miniFat, i + 1 < n ? first + i + 1 : end);
            mini += pad(st.second, 64);
            starts << first;
        }
        // The mini stream is itself stored as an ordinary chain; the root entry points to its
        // start.
        const quint32 miniStart = place(mini);
        // miniFat is filled to a whole sector with none before it is placed.
        while (miniFat.size() % sector)
            le32(&miniFat, none);
        const quint32 miniFatStart = place(miniFat);
        const quint32 miniFatCount = quint32(miniFat.size() / sector);
        QByteArray dir;
        // Builds a 128-byte entry. The name goes into the low bytes of UTF-16 (ASCII names only),
        // with its byte length counting the terminator. Then come the left (none), right and child
        // links, and the start and size near the end.
        auto entry = [&](const QByteArray &name, quint8 type, quint32 right, quint32 child, quint32 start, quint32 size) {
            QByteArray e(128, '\0');
            for (int i = 0; i < name.size(); ++i)
                e[i * 2] = name[i];
            e[0x40] = char((name.size() + 1) * 2);
            e[0x42] = char(type);
            e[0x43] = 1;
            QByteArray links;
            le32(&links, none);
            le32(&links, right);
            le32(&links, child);
            e.replace(0x44, 12, links);
            QByteArray tail;
            le32(&tail, start);
            le32(&tail, size);
            e.replace(0x74, 8, tail);
            dir += e;
        };
        // The root's child is entry 1. Each stream links to the next by directory index through
        // its right link: stream i is entry i+1 and points to i+2.
        entry("Root Entry", 5, none, streams.isEmpty() ? none : 1, mini.isEmpty() ? end : miniStart, quint32(mini.size()));
        for (int i = 0; i < streams.size(); ++i)
            entry(streams[i].first, 2, i + 1 < streams.size() ? quint32(i + 2) : none, none, starts[i],
                  quint32(streams[i].second.size()));
        // The directory is filled to a whole sector with empty entries.
        while (dir.size() % sector)
            entry(QByteArray(), 0, none, none, 0, 0);
        const quint32 dirStart = place(dir);
        const qsizetype perFat = sector / 4;
        qsizetype fatSectors = 1;
        // The FAT must also list its own sectors. At 512 bytes each sector holds 128 entries, so
        // 200 used entries need 2 FAT sectors (128 < 201, but 256 >= 202).
        while (fatSectors * perFat < fat.size() + fatSectors)
            ++fatSectors;
        QList<quint32> fatAt;
        for (qsizetype i = 0; i < fatSectors; ++i) {
            // FAT sectors follow everything else in body, and each is entered in the FAT with its
            // own marker value.
            fatAt << quint32(body.size() / sector + i);
            fat << 0xFFFFFFFD;
        }
        QByteArray table;
        for (const quint32 v : fat)
            le32(&table, v);
        while (table.size() % sector)
            le32(&table, none);
        body += table;
        QByteArray head;
        head += QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0');
        head += QByteArray("\x3E\x00", 2) + (shift == 12 ? QByteArray("\x04\x00", 2) : QByteArray("\x03\x00", 2));
        head += QByteArray("\xFE\xFF", 2) + char(shift) + '\0' + QByteArray("\x06\x00", 2) + QByteArray(6, '\0');
        // Only the 4 KB form writes the directory's sector count; the 512-byte form leaves it 0.
        le32(&head, shift == 12 ? quint32(dir.size() / sector) : 0);
        le32(&head, quint32(fatSectors));
        le32(&head, dirStart);
        le32(&head, 0);
        // The 4096-byte cutoff matches the mini-stream split used above.
        le32(&head, 4096);
        le32(&head, miniFatCount ? miniFatStart : end);
        le32(&head, miniFatCount);
        le32(&head, end);
        le32(&head, 0);
        // The header holds 109 slots for FAT sector positions; the unused ones are none.
        for (int i = 0; i < 109; ++i)
            le32(&head, i < fatAt.size() ? fatAt[i] : none);
        // The header is padded to one sector, so body sector 0 starts at an offset of one sector
        // size.
        return pad(head, sector) + body;
    }

    static QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>> &parts)
    {
        zip_error_t zerr;
        zip_error_init(&zerr);
        // The archive is written into an in-memory buffer source.
        zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &zerr);
        zip_t *z = zip_open_from_source(src, ZIP_TRUNCATE, &zerr);
        // Keeping a reference lets src outlive zip_close, so the written archive can be read back
        // from it.
        zip_source_keep(src);
        // keep holds each part, so the bytes that zip_source_buffer reads without copying stay
        // valid until zip_close writes them.
        QList<QByteArray> keep = {};
        for (const auto &p : parts) {
            keep.append(p.second);
            zip_source_t *s = zip_source_buffer(z, keep.last().constData(), keep.last().size(), 0);
            zip_file_add(z, p.first.constData(), s, ZIP_FL_OVERWRITE);
        }
        zip_close(z);
        QByteArray out;
        // Reads the whole archive back: its size from the end position, then all its bytes.
        zip_source_open(src);
        zip_source_seek(src, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(src);
        zip_source_seek(src, 0, SEEK_SET);
        out.resize(size);
        zip_source_read(src, out.data(), size);
        zip_source_close(src);
        zip_source_free(src);
        zip_error_fini(&zerr);
        return out;
    }
};

QTEST_MAIN(TestImport)
#include "tst_import.moc"
