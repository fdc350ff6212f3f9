/*
 * Drives the address book and daily notes screens through their dialogs against a fresh test
 * database, and checks the stored rows, the grid of the list form, its footers and the messages
 * shown. Each test starts from an empty database with the operator set and the clock pinned to 10
 * June 2025, and cleanup unpins the date so later tests see the real day. Saves are checked twice:
 * once in the tables through rows(), and once in the parent form's grid. UiHooks::reset clears the
 * recorded messages before each step whose messages are compared, and answerNext gives the reply
 * to the next question box.
 */
#include "data/clock.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "output/reportservice.h"
#include "records/systemsearch.h"
#include "testenv.h"
#include "uitest.h"
#include "tools/rcjs.h"
#include "tools/txl.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace UiTest;

// The address book and the daily notes: lists of their own built on the
// sub-record arrangement, not tied to personnel records.
class TestTxlRcjs : public QObject {
    Q_OBJECT

    static void type(QWidget *w, const char *box, const QString &text)
    {
        // Finds the line edit by object name; if it is missing, QVERIFY2 records a failure that
        // names the box.
        auto *e = w->findChild<QLineEdit *>(QString::fromLatin1(box));
        QVERIFY2(e, box);
        e->setText(text);
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    void init()
    {
        // A new database for each test, so that counts such as the two address rows below start
        // from nothing.
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        CurrentOperator = QStringLiteral("管理员");
        // The pinned day is the default note date checked in dailyNotes and the end of its
        // seven-day search window.
        Clock::setToday(QDate(2025, 6, 10));
    }
    // An invalid QDate unpins the clock.
    void cleanup() { Clock::setToday({}); }
    void cleanupTestCase() { TestEnv::stop(); }

    void addressBook()
    {
        TfrmTXL f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("人员通讯录"));
        // The list form offers export but neither the print-edit nor the alert button.
        QVERIFY(f.toolButton("ToExcelBtn") && !f.toolButton("PrintEditBtn") && !f.toolButton("AlertBtn"));
        // true opens the dialog to add (title 新增…); false, further down, opens it on the selected
        // row (title 修改…).
        Tfrmtxl_add e(&f, true);
        e.show();
        QCOMPARE(e.windowTitle(), QStringLiteral("新增人员通讯录"));
        QVERIFY(e.findChild<QToolButton *>("BtnSelect"));
        // The name checks, in order.
        type(&e, "NameEdt", "   ");
        // A name of spaces only gives the first message, and a name with a quote gives the second;
        // both are kept in the order they were shown.
        click(&e, "BtnSave");
        type(&e, "NameEdt", "O'Brien");
        click(&e, "BtnSave");
        QCOMPARE(TestEnv::messages(), (QStringList{msg("提示", "请填写姓名！"), msg("提示", "姓名中不能出现引号！")}));
        // Two contacts of the same name in a row; quotes elsewhere are kept.
        for (const char *office : {"010-1'1", "020-2"}) {
            // The surrounding spaces are trimmed on save (the stored name is 赵六). The typed sex 未知
            // is stored as typed, and the same name twice is accepted.
            type(&e, "NameEdt", " 赵六 ");
            e.findChild<QComboBox *>("SexCmb")->setEditText("未知");
            type(&e, "BussPhoneEdt", office);
            type(&e, "MemoEdt", "老同事");
            // Cleared so that only this save's message is compared.
            UiHooks::reset();
            click(&e, "BtnSave");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提醒", "保存成功！")});
            // After a successful add the boxes are emptied and the dialog stays open for the next
            // contact.
            QCOMPARE(text(&e, "NameEdt"), QString());
            QCOMPARE(text(&e, "SexCmb"), QString());
        }
        // HomePhone is empty because it was never typed, and the quote in 010-1'1 is stored
        // unchanged.
        QCOMPARE(rows("select Name, Sex, OfficePhone, HomePhone, Memo from address order by id"),
                 (QStringList{"赵六|未知|010-1'1||老同事", "赵六|未知|020-2||老同事"}));
        QCOMPARE(shown(f.grid(), "officephone"), (QStringList{"010-1'1", "020-2"}));
        // The footer puts its label under the name column and the row count, here 2, under the sex
        // column.
        QCOMPARE(f.grid()->footerText("name"), QStringLiteral("合计："));
        QCOMPARE(f.grid()->footerText("sex"), QStringLiteral("2"));

        // The picker overwrites exactly its five boxes.
        DM->exec("insert into baseinfo (BID, Name, Sex, Phone1, Mobile, Email, sflz) values "
                 "('001','张三','男','0571-1','138','z@x.cn',0)");
        // These fill boxes the picker must leave alone (home phone, QQ, memo), and one it must
        // replace (office phone).
        type(&e, "HousePhoneEdt", "家");
        type(&e, "QQEdt", "123");
        type(&e, "MemoEdt", "备");
        type(&e, "BussPhoneEdt", "旧");
        // Answers the modal system search when it opens by picking its first row, the only
        // baseinfo person inserted above.
        TestEnv::whenModal([](QWidget *w) {
            auto *p = qobject_cast<Tfrmsystemsearch *>(w);
            QVERIFY(p);
            p->grid()->selectRow(0);
            p->SelectBtnClick();
        });
        click(&e, "BtnSelect");
        // Name, sex, office phone, mobile and email come from baseinfo; home phone, QQ and memo
        // keep what was typed.
        QCOMPARE((QStringList{text(&e, "NameEdt"), text(&e, "SexCmb"), text(&e, "BussPhoneEdt"), text(&e, "MoblePhoneEdt"),
                              text(&e, "EmailEdt"), text(&e, "HousePhoneEdt"), text(&e, "QQEdt"), text(&e, "MemoEdt")}),
                 (QStringList{"张三", "男", "0571-1", "138", "z@x.cn", "家", "123", "备"}));

        // Edit, search with a quote, delete.
        f.grid()->selectRow(0);
        {
            // Opens on row 0, the first contact, whose office phone with its quote is loaded back.
            Tfrmtxl_add ed(&f, false);
            ed.show();
            QCOMPARE(ed.windowTitle(), QStringLiteral("修改人员通讯录"));
            QCOMPARE(text(&ed, "BussPhoneEdt"), QStringLiteral("010-1'1"));
            type(&ed, "QQEdt", "99");
            UiHooks::reset();
            click(&ed, "BtnSave");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提醒", "修改成功！")});
        }
        // The QQ box is stored in OICQ, and only the edited row changed.
        QCOMPARE(rows("select OICQ from address order by id"), (QStringList{"99", ""}));
        Tfrmtxl_search s(&f);
        // Searching office phones for a text with a quote matches the first contact only, without
        // an error.
        s.TiaoJianCmb->setCurrentText("办公电话");
        s.SearchStrEdt->setText("1'1");
        click(&s, "SearchBtn");
        QCOMPARE(shown(f.grid(), "officephone"), QStringList{"010-1'1"});
        UiHooks::reset();
        // Must come before the click so that the confirmation gets Yes; the row deleted is the one
        // left in the searched grid.
        UiHooks::answerNext(QMessageBox::Yes);
        click(&f, "DeleteBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "确实要删除选中的这条通讯录数据吗？")});
        QCOMPARE(rows("select OfficePhone from address"), QStringList{"020-2"});
    }

    void dailyNotes()
    {
        TfrmRCJS f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("日常记事"));
        Tfrmrcjs_add e(&f, true);
        e.show();
        // The new note's date defaults to the pinned today.
        QCOMPARE(e.findChild<QDateEdit *>("DTjsrq")->date(), QDate(2025, 6, 10));
        // Focus starts on the category box.
        QCOMPARE(e.focusWidget()->objectName(), QStringLiteral("Edtleibie"));
        type(&e, "Edtbiaoti", "  ");
        click(&e, "BtnSave");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请填写标题！")});
        // Several notes for one day in a row: the date stays.
        e.findChild<QDateEdit *>("DTjsrq")->setDate(QDate(2025, 6, 5));
        for (const char *title : {"周会", "季度'总结"}) {
            type(&e, "Edtbiaoti", title);
            // Leading and trailing spaces are trimmed on save, while the inner line break is kept,
            // as the stored rows show.
            e.findChild<QPlainTextEdit *>("Edtnerong")->setPlainText(" 第一行\n第二行 ");
            click(&e, "BtnSave");
            QCOMPARE(e.findChild<QDateEdit *>("DTjsrq")->date(), QDate(2025, 6, 5));
            QCOMPARE(text(&e, "Edtbiaoti"), QString());
            QCOMPARE(text(&e, "Edtnerong"), QString());
        }
        // DailyType is empty because the category was never filled.
        QCOMPARE(rows("select DailyDate, DailyType, DailyTitle, Memo from daily order by id"),
                 (QStringList{"2025-06-05||周会|第一行\n第二行", "2025-06-05||季度'总结|第一行\n第二行"}));
        // Inserted behind the form's back, so a refresh is needed before the footer counts 3.
        DM->exec("insert into daily (DailyDate, DailyTitle) values ('2025-05-01', '旧事')");
        f.RefreshBtnClick();
        QCOMPARE(f.grid()->footerText("dailytype"), QStringLiteral("3"));
        // The default date search: the last seven days and today.
        Tfrmrcjs_search s(&f);
        // Choosing the date condition shows DTP1. The default range runs from 3 to 10 June, so the
        // two 5 June notes match and the 1 May one does not.
        s.TiaoJianCmb->setCurrentText("记事日期");
        QVERIFY(s.DTP1->isVisibleTo(&s));
        click(&s, "SearchBtn");
        QCOMPARE(shown(f.grid(), "dailytitle"), (QStringList{"周会", "季度'总结"}));

        // Printing sets the count; the template is needed beside the program.
        QDir().mkpath(TestEnv::programDir() + "/report");
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(TestEnv::programDir() + "/report/rcjs.rmf");
        QVERIFY(QFile::copy(QStringLiteral(HC_DIST_DIR "/report/rcjs.rmf"), TestEnv::programDir() + "/report/rcjs.rmf"));
        // Clears the record of the last report so that the checks below see only this print.
        Reports::resetLast();
        click(&f, "PrintBtn");
        QCOMPARE(Reports::lastTemplate(), QStringLiteral("rcjs.rmf"));
        // Two data bands, one for each note left by the search, and the page text carries the
        // matching record count.
        QCOMPARE(Reports::lastPrepared().dataBands, 2);
        QVERIFY(Reports::lastPrepared().pageTexts(0).join(' ').contains("记录数：2"));
    }
};

QTEST_MAIN(TestTxlRcjs)
#include "tst_txl_rcjs.moc"
