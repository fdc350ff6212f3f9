/*
 * Drives the personnel record screens and RecordRules against a fresh database for each test. The
 * covered areas are number proposals, registration checks, the add and edit screens, the
 * photograph type, navigation with unsaved changes, quick and advanced searches, the picker,
 * deletion of one or many records with their linked rows, and the seniority recalculation.
 * addRecord inserts rows straight into baseinfo, with sflz 1 marking a resigned record. Most tests
 * then open the main window and select a row, because the editing screen and DeleteSelectedRecords
 * act on the selection. UiHooks queues answers to questions and records the boxes shown;
 * TestEnv::messages lists each message as "title|text".
 */
#include "grid/dbgrid.h"
#include "ground/columnfit.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "mainwindow/mainwindow.h"
#include "records/baseadd.h"
#include "records/baseedit.h"
#include "records/basesearch.h"
#include "records/recordlist.h"
#include "records/records.h"
#include "records/recordrules.h"
#include "records/systemsearch.h"
#include "testenv.h"
#include "uitest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace UiTest;

// Personnel records through their screens: registration, editing, photographs,
// searches, the picker, deletion and the seniority recalculation.
class TestRecords : public QObject {
    Q_OBJECT

    static int addRecord(const QString &bid, const QString &name, int sflz = 0, const QVariantMap &more = {})
    {
        // Extra columns come from the map and are paired with their values in the same pass, so
        // the map's key order cannot misalign them. Every value is bound through a ? placeholder.
        QStringList cols = {"BID", "Name", "sflz"};
        QVariantList binds = {bid, name, sflz};
        for (auto it = more.begin(); it != more.end(); ++it) {
            cols << it.key();
            binds << it.value();
        }
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << "?";
        QSqlQuery q = DM->run(QString("insert into baseinfo (%1) values (%2)").arg(cols.join(','), marks.join(',')), binds);
        // Returns the new row's auto id, which the deletion tests use as part of a record's key.
        return q.lastInsertId().toInt();
    }
    static QLineEdit *line(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(name); }
    // Reads Name from every row of the main list and sorts the names, so search results compare
    // regardless of grid order.
    static QStringList listNames(TfrmMain &m)
    {
        QStringList out;
        for (int r = 0; r < m.grid()->gridModel()->rowCount(); ++r)
            out << m.grid()->gridModel()->value(r, "Name").toString();
        out.sort();
        return out;
    }

