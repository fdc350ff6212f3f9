/*
 * Tests the identity-number parser, the RegionTable that turns a six-digit region code into a
 * joined province, city and county name, the region file shipped in HC_DIST_DIR, and the
 * Tfrmshengfenidsearch lookup screen. Each table-driven slot pairs a _data slot that adds rows
 * with a checking slot that fetches them, and the lookup rows run against a small table built by
 * sample() as well as an empty one. The screen tests point AppPaths at a temporary directory that
 * either holds a copy of regioncode.dat or does not, then read the message boxes through UiHooks.
 * initTestCase switches UiHooks on once, and init resets it before every slot so each slot starts
 * with no recorded messages.
 */
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "records/shengfenid.h"
#include "records/shengfenidsearch.h"
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace IdNumber;

// Identity numbers: the parser, the region file and its lookup, the shipped
// file and the lookup screen. No database is needed.
class TestShengfenId : public QObject {
    Q_OBJECT

    static void shot(QWidget &w, const char *name)
    {
        // Saves a screenshot only when the HC_SHOTS environment variable names a directory, so
        // ordinary runs write no files.
        const QByteArray dir = qgetenv("HC_SHOTS");
        if (!dir.isEmpty())
            w.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }
    // Prefixes the UTF-8 byte order mark, so that text given to loadBytes starts the same way as
    // the shipped file.
    static QByteArray utf8Bom(const QString &text) { return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); }
    static RegionTable sample()
    {
        RegionTable t;
        // 110100 市辖区 and 110200 县 are city rows that the lookup rows expect to be left out of the
        // joined name, while 440200 has no county rows at all.
        t.loadBytes(utf8Bom(QStringLiteral("110000,北京市\n110100,市辖区\n110101,东城区\n110200,县\n110228,密云县\n"
                                           "440000,广东省\n440100,广州市\n440103,荔湾区\n440104,越秀区\n"
                                           "440200,韶关市\n")));
        return t;
    }

private slots:
    // Enabled once for the whole run, so UiHooks::shown() can report the message boxes the screens
    // raise.
    void initTestCase() { UiHooks::enable(true); }
    void init() { UiHooks::reset(); }

    void parse_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("sex");
        QTest::addColumn<int>("check");
        // The worked examples of GB 11643-1999.
        QTest::newRow("standard X") << "11010519491231002X" << true << int(idnum18) << QDate(1949, 12, 31) << int(sexFemale) << int(csChecksumCorrect);
        // The 17th digit is 1, which is odd, so the row expects male.
        QTest::newRow("standard 4") << "440524188001010014" << true << int(idnum18) << QDate(1880, 1, 1) << int(sexMale) << int(csChecksumCorrect);
        QTest::newRow("lower-case x") << "11010519491231002x" << true << int(idnum18) << QDate(1949, 12, 31) << int(sexFemale) << int(csChecksumCorrect);
        QTest::newRow("wrong check digit") << "110105194912310021" << false << 0 << QDate() << 0 << 0;
        // The standard's own check character for these 17 digits is 4, so an X in its place has to
        // fail.
        QTest::newRow("X where a digit belongs") << "44052418800101001X" << false << 0 << QDate() << 0 << 0;
        // 1980 is a leap year, so 29 February is accepted; the 17th digit 3 is odd, giving male.
        QTest::newRow("29 February of a leap year") << "33010419800229123X" << true << int(idnum18) << QDate(1980, 2, 29) << int(sexMale) << int(csChecksumCorrect);
        QTest::newRow("month 13") << "11010519851301001X" << false << 0 << QDate() << 0 << 0;
        QTest::newRow("31 April") << "110105198504310010" << false << 0 << QDate() << 0 << 0;
        // 1900 is divisible by 100 but not by 400, so it has no 29 February.
        QTest::newRow("29 February of 1900") << "110105190002290017" << false << 0 << QDate() << 0 << 0;
        // A 15-digit number carries a two-digit year, read as 19xx, so 850307 gives 7 March 1985;
        // the last digit 3 is odd, giving male; there is no check character.
        QTest::newRow("15 digits, 85") << "440104850307123" << true << int(idnum15) << QDate(1985, 3, 7) << int(sexMale) << int(csNoChecksum);
        // Here the last digit 2 is even, so the row expects female.
        QTest::newRow("15 digits, even") << "110105491231002" << true << int(idnum15) << QDate(1949, 12, 31) << int(sexFemale) << int(csNoChecksum);
        QTest::newRow("15 digits, 31 April") << "110105850431002" << false << 0 << QDate() << 0 << 0;
        QTest::newRow("15 with a letter") << "11010585030712X" << false << 0 << QDate() << 0 << 0;
        QTest::newRow("17 characters") << "11010519491231002" << false << 0 << QDate() << 0 << 0;
        QTest::newRow("16 characters") << "1101051949123100" << false << 0 << QDate() << 0 << 0;
        QTest::newRow("letter among 17") << "1101051949123A002X" << false << 0 << QDate() << 0 << 0;
        // The last character is a full-width zero, which the parser must not accept as an ASCII
        // digit.
        QTest::newRow("full-width digit") << QString::fromUtf8("11010519491231002０") << false << 0 << QDate() << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << QDate() << 0 << 0;
    }
    void parse()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        TIDNumInfo info;
        // Filled with "stale" first, so the checks below prove that a failed parse clears the
        // region code rather than leaving an earlier value.
        info.RegionCode = "stale";
        QCOMPARE(IdNumber::parse(number, &info), valid);
        if (!valid) {
            QVERIFY(info.RegionCode.isEmpty());
            QVERIFY(!info.BirthDay.isValid());
            return;
        }
        QFETCH(int, type);
        QFETCH(QDate, birth);
        QFETCH(int, sex);
        QFETCH(int, check);
        QCOMPARE(int(info.IDNumType), type);
        // For both 15 and 18 digits the region code is simply the first six characters.
        QCOMPARE(info.RegionCode, number.left(6));
        QCOMPARE(info.BirthDay, birth);
        QCOMPARE(int(info.Sex), sex);
        QCOMPARE(int(info.ChecksumRst), check);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("region");
        // The name joins the province row (440000), the city row (440100) and the county row, all
        // without separators.
        QTest::newRow("county") << "440104" << "广东省广州市越秀区";
        QTest::newRow("市辖区 skipped") << "110101" << "北京市东城区";
        QTest::newRow("县 skipped") << "110228" << "北京市密云县";
        QTest::newRow("city itself") << "440100" << "广东省广州市";
        QTest::newRow("province itself") << "440000" << "广东省";
        // The county is missing but its city 440100 exists, so the result stops at the province
        // and city.
        QTest::newRow("unknown county") << "440199" << "广东省广州市";
        // City 440300 is not in the table, so the county is not looked up and only the province is
        // returned.
        QTest::newRow("unknown city: county not looked up") << "440301" << "广东省";
        // A province that is not in the table gives an empty string, not a partial name.
        QTest::newRow("unknown province") << "450000" << "";
        QTest::newRow("province 10") << "100000" << "";
        QTest::newRow("province 01") << "010101" << "";
        QTest::newRow("not digits") << "44010A" << "";
        QTest::newRow("five digits") << "44010" << "";
    }
    void lookup()
    {
        QFETCH(QString, code);
        QFETCH(QString, region);
        QCOMPARE(sample().lookup(code), region);
        // An empty table returns an empty string for every code.
        QCOMPARE(RegionTable().lookup(code), QString());
    }

    void regionFileLines()
    {
        RegionTable t;
        // Of these eleven lines only three count: 440000, 440100 and the last 440104. Comment and
        // blank lines are skipped, and so are lines with three parts, an empty name, or a code
        // that is not six digits. The trailing CRLF is removed before the fields are checked.
        const QString text = QStringLiteral(
            "# comment,with,commas\r\n"
            "\r\n"
            "440000,广东省\r\n"
            "440000,广东省,旧\r\n"   // three parts
            "440100,\r\n"            // empty name
            "44010,广州\r\n"          // five characters
            "44O103,荔湾区\r\n"       // a letter O
            " 440104,越秀区\r\n"      // seven characters
            "#440105,海珠区\r\n"
            "440100,广州市\r\n"
            "440104,越秀区");         // last line without a line end
        QCOMPARE(t.loadBytes(utf8Bom(text)), 3);
        QCOMPARE(t.entries().at(0).RegionCode, QStringLiteral("440000"));
        QCOMPARE(t.entries().at(0).RegionStr, QStringLiteral("广东省"));
        QCOMPARE(t.lookup("440104"), QStringLiteral("广东省广州市越秀区"));
        // 440105 appears only on a commented-out line, so the lookup falls back to the province
        // and the city.
        QCOMPARE(t.lookup("440105"), QStringLiteral("广东省广州市"));
    }

    void regionFileEncodings()
    {
        const QString text = QStringLiteral("440000,广东省\n440100,广州市\n440104,越秀区\n");
        // The same three rows are tried as UTF-8 with a BOM, UTF-8 without one, UTF-16LE with a
        // BOM and, where available, GB18030; each one must load to three rows.
        QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QStringEncoder gb("GB18030");
        QList<QByteArray> forms = {utf8Bom(text), text.toUtf8(), QByteArray(le.encode(text))};
        // GB18030 is added only when this Qt build provides an encoder for it.
        if (gb.isValid())
            forms << QByteArray(gb.encode(text));
        for (const QByteArray &bytes : forms) {
            RegionTable t;
            QCOMPARE(t.loadBytes(bytes), 3);
            QCOMPARE(t.lookup("440104"), QStringLiteral("广东省广州市越秀区"));
        }
        RegionTable t;
        // A file that cannot be opened loads zero rows and leaves the table empty.
        QCOMPARE(t.load("/nonexistent/regioncode.dat"), 0);
        QVERIFY(t.isEmpty());
    }

    // The file shipped with the program: complete, ordered, with a BOM.
    void shippedFile()
    {
        const QString path = QStringLiteral(HC_DIST_DIR "/regioncode.dat");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The shipped file must begin with the UTF-8 byte order mark.
        QVERIFY(f.read(3) == QByteArray("\xEF\xBB\xBF"));
        RegionTable t;
        QVERIFY(t.load(path) > 3000);
        // Requiring each code to be strictly greater than the one before proves that the file is
        // sorted and has no duplicate codes.
        int previous = 0;
        for (const TRegionCodeTransRec &r : t.entries()) {
            QVERIFY2(r.RegionCode.toInt() > previous, qPrintable(r.RegionCode));
            previous = r.RegionCode.toInt();
        }
        QCOMPARE(t.entries().first().RegionCode, QStringLiteral("110000"));
        QCOMPARE(t.lookup("440104"), QStringLiteral("广东省广州市越秀区"));
        QCOMPARE(t.lookup("110101"), QStringLiteral("北京市东城区"));
        QCOMPARE(t.lookup("110105"), QStringLiteral("北京市朝阳区"));
        QCOMPARE(t.lookup("320505"), QStringLiteral("江苏省苏州市虎丘区"));
        QCOMPARE(t.lookup("652901"), QStringLiteral("新疆维吾尔自治区阿克苏地区阿克苏市"));
        QCOMPARE(t.lookup("429004"), QStringLiteral("湖北省仙桃市"));
        // Retired since 2021 (merged into 上城区), kept for older numbers.
        QCOMPARE(t.lookup("330104"), QStringLiteral("浙江省杭州市江干区"));
        // A county code no edition has: the province and the city.
        QCOMPARE(t.lookup("440599"), QStringLiteral("广东省汕头市"));
    }

    // Codes retired since 1980 stay in the shipped file under their last
    // name, so numbers issued under them still name the county.
    void retiredCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("region");
        const char *const rows[][2] = {
            {"110103", "北京市崇文区"},          {"110104", "北京市宣武区"},
            {"310103", "上海市卢湾区"},          {"310108", "上海市闸北区"},
            {"440102", "广东省广州市东山区"},    {"440107", "广东省广州市芳村区"},
            {"120107", "天津市塘沽区"},          {"120108", "天津市汉沽区"},
            {"120109", "天津市大港区"},          {"320103", "江苏省南京市白下区"},
            {"130182", "河北省石家庄市藁城市"},  {"130122", "河北省石家庄市获鹿县"},
            {"130603", "河北省保定市北市区"},    {"130230", "河北省唐山市唐海县"},
            {"131027", "河北省廊坊市霸县"},      {"132321", "河北省石家庄地区束鹿县"},
            {"440524", "广东省汕头市潮阳县"},    {"110110", "北京市燕山区"},
        };
        // Each of the 18 rows is named by its code, so a failure points straight at the code
        // concerned.
        for (const auto &r : rows)
            QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromUtf8(r[1]);
    }
    void retiredCodes()
    {
        // Static, so the shipped file is read once and shared by all 18 data rows instead of being
        // reloaded for each row.
        static RegionTable t;
        if (t.isEmpty())
            t.load(QStringLiteral(HC_DIST_DIR "/regioncode.dat"));
        QFETCH(QString, code);
        QFETCH(QString, region);
        QCOMPARE(t.lookup(code), region);
    }

    void screen()
    {
        QTemporaryDir dir;
        // The screen looks for regioncode.dat in the program directory, so the file is copied into
        // the temporary directory set here.
        AppPaths::setProgramDir(dir.path());
        QVERIFY(QFile::copy(QStringLiteral(HC_DIST_DIR "/regioncode.dat"), dir.filePath("regioncode.dat")));
        Tfrmshengfenidsearch frm;
        frm.show();
        QCOMPARE(frm.windowTitle(), QStringLiteral("身份证号码查询"));
        auto *num = frm.findChild<QLineEdit *>("leIDNum");
        // The box takes at most 18 characters, the length of the longer form.
        QCOMPARE(num->maxLength(), 18);
        QTest::keyClicks(num, "11010519491231002x");
        // The screen upper-cases a typed x, so the number is shown in the standard form.
        QCOMPARE(num->text(), QStringLiteral("11010519491231002X"));
        // Pressing Return runs the lookup just as the Btnok button does further down.
        QTest::keyClick(num, Qt::Key_Return);
        auto text = [&](const char *name) { return frm.findChild<QLineEdit *>(name)->text(); };
        QCOMPARE(text("leRegionCode"), QStringLiteral("110105"));
        QCOMPARE(text("leRegionStr"), QStringLiteral("北京市朝阳区"));
        QCOMPARE(text("leBirthday"), QStringLiteral("1949年12月31日"));
        QCOMPARE(text("leSex"), QStringLiteral("女"));
        QCOMPARE(text("leIDNumType"), QStringLiteral("18位号码"));
        QCOMPARE(text("leChecksum"), QStringLiteral("校验正确"));
        // A valid number raises no message box.
        QVERIFY(UiHooks::shown().isEmpty());
        shot(frm, "shengfenid");

        num->setText("440104850307123");
        frm.findChild<QPushButton *>("Btnok")->click();
        QCOMPARE(text("leBirthday"), QStringLiteral("1985年3月7日"));
        QCOMPARE(text("leSex"), QStringLiteral("男"));
        QCOMPARE(text("leIDNumType"), QStringLiteral("15位号码"));
        QCOMPARE(text("leChecksum"), QStringLiteral("无校验"));
        QCOMPARE(text("leRegionStr"), QStringLiteral("广东省广州市越秀区"));

        // The number parses, but province 10 has no row, so the region box shows 未知 while the
        // other fields are still filled.
        num->setText("100000198503071231");  // valid check character, province 10
        frm.findChild<QPushButton *>("Btnok")->click();
        QCOMPARE(text("leRegionStr"), QStringLiteral("未知"));

        // The check character is wrong, so one information box appears and every output box that
        // the previous lookup filled is cleared.
        num->setText("110105194912310021");
        frm.findChild<QPushButton *>("Btnok")->click();
        QCOMPARE(UiHooks::shown().size(), 1);
        QCOMPARE(UiHooks::shown().at(0).title, QStringLiteral("提示"));
        QCOMPARE(UiHooks::shown().at(0).text, QStringLiteral("输入的身份证号码不正确！"));
        QCOMPARE(int(UiHooks::shown().at(0).icon), int(Msg::Icon::Information));
        for (const char *name : {"leRegionCode", "leRegionStr", "leBirthday", "leSex", "leIDNumType", "leChecksum"})
            QVERIFY2(text(name).isEmpty(), name);
    }

    void screenWithoutRegionFile()
    {
        QTemporaryDir dir;
        AppPaths::setProgramDir(dir.path());
        Tfrmshengfenidsearch frm;
        frm.show();
        // QTRY_COMPARE keeps retrying while events are processed, so a missing-file message raised
        // after show() returns is still counted.
        QTRY_COMPARE(UiHooks::shown().size(), 1);
        QCOMPARE(UiHooks::shown().at(0).text, QStringLiteral("找不到身份证数据文件。"));
        frm.leIDNum->setText("440104850307123");
        // With no region file the region reads 未知, but the birth date is still decoded from the
        // number itself.
        frm.BtnokClick();
        QCOMPARE(frm.leRegionStr->text(), QStringLiteral("未知"));
        QCOMPARE(frm.leBirthday->text(), QStringLiteral("1985年3月7日"));
    }
};

// QTEST_MAIN builds the application and runs every private slot, and the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestShengfenId)
#include "tst_shengfenid.moc"