    // The birth date every new record needs.
    static void born(TRecordForm *frm, const QDate &d = QDate(1980, 1, 1))
    {
        qobject_cast<DateBox *>(frm->control("BirthDate"))->setValue(d);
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
        // Each test starts on an empty database with the administrator as current operator. The
        // registration screen's default registering user depends on this.
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        CurrentOperator = QStringLiteral("管理员");
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void proposal_data()
    {
        QTest::addColumn<int>("len");
        QTest::addColumn<bool>("any");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        for (int n = 1; n <= 8; ++n)
            QTest::addRow("empty table, %d digits", n) << n << false << "" << QString("1").rightJustified(n, '0');
        QTest::newRow("empty table, 9 digits") << 9 << false << "" << "";
        // The next number keeps its width (00009 becomes 00010) but may grow (99999 becomes
        // 100000). A last number that is not numeric, or a length of 9, gives no proposal. Length
        // 8 after "1" gives "00000002", with seven zeros.
        QTest::newRow("after 00009") << 5 << true << "00009" << "00010";
        QTest::newRow("after 99999 grows") << 5 << true << "99999" << "100000";
        QTest::newRow("not a number") << 5 << true << "A12" << "";
        QTest::newRow("too many zeros") << 9 << true << "5" << "";
        QTest::newRow("seven zeros") << 8 << true << "1" << "00000002";
    }
    void proposal()
    {
        QFETCH(int, len);
        QFETCH(bool, any);
        QFETCH(QString, last);
        QFETCH(QString, expected);
        QCOMPARE(RecordRules::proposeNumber(len, any, last), expected);
    }

    void proposalFollowsGreatestIdAndSettings()
    {
        addRecord("00007", "甲");
        addRecord("00003", "乙");
        addRecord("00050", "离职", 1);
        // 00004 follows 00003, the active row inserted last. 00007 is a larger number but an
        // earlier row, and 00050 belongs to a resigned record, so neither decides.
        QCOMPARE(RecordRules::proposeNextNumber(), QString("00004"));
        // With isadd set to 0 in the settings table, no number is proposed at all.
        DM->exec("update baseset set isadd=0");
        QCOMPARE(RecordRules::proposeNextNumber(), QString());
    }

    void registrationRefusals_data()
    {
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The rows fix the order of the checks. An empty number is reported before an empty name,
        // a quote before an empty name, and an empty name before a duplicate. The duplicate check
        // trims spaces, since " 00001 " collides, and looks only at active records, since the
        // resigned 00002 is accepted.
        QTest::newRow("empty number before all") << "  " << "" << "提醒|请填写编号！";
        QTest::newRow("quote before empty name") << "a'b" << "" << "提示|编号中不能出现引号！";
        QTest::newRow("empty name before duplicate") << "00001" << " " << "提醒|请填写姓名！";
        QTest::newRow("active duplicate") << " 00001 " << "王五" << "编号重复|编号重复，请检查！";
        QTest::newRow("resigned number accepted") << "00002" << "王五" << "提示|保存成功！";
    }
    void registrationRefusals()
    {
        QFETCH(QString, bid);
        QFETCH(QString, name);
        QFETCH(QString, message);
        addRecord("00001", "张三");
        addRecord("00002", "离职者", 1);
        TfrmBaseAdd frm;
        line(&frm, "IDEdt")->setText(bid);
        line(&frm, "NameEdt")->setText(name);
        born(&frm);
        click(&frm, "AddBtn");
        QCOMPARE(TestEnv::messages(), QStringList{message});
        const bool saved = message.endsWith("保存成功！");
        // Two rows are seeded, so only the accepted case adds a third.
        QCOMPARE(count("select count(*) from baseinfo"), saved ? 3 : 2);
    }

    void captionsAsTextAndBoxesWithinColumns()
    {
        // A caption set by the operator holding markup stays text.
        renameField("NativePlace", QStringLiteral("<img src=\"/etc/hostname\">籍贯"));
        TfrmBaseAdd frm;
        QLabel *caption = nullptr;
        for (QLabel *l : frm.findChildren<QLabel *>())
            if (l->buddy() == line(&frm, "JiGuanEdt"))
                caption = l;
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("<img src=\"/etc/hostname\">籍贯"));
        QCOMPARE(caption->textFormat(), Qt::PlainText);
        // Every box knows its column's length; a longer text is refused by its caption, never cut.
        QCOMPARE(ColumnFit::limit(line(&frm, "IDEdt")), 50);
        QCOMPARE(ColumnFit::limit(line(&frm, "ShenFenEdt")), 30);
        QCOMPARE(ColumnFit::limit(line(&frm, "EmailEdt")), 100);
        line(&frm, "IDEdt")->setText("00001");
        line(&frm, "NameEdt")->setText(QString(300, u'名'));
        click(&frm, "AddBtn");
        // The 300-character name is refused with a message giving the limit. The text stays whole
        // in the box and nothing is saved.
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "姓名超过了100个字，不能保存！")});
        QCOMPARE(line(&frm, "NameEdt")->text().size(), 300);
        QCOMPARE(count("select count(*) from baseinfo"), 0);
    }

    void twoRecordsInARowWithNextNumber()
    {
        TfrmMain main;
        main.ShowAll();
        TfrmBaseAdd frm;
        // On an empty table the first proposal is 00001. The registering user defaults to the
        // current operator set in init.
        QCOMPARE(line(&frm, "IDEdt")->text(), QString("00001"));
        QCOMPARE(frm.findChild<QComboBox *>("RegUserCmb")->currentText(), QString("管理员"));
        line(&frm, "NameEdt")->setText("张三");
        born(&frm);
        frm.findChild<DateBox *>("CJGZDate")->setDate(QDate(QDate::currentDate().year() - 3, 3, 1));
        emit frm.findChild<DateBox *>("CJGZDate")->editingFinished();
        // editingFinished on the work start date fills seniority. It counts calendar years (see
        // seniority(2023-12-01, 2024-01-01) = 1), so a start three years back always gives 3,
        // whatever today's month.
        QCOMPARE(line(&frm, "gonglingEdt")->text(), QString("3"));
        line(&frm, "DanWeiGLEdt")->clear();
        emit line(&frm, "DanWeiGLEdt")->editingFinished();
        // An emptied unit-seniority box becomes 0 when editing finishes.
        QCOMPARE(line(&frm, "DanWeiGLEdt")->text(), QString("0"));
        line(&frm, "RuDangDateEdt")->setText("2001-07-01");
        frm.findChild<QPlainTextEdit *>("GRJLMemo")->setPlainText("第一行\n第二行");
        click(&frm, "AddBtn");
        QCOMPARE(TestEnv::messages(), QStringList{"提示|保存成功！"});
        QCOMPARE(main.grid()->gridModel()->rowCount(), 1);  // shows in the main list at once
        // After a save the form proposes the next number and clears the name. It keeps the work
        // start date and seniority for the next entry but clears the birth date.
        QCOMPARE(line(&frm, "IDEdt")->text(), QString("00002"));
        QVERIFY(line(&frm, "NameEdt")->text().isEmpty());
        QCOMPARE(line(&frm, "gonglingEdt")->text(), QString("3"));
        QVERIFY(frm.findChild<DateBox *>("BirthDate")->isEmpty());  // each birth date is typed
        line(&frm, "NameEdt")->setText("李四");
        born(&frm, QDate(1985, 5, 6));
        click(&frm, "AddBtn");
        QCOMPARE(main.grid()->gridModel()->rowCount(), 2);
        QSqlQuery q = DM->run("select BID, reguser, JobDate, gl, PolityDate, grjl, BirthDate, bysj, p_type from baseinfo order by id");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("00001"));
        QCOMPARE(q.value(3).toInt(), 3);
        QCOMPARE(q.value(4).toDate(), QDate(2001, 7, 1));
        QCOMPARE(q.value(5).toString(), QString("第一行\n第二行"));
        // The empty graduation date text is stored as NULL, and p_type is NULL because no
        // photograph was chosen.
        QVERIFY(q.value(7).isNull());  // empty text date stays NULL
        QVERIFY(q.value(8).isNull());
        const QVariant job = q.value(2);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("00002"));
        QCOMPARE(q.value(1).toString(), QString("管理员"));
        // The second record carries the same work start date as the first, showing the date was
        // kept between entries.
        QCOMPARE(q.value(2), job);
        QCOMPARE(q.value(6).toDate(), QDate(1985, 5, 6));
    }

    void badSeniorityOrDateKeepsScreenOpen()
    {
        TfrmBaseAdd frm;
        line(&frm, "NameEdt")->setText("张三");
        born(&frm);
        // An impossible date (month 13, day 45) is refused with the format message. The text is
        // left in the box for correction.
        line(&frm, "BysjEdt")->setText("2001-13-45");
        click(&frm, "AddBtn");
        QCOMPARE(count("select count(*) from baseinfo"), 0);
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请输入正确的日期格式！如：2008-08-08")});
        QCOMPARE(line(&frm, "BysjEdt")->text(), QString("2001-13-45"));
    }

    void limitedKeyboard()
    {
        TfrmBaseAdd frm;
        QLineEdit *gl = line(&frm, "gonglingEdt");
        gl->clear();
        // Only digits and a dot are accepted, so "1a2.-x" leaves "12.".
        QTest::keyClicks(gl, "1a2.-x");
        QCOMPARE(gl->text(), QString("12."));
    }

    // "户口是否挂靠" offers 是 and 否 only; the department button sits beside 部门.
    void hukouChoicesAndDepartmentButton()
    {
        TfrmBaseAdd frm;
        frm.show();
        auto *hkgk = frm.findChild<QComboBox *>("HkgkEdt");
        QCOMPARE(hkgk->count(), 2);
        QCOMPARE(hkgk->itemText(0), QString("是"));
        QCOMPARE(hkgk->itemText(1), QString("否"));
        QCOMPARE(hkgk->currentText(), QString());
        QWidget *dept = frm.findChild<QWidget *>("DeptEdt");
        QWidget *btn = frm.findChild<QWidget *>("BtnSelectDept");
        // Both rectangles are mapped into form coordinates. The button must be centred within 3 px
        // of the box vertically, start at most 8 px after its right edge, and end before the next
        // combo box.
        const QRect d(dept->mapTo(&frm, QPoint(0, 0)), dept->size());
        const QRect b(btn->mapTo(&frm, QPoint(0, 0)), btn->size());
        QVERIFY(qAbs(d.center().y() - b.center().y()) <= 3);
        QVERIFY(b.left() >= d.right() && b.left() - d.right() <= 8);
        QWidget *next = frm.findChild<QWidget *>("ZhiChengCmb");
        QVERIFY(b.right() < next->mapTo(&frm, QPoint(0, 0)).x());
    }

    void bitmapStoredAsJpegAndLegacyBitmapShown()
    {
        QTemporaryDir dir;
        QImage img(64, 80, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString bmp = dir.filePath("face.BMP");
        QVERIFY(img.save(bmp, "BMP"));
        TfrmBaseAdd frm;
        line(&frm, "NameEdt")->setText("张三");
        UiHooks::pathNext(bmp);
        click(&frm, "SelectBtn");
        QVERIFY(!frm.photo().isNull());
        // The type label reads "select.bmp" in lowercase, not the chosen file's name face.BMP.
        QCOMPARE(frm.findChild<QLabel *>("Lblphototype")->text(), QString("select.bmp"));
        born(&frm);
        click(&frm, "AddBtn");
        QSqlQuery q = DM->run("select p_type, photo from baseinfo");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("jpg"));
        QVERIFY(q.value(1).toByteArray().startsWith("\xFF\xD8"));
        // Saving writes nothing into the picture's directory and leaves the source file untouched.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"face.BMP"});
        QVERIFY(frm.photo().isNull());  // the next record starts without a picture
        click(&frm, "BtnBigPic");
        // After a save the photograph is cleared, so the big-picture button reports that no
        // photograph is chosen.
        QCOMPARE(TestEnv::messages().last(), QString("提醒|暂时还没有选好照片文件！"));

        // An older row with a bitmap shows on the editing screen and is saved back as JPEG.
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "BMP");
        // The table is rewritten directly with bitmap bytes and type bmp, as an older row would
        // hold them.
        DM->exec("update baseinfo set p_type='bmp', photo=?", {bytes});
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(0);
        TfrmBaseedit ed;
        QVERIFY(!ed.photo().isNull());
        QVERIFY(ed.SaveBtnClick());
        q = DM->run("select p_type, photo from baseinfo");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("jpg"));
        QVERIFY(q.value(1).toByteArray().startsWith("\xFF\xD8"));
    }

    // The record screens work on any list that is lent to them and tell
    // whoever listens what they saved, with no main window behind them.
    void savedRecordsAreAnnouncedToTheListOwner()
    {
        addRecord("0007", "张三");
        QStringList saved;
        // The first of the host's four slots receives each saved number. The scope guard removes
        // the host and the lent list on every exit, including a failed QCOMPARE's early return, so
        // later tests start without them.
        RecordList::setHost({[&saved](const QString &bid) { saved << bid; }, {}, {}, {}});
        const auto lendNoMore = qScopeGuard([] {
            RecordList::setHost({});
            RecordList::setList(nullptr);
        });
        // A standalone grid lent through RecordList stands in for the main window's list; no main
        // window exists in this test.
        DBGridEh list;
        list.setColumns({{"BID", "编号"}, {"Name", "姓名"}});
        QSqlQuery q = DM->run("select * from baseinfo where sflz=0 order by id");
        list.loadQuery(q);
        RecordList::setList(&list);
        list.selectRow(0);
        {
            TfrmBaseedit ed;
            QCOMPARE(line(&ed, "NameEdt")->text(), QString("张三"));
            line(&ed, "IDEdt")->setText("0017");
            QVERIFY(ed.SaveBtnClick());
        }
        // Saving on the editing screen updates the lent list's row in place.
        QCOMPARE(list.gridModel()->value(0, "BID").toString(), QString("0017"));
        {
            TfrmBaseAdd frm;
            line(&frm, "IDEdt")->setText("0018");
            line(&frm, "NameEdt")->setText("李四");
            born(&frm);
            click(&frm, "AddBtn");
        }
        // Both the edit and the registration announce the number they saved, in that order.
        QCOMPARE(saved, (QStringList{"0017", "0018"}));
    }

    void numberChangeMovesLinkedRowsOrNothing()
    {
        addRecord("0007", "张三", 0, {{"BirthDate", QDate(1980, 5, 6)}});
        addRecord("0008", "李四");
        addRecord("0009", "离职", 1);
        DM->exec("insert into ldht (BID, StartDate) values ('0007', '2020-01-01')");
        DM->exec("insert into qingjia (BID, Qjts) values ('0007', 3)");
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(0);
        {
            TfrmBaseedit ed;
            QVERIFY(ed.findChild<DateBox *>("RegDate")->value().isNull());  // empty date shows empty
            QCOMPARE(ed.findChild<DateBox *>("BirthDate")->value().toDate(), QDate(1980, 5, 6));
            line(&ed, "IDEdt")->setText("0008");
            // 0008 belongs to the active 李四, so the change is refused as a duplicate.
            QVERIFY(!ed.SaveBtnClick());
            QCOMPARE(TestEnv::messages(), QStringList{"编号重复|编号重复，请检查！"});
            // A database error after the cascade rolls everything back (the
            // box's own limit lifted, so the over-long name reaches the database).
            line(&ed, "IDEdt")->setText("0009");
            // With the box limit set to 0, the 300-character name reaches the database. Its
            // failure must undo the number already moved in ldht and qingjia.
            ColumnFit::setLimit(line(&ed, "NameEdt"), 0);
            line(&ed, "NameEdt")->setText(QString(300, QChar(0x5F20)));
            QVERIFY(!ed.SaveBtnClick());
            QCOMPARE(count("select count(*) from ldht where BID='0007'"), 1);
            QCOMPARE(count("select count(*) from qingjia where BID='0007'"), 1);
            QCOMPARE(count("select count(*) from baseinfo where BID='0007' and Name='张三'"), 1);
            // A failure inside the grouped cascade (a later table) undoes the earlier tables.
            line(&ed, "NameEdt")->setText("张三");
            // The trigger makes the update of zhengjian fail, a table the cascade reaches after
            // others. It is dropped right after this save so the final save can succeed.
            DM->exec("create trigger zj_stop before update on zhengjian for each row "
                     "signal sqlstate '45000' set message_text='stop'");
            DM->exec("insert into zhengjian (BID) values ('0007')");
            QVERIFY(!ed.SaveBtnClick());
            DM->exec("drop trigger zj_stop");
            QCOMPARE(count("select count(*) from ldht where BID='0007'"), 1);
            QCOMPARE(count("select count(*) from qingjia where BID='0007'"), 1);
            QCOMPARE(count("select count(*) from zhengjian where BID='0007'"), 1);
            QCOMPARE(count("select count(*) from baseinfo where BID='0007'"), 1);
            // The number of a resigned record is accepted; the cascade moves the rows.
            line(&ed, "NameEdt")->setText("张三");
            QVERIFY(ed.SaveBtnClick());
        }
        QCOMPARE(count("select count(*) from ldht where BID='0009'"), 1);
        QCOMPARE(count("select count(*) from qingjia where BID='0009'"), 1);
        QCOMPARE(count("select count(*) from zhengjian where BID='0009'"), 1);
        // Two rows now carry 0009: the resigned one and the renamed record.
        QCOMPARE(count("select count(*) from baseinfo where BID='0009'"), 2);
        // The renamed record keeps its birth date, and its empty registration date stays NULL.
        QCOMPARE(count("select count(*) from baseinfo where BirthDate='1980-05-06' and regdate is null"), 1);
        // The main window's current key follows the record to its new number.
        QCOMPARE(main.currentKey(), QString("0009"));
    }

    void navigationAtBothEndsAndUnsavedChanges()
    {
        addRecord("1", "甲");
        addRecord("2", "乙");
        addRecord("3", "丙");
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(0);
        TfrmBaseedit ed;
        // The buttons' behaviour here fixes their roles. ToolButton4 steps back, ToolButton6 goes
        // to the last record, ToolButton5 steps forward, and ToolButton1 goes to the first.
        click(&ed, "ToolButton4");
        QCOMPARE(TestEnv::messages(), QStringList{"提示|已经到第一条记录了！"});
        click(&ed, "ToolButton6");
        QCOMPARE(line(&ed, "NameEdt")->text(), QString("丙"));
        click(&ed, "ToolButton5");
        QCOMPARE(TestEnv::messages().last(), QString("提示|已经到最后一条记录了！"));
        // Changed, then moved: "No" discards.
        line(&ed, "NameEdt")->setText("丙改");
        // answerNext queues the reply to the unsaved-changes question that moving raises.
        UiHooks::answerNext(QMessageBox::No);
        click(&ed, "ToolButton4");
        QCOMPARE(line(&ed, "NameEdt")->text(), QString("乙"));
        QCOMPARE(count("select count(*) from baseinfo where Name='丙改'"), 0);
        // Changed number, moved, "Yes": saved through Save with the cascade.
        DM->exec("insert into gongzi (BID) values ('2')");
        line(&ed, "IDEdt")->setText("22");
        UiHooks::answerNext(QMessageBox::Yes);
        click(&ed, "ToolButton1");
        QCOMPARE(line(&ed, "NameEdt")->text(), QString("甲"));
        QCOMPARE(count("select count(*) from gongzi where BID='22'"), 1);
        QCOMPARE(count("select count(*) from baseinfo where BID='22'"), 1);
    }

    void quickSearch_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QStringList>("names");
        // Containing "张" lists the active 张 and 张三, not the resigned 张三丰. The exact search lists 张
        // alone.
        QTest::newRow("name contains") << 1 << "张" << false << QStringList{"张", "张三"};
        QTest::newRow("name equals") << 1 << "张" << true << QStringList{"张"};
        QTest::newRow("quote is a plain value") << 1 << "O'Neil" << true << QStringList{"O'Neil"};
        // With empty text, the containing search lists active rows whose chosen field holds
        // something. Of the active rows, only 张三 was given an address.
        QTest::newRow("empty contains lists non-empty") << 20 << "" << false << QStringList{"张三"};
    }
    void quickSearch()
    {
        QFETCH(int, item);
        QFETCH(QString, text);
        QFETCH(bool, exact);
        QFETCH(QStringList, names);
        addRecord("1", "张三", 0, {{"Address", "北京"}});
        addRecord("2", "张", 0);
        addRecord("3", "张三丰", 1, {{"Address", "武当"}});
        addRecord("4", "李四", 0);
        addRecord("5", "O'Neil", 0);
        TfrmMain main;
        main.ShowAll();
        Tfrmbasesearch s;
        click(&s, "SearchBtn");
        // Searching before any condition is chosen gives the prompt to pick one.
        QCOMPARE(TestEnv::messages(), QStringList{"提示|请选择查询依据！"});
        s.findChild<QComboBox *>("TiaoJianCmb")->setCurrentIndex(item);
        line(&s, "SearchStrEdt")->setText(text);
        s.findChild<QRadioButton *>(exact ? "Opt2" : "Opt1")->setChecked(true);
        click(&s, "SearchBtn");
        QCOMPARE(listNames(main), names);
    }

    void quickSearchByDate()
    {
        addRecord("1", "甲", 0, {{"BirthDate", QDate(1985, 3, 1)}});
        addRecord("2", "乙", 0, {{"BirthDate", QDate(1995, 3, 1)}});
        addRecord("3", "丙", 1, {{"BirthDate", QDate(1985, 4, 1)}});
        TfrmMain main;
        Tfrmbasesearch s;
        // Choosing index 4 shows the date pickers and hides the text box. The 1980–1989 range
        // matches 甲. 丙 falls in range but is resigned, and 乙 was born in 1995.
        s.findChild<QComboBox *>("TiaoJianCmb")->setCurrentIndex(4);
        QVERIFY(s.findChild<QDateEdit *>("DTP1")->isVisibleTo(&s));
        QVERIFY(!line(&s, "SearchStrEdt")->isVisibleTo(&s));
        s.findChild<QDateEdit *>("DTP1")->setDate(QDate(1980, 1, 1));
        s.findChild<QDateEdit *>("DTP2")->setDate(QDate(1989, 12, 31));
        click(&s, "SearchBtn");
        QCOMPARE(listNames(main), QStringList{"甲"});
    }

    void advancedSearch()
    {
        addRecord("1", "甲", 0, {{"Sex", "女"}, {"BirthDate", QDate(1985, 3, 1)}});
        addRecord("2", "乙", 0, {{"Sex", "女"}, {"BirthDate", QDate(1995, 3, 1)}});
        addRecord("3", "丙", 0, {{"Sex", "男"}, {"BirthDate", QDate(1984, 3, 1)}});
        addRecord("4", "丁", 1, {{"Sex", "女"}, {"BirthDate", QDate(1986, 3, 1)}});
        TfrmMain main;
        main.ShowAll();
        Tfrmbasesearch_gaoji g;
        // The checkbox text pads the name caption with two ideographic spaces (U+3000).
        QCOMPARE(g.findChild<QCheckBox *>("Chk2")->text(), QString("姓\u3000\u3000名"));
        click(&g, "SearchBtn");
        QCOMPARE(TestEnv::messages(), QStringList{"提示|请选择查询条件！"});
        // A search with no condition checked leaves the main list as it was, with its three active
        // rows.
        QCOMPARE(main.grid()->gridModel()->rowCount(), 3);
        // Women born in 1980–1989 among active records leave only 甲: 乙 was born in 1995, 丙 is
        // male, and 丁 is resigned.
        g.findChild<QCheckBox *>("Chk4")->setChecked(true);
        g.findChild<QComboBox *>("SexCmb")->setCurrentText("女");
        g.findChild<QCheckBox *>("Chk40")->setChecked(true);
        g.findChild<QDateEdit *>("Birth_DT1")->setDate(QDate(1980, 1, 1));
        g.findChild<QDateEdit *>("Birth_DT2")->setDate(QDate(1989, 12, 31));
        click(&g, "SearchBtn");
        QCOMPARE(listNames(main), QStringList{"甲"});
    }

    void pickerFillsReceiver()
    {
        struct Rec : PersonReceiver {
            QVariantMap row;
            void receivePerson(const QVariantMap &r) override { row = r; }
        } rec;
        addRecord("1", "李明", 0, {{"EmployDate", QDate(2010, 2, 3)}, {"Mobile", "139"}});
        addRecord("2", "王五", 0, {{"df_scjfsj", QDate(2024, 1, 5)}, {"df_ljjfcs", 4}});
        addRecord("3", "李离", 1);
        Tfrmsystemsearch picker(&rec);
        // The picker lists only the two active records.
        QCOMPARE(picker.grid()->gridModel()->rowCount(), 2);
        Tfrmsystemsearch_info info(&picker);
        info.findChild<QComboBox *>("TiaoJianCmb")->setCurrentIndex(1);
        line(&info, "SearchStrEdt")->setText("李");
        click(&info, "SearchBtn");
        QCOMPARE(picker.grid()->gridModel()->rowCount(), 1);
        click(&picker, "SelectBtn");
        QVERIFY(picker.picked());
        QCOMPARE(rec.row.value("BID").toString(), QString("1"));
        // Dates come to the receiver as ISO text.
        QCOMPARE(rec.row.value("EmployDate").toString(), QString("2010-02-03"));
        QCOMPARE(rec.row.value("Mobile").toString(), QString("139"));
        // 李明's fee fields were never set: the last payment date arrives empty and the payment
        // count arrives as "0".
        QCOMPARE(rec.row.value("df_scjfsj").toString(), QString());
        QCOMPARE(rec.row.value("df_ljjfcs").toString(), QString("0"));

        Tfrmsystemsearch empty(&rec);
        // Narrowing to a name that no record has empties the grid, so selecting reports there is
        // nothing to pick.
        empty.narrow("Name", "没有这个人", true);
        click(&empty, "SelectBtn");
        QCOMPARE(TestEnv::messages(), QStringList{"提示|表格内没有要选定的记录！"});
        QVERIFY(!empty.picked());
    }

    void deleteOneAndSeveral()
    {
        addRecord("1", "甲");
        addRecord("2", "乙");
        addRecord("3", "丙");
        addRecord("3", "丙离职", 1);  // shares the number of an active record
        for (const char *b : {"1", "2", "3"}) {
            DM->exec("insert into ldht (BID) values (?)", {b});
            DM->exec("insert into gongzi (BID) values (?)", {b});
        }
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(0);
        UiHooks::answerNext(QMessageBox::No);
        // Answering No leaves all four rows in place.
        DeleteSelectedRecords(nullptr);
        QCOMPARE(count("select count(*) from baseinfo"), 4);
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        DeleteSelectedRecords(nullptr);
        // The first box shown is the confirmation naming the number and name of the selected row,
        // 甲.
        QCOMPARE(UiHooks::shown().first().text,
                 QString("删除员工档案数据，会同时删除所有与该员工相关联的数据！\n\n确实要删除编号为〖1〗，姓名为《甲》的档案数据记录？"));
        QCOMPARE(TestEnv::messages().last(), QString("提示|员工档案记录删除成功！"));
        // Deleting 甲 also removed the ldht and gongzi rows linked to number 1.
        QCOMPARE(count("select count(*) from ldht where BID='1'") + count("select count(*) from gongzi where BID='1'"), 0);
        QCOMPARE(main.grid()->gridModel()->rowCount(), 2);

        UiHooks::reset();
        main.grid()->selectAll();
        UiHooks::answerNext(QMessageBox::Yes);
        // With both remaining active rows selected, the batch confirmation counts 2 people.
        DeleteSelectedRecords(nullptr);
        QVERIFY(UiHooks::shown().first().text.startsWith("确实要删除这些选择的员工数据吗？  (共选择：2人)"));
        QCOMPARE(TestEnv::messages().last(), QString("提示|数据批量删除成功！"));
        QCOMPARE(count("select count(*) from baseinfo where sflz=0"), 0);
        QCOMPARE(count("select count(*) from ldht where BID='2'"), 0);
        // The resigned record with number 3 stays, and so do the rows of its number.
        QCOMPARE(count("select count(*) from baseinfo where BID='3' and sflz=1"), 1);
        QCOMPARE(count("select count(*) from ldht where BID='3'"), 1);

        UiHooks::reset();
        // The main list is now empty, so deletion reports there is nothing to delete.
        DeleteSelectedRecords(nullptr);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|没有要删除的员工档案数据！"});
    }

    void deletedMeanwhileElsewhere()
    {
        addRecord("1", "甲");
        addRecord("2", "乙");
        TfrmMain main;
        main.ShowAll();
        // 乙 is deleted behind the list's back. The batch refuses as a whole, naming number 2, so 甲
        // remains.
        DM->exec("delete from baseinfo where BID='2'");
        main.grid()->selectAll();
        UiHooks::answerNext(QMessageBox::Yes);
        DeleteSelectedRecords(nullptr);
        QCOMPARE(TestEnv::messages().last(), QString("批量删除错误|所选择编号为：2 的员工不存在，可能已被其它客户端删除！"));
        QCOMPARE(count("select count(*) from baseinfo"), 1);
        UiHooks::reset();
        main.grid()->selectRow(1);
        UiHooks::answerNext(QMessageBox::Yes);
        DeleteSelectedRecords(nullptr);
        // Selecting the vanished 乙 alone gives the single-record message instead of the batch one.
        QCOMPARE(TestEnv::messages().last(), QString("提醒|准备删除的这个员工记录不存在，可能已经被其它客户端删除！"));
    }

    // More records than one block of the set-wise statements: exactly the
    // selected ones and their linked rows go; one missing refuses them all.
    void manyRecordsDeletedSetWise()
    {
        // All 1203 rows go in as one multi-row insert. Every third row (i % 3 == 2) is kept,
        // leaving 401 kept and 802 to delete; the progress steps 500 then 802 show blocks of 500.
        const int n = 1203;
        QString sql = "insert into baseinfo (BID, Name, sflz) values ";
        QVariantList b;
        for (int i = 0; i < n; ++i) {
            sql += i ? ",(?,?,0)" : "(?,?,0)";
            b << QString("K%1").arg(i) << QString("员工%1").arg(i);
        }
        DM->exec(sql, b);
        DM->exec("insert into ldht (BID) select BID from baseinfo");
        DM->exec("insert into zhengjian (BID) select BID from baseinfo");
        QList<RecordRules::RecordKey> keys, kept;
        QSqlQuery q = DM->run("select id, BID from baseinfo order by id");
        for (int i = 0; q.next(); ++i)
            (i % 3 == 2 ? kept : keys) << RecordRules::RecordKey{q.value(0).toInt(), q.value(1).toString()};

        // One key of the last block no longer exists: nothing is deleted.
        QList<RecordRules::RecordKey> withGone = keys;
        // The unknown key at index 700 lies in the second block. The call returns that index and
        // deletes nothing, not even the first block's 500 valid keys.
        withGone.insert(700, RecordRules::RecordKey{999999, "K-gone"});
        QCOMPARE(RecordRules::deleteRecordsChecked(withGone, {}), 700);
        QCOMPARE(RecordRules::firstMissing(withGone), 700);
        QCOMPARE(count("select count(*) from baseinfo"), n);
        // A right id with another number counts as missing too.
        QList<RecordRules::RecordKey> wrongNumber = keys;
        // Index 600 keeps its id but gets another number, and is reported as missing at 600.
        wrongNumber[600].bid = "K-other";
        QCOMPARE(RecordRules::deleteRecordsChecked(wrongNumber, {}), 600);
        QCOMPARE(count("select count(*) from ldht"), n);

        QList<int> steps;
        // The callback receives the count done after each block, out of 802. The return of -1
        // marks success.
        QCOMPARE(RecordRules::deleteRecordsChecked(keys, [&steps](int done, int total) {
                     QCOMPARE(total, 802);
                     steps << done;
                 }),
                 -1);
        QCOMPARE(steps, (QList<int>{500, 802}));
        QCOMPARE(count("select count(*) from baseinfo"), int(kept.size()));
        QCOMPARE(count("select count(*) from ldht"), int(kept.size()));
        QCOMPARE(count("select count(*) from zhengjian"), int(kept.size()));
        // The first and last kept records must still have their linked ldht rows.
        for (const auto &k : {kept.first(), kept.last()})
            QCOMPARE(count(QString("select count(*) from ldht l join baseinfo b on b.BID=l.BID where b.id=%1").arg(k.id)), 1);
    }

    void recalculationOnActiveRecordsOnly()
    {
        const int y = QDate::currentDate().year();
        // 甲's work start is 31 December of last year, which gives 1 by calendar years. Employment
        // in 2000 gives y - 2000. The resigned 乙 keeps 5, and 丙, with no start dates, keeps 7 and
        // 2.
        addRecord("1", "甲", 0, {{"JobDate", QDate(y - 1, 12, 31)}, {"EmployDate", QDate(2000, 1, 1)}, {"gl", 0}});
        addRecord("2", "乙", 1, {{"JobDate", QDate(1990, 1, 1)}, {"gl", 5}});
        addRecord("3", "丙", 0, {{"gl", 7}, {"bdwgl", 2}});  // no start dates
        TfrmMain main;
        UiHooks::answerNext(QMessageBox::Yes);
        RecalculateSeniority(nullptr);
        QCOMPARE(TestEnv::messages().last(), QString("提示|已重新计算了各人员的工龄！"));
        QCOMPARE(count("select gl from baseinfo where BID='1'"), 1);
        QCOMPARE(count("select bdwgl from baseinfo where BID='1'"), y - 2000);
        QCOMPARE(count("select gl from baseinfo where BID='2'"), 5);
        QCOMPARE(count("select gl from baseinfo where BID='3'"), 7);
        QCOMPARE(count("select bdwgl from baseinfo where BID='3'"), 2);
        // The refreshed main list shows the two active records.
        QCOMPARE(main.grid()->gridModel()->rowCount(), 2);
        // One month across a year end counts as one year, because seniority is the difference of
        // calendar years.
        QCOMPARE(RecordRules::seniority(QDate(2023, 12, 1), QDate(2024, 1, 1)), 1);

        // Clearing the operator's jisuangl removes the permission. No question is asked, only the
        // refusal message is shown.
        DM->exec("update operator set jisuangl=0");
        UiHooks::reset();
        RecalculateSeniority(nullptr);
        QCOMPARE(TestEnv::messages(), QStringList{"提示|对不起，您没有这个权限！"});
    }

    void screenshot()
    {
        // The renamed caption shows for the nation box, while the native place keeps its default
        // caption with its four spaces.
        renameField("Nation", QStringLiteral("民族类别"));
        TfrmBaseAdd frm;
        QCOMPARE(frm.labelOf("NationCmb"), QString("民族类别"));
        QCOMPARE(frm.labelOf("JiGuanEdt"), QString("籍    贯"));
        frm.show();
        QVERIFY(frm.grab().save("/tmp/rec_baseadd.png"));
        TfrmMain main;
        // The main list is filled again after addRecord, so selecting row 0 gives the editing
        // screen a record to show in its image.
        main.ShowAll();
        addRecord("1", "甲");
        main.ShowAll();
        main.grid()->selectRow(0);
        TfrmBaseedit ed;
        ed.show();
        QVERIFY(ed.grab().save("/tmp/rec_baseedit.png"));
        Tfrmbasesearch_gaoji g;
        g.show();
        QVERIFY(g.grab().save("/tmp/rec_gaoji.png"));
    }
};

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
