/*
 * Drives the registration, notes, calendar and company screens with real mouse clicks, key clicks
 * and clipboard pastes, then checks what reached the database through DM, or what the calendar
 * shows. initTestCase starts the test environment once, init gives each slot a fresh database and
 * an operator name, and cleanupTestCase stops the environment. Each input goes through the same
 * steps: activate the window, click into the box, select all of it, then type or paste. The
 * expected messages are compared with TestEnv::messages(), so a row fails if an extra message
 * appears or an expected one is missing.
 */
#include "data/hcdata.h"
#include "ground/msgbox.h"
#include "records/baseadd.h"
#include "reference/dwmc.h"
#include "testenv.h"
#include "tools/rcjs.h"
#include "tools/wnl.h"
#include "uitest.h"
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

using namespace UiTest;

// What a clerk types or pastes reaches the database as typed: whole dates in
// the date boxes, new lines in the several-line boxes, long texts named
// instead of cut.
class TestTyping : public QObject {
    Q_OBJECT

    static void show(QWidget *w)
    {
        w->show();
        w->activateWindow();
        // Waits until the window is active, because key clicks sent to an inactive window might
        // not reach the focused box.
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Clicks into the box, selects everything and types or pastes text over it.
    static void enter(QWidget *box, const QString &way, const QString &text)
    {
        QVERIFY(box);
        box->setFocus();
        // For a date box the click lands on its inner line edit, which puts the text cursor in the
        // editable text; for other widgets the box itself is clicked.
        QTest::mouseClick(box->findChild<QLineEdit *>() ? box->findChild<QLineEdit *>() : box, Qt::LeftButton);
        // Ctrl+A selects the whole contents, so the new text replaces the default date instead of
        // being entered into a single section.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        if (way == QLatin1String("pasted")) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(box, text);
        }
    }
    static void typeInto(QWidget *w, const char *box, const QString &text)
    {
        auto *e = w->findChild<QLineEdit *>(QString::fromLatin1(box));
        QVERIFY2(e, box);
        e->setFocus();
        QTest::keyClicks(e, text);
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        CurrentOperator = QStringLiteral("管理员");
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // A whole date typed or pasted over a date box is the date saved or shown.
    void wholeDate_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        // Each of the three screens gets one typed row and one pasted row, six rows in all, and
        // the lines after the loop add four other date forms.
        for (const char *screen : {"registration", "notes", "calendar"}) {
            QTest::addRow("%s, typed", screen) << screen << "typed" << "1990-07-21" << QDate(1990, 7, 21);
            QTest::addRow("%s, pasted", screen) << screen << "pasted" << "1985-03-09" << QDate(1985, 3, 9);
        }
        QTest::newRow("registration, short form") << "registration" << "typed" << "1990-7-2" << QDate(1990, 7, 2);
        QTest::newRow("registration, slashes") << "registration" << "typed" << "1990/07/21" << QDate(1990, 7, 21);
        QTest::newRow("notes, digits only") << "notes" << "typed" << "20010203" << QDate(2001, 2, 3);
        // The leading space and the trailing line end must be ignored when the pasted date is
        // read.
        QTest::newRow("calendar, pasted with a line end") << "calendar" << "pasted" << " 1999-12-31\n" << QDate(1999, 12, 31);
    }
    void wholeDate()
    {
        QFETCH(QString, screen);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        if (screen == QLatin1String("registration")) {
            TfrmBaseAdd frm;
            show(&frm);
            enter(frm.findChild<QDateEdit *>("BirthDate"), way, text);
            // Cleared first so that the typed T001 becomes the entire ID, which the select below
            // relies on.
            frm.findChild<QLineEdit *>("IDEdt")->clear();
            typeInto(&frm, "IDEdt", "T001");
            typeInto(&frm, "NameEdt", "Zhang");
            click(&frm, "AddBtn");
            // Exactly one message may appear, namely the save confirmation.
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "保存成功！")});
            QCOMPARE(DM->scalar("select BirthDate from baseinfo where BID='T001'").toDate(), expected);
        } else if (screen == QLatin1String("notes")) {
            TfrmRCJS list;
            Tfrmrcjs_add frm(&list, true);
            show(&frm);
            enter(frm.findChild<QDateEdit *>("DTjsrq"), way, text);
            typeInto(&frm, "Edtbiaoti", "meeting");
            click(&frm, "BtnSave");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提醒", "保存成功！")});
            // The database is fresh for each slot, so daily holds only the row saved here.
            QCOMPARE(DM->scalar("select DailyDate from daily").toDate(), expected);
        } else {
            TfrmWNL frm;
            show(&frm);
            enter(frm.JumpDate, way, text);
            click(&frm, "JumpBtn");
            QCOMPARE(frm.LssCalendar1->date(), expected);
        }
    }

    // After a typed date the arrow keys still step it and the calendar still drops down.
    void arrowKeysAndCalendarStay()
    {
        TfrmBaseAdd frm;
        show(&frm);
        auto *box = frm.findChild<QDateEdit *>("BirthDate");
        enter(box, "typed", "1990-07-21");
        // After typing, the cursor stays in the day section, so Up moves 21 to 22 and the two
        // Downs then give 20.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->date(), QDate(1990, 7, 22));
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->date(), QDate(1990, 7, 20));
        QVERIFY(box->calendarPopup());
        // The box keeps showing the zero-padded year-month-day form after the steps.
        QCOMPARE(box->findChild<QLineEdit *>()->text(), QStringLiteral("1990-07-20"));
    }

    // A typed text that is no date is refused when the box is left and when saving.
    void impossibleDateRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("30 February") << "1990-02-30";
        QTest::newRow("month 13") << "2023-13-01";
        QTest::newRow("unfinished") << "1990-0";
    }
    void impossibleDateRefused()
    {
        QFETCH(QString, text);
        TfrmBaseAdd frm;
        show(&frm);
        auto *box = frm.findChild<QDateEdit *>("BirthDate");
        enter(box, "typed", text);
        // Return makes the box check its text, so the format message appears while focus stays in
        // the box and the wrong text is kept for correcting.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请输入正确的日期格式！如：2008-08-08")});
        QVERIFY(box->hasFocus());
        QCOMPARE(box->findChild<QLineEdit *>()->text(), text);
        // Saving without leaving the box is refused too.
        UiHooks::reset();
        frm.findChild<QLineEdit *>("IDEdt")->clear();
        frm.findChild<QLineEdit *>("IDEdt")->setText("T001");
        frm.findChild<QLineEdit *>("NameEdt")->setText("Zhang");
        box->setFocus();
        click(&frm, "AddBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请输入正确的日期格式！如：2008-08-08")});
        QVERIFY(box->hasFocus());
        // The refused save must leave baseinfo without any rows.
        QCOMPARE(count("select count(*) from baseinfo"), 0);
    }

    // Enter in the notes box starts a new line; what follows is kept.
    void enterInNotesStartsANewLine()
    {
        TfrmRCJS list;
        Tfrmrcjs_add frm(&list, true);
        show(&frm);
        typeInto(&frm, "Edtbiaoti", "meeting");
        auto *memo = frm.findChild<QPlainTextEdit *>("Edtnerong");
        memo->setFocus();
        QTest::keyClicks(memo, "first line");
        // Return in the several-line box inserts a line end; it must not trigger the save, and
        // focus must stay in the box.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "second line");
        QVERIFY(memo->hasFocus());
        click(&frm, "BtnSave");
        // The line end is stored as a single \n between the two typed lines.
        QCOMPARE(rows("select Memo from daily"), QStringList{"first line\nsecond line"});
    }

    // A pasted text longer than its column is kept whole and refused by name.
    void tooLongPasteNamed_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message");
        QTest::newRow("registration") << "registration" << "EmailEdt" << "电子邮件超过了100个字，不能保存！";
        QTest::newRow("company") << "company" << "EmailEdt" << "电子邮箱超过了100个字，不能保存！";
    }
    void tooLongPasteNamed()
    {
        QFETCH(QString, screen);
        QFETCH(QString, box);
        QFETCH(QString, message);
        // 291 letters plus the 15-character domain give 306 characters, well over the
        // 100-character limit the messages name.
        const QString longMail = QString(291, u'a') + QStringLiteral("@example.com.cn");
        QCOMPARE(longMail.size(), 306);
        std::unique_ptr<QDialog> frm;
        if (screen == QLatin1String("registration"))
            frm = std::make_unique<TfrmBaseAdd>();
        else
            frm = std::make_unique<Tfrmdwmc>();
        show(frm.get());
        auto *e = frm->findChild<QLineEdit *>(box);
        QVERIFY(e);
        e->setFocus();
        QApplication::clipboard()->setText(longMail);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        // The paste must not be cut at the column width; the full text stays in the box.
        QCOMPARE(e->text(), longMail);
        if (screen == QLatin1String("registration")) {
            frm->findChild<QLineEdit *>("IDEdt")->setText("T001");
            frm->findChild<QLineEdit *>("NameEdt")->setText("Zhang");
            // Focus is moved out of the email box before saving, and the save is still refused
            // with one message naming the email box.
            frm->findChild<QLineEdit *>("NameEdt")->setFocus();
            click(frm.get(), "AddBtn");
            QCOMPARE(count("select count(*) from baseinfo"), 0);
        } else {
            frm->findChild<QLineEdit *>("FrEdt")->setFocus();
            click(frm.get(), "SureBtn");
            // Checks that not even a value cut to its first 100 characters was stored.
            QCOMPARE(count("select count(*) from baseset where yx=?", {longMail.left(100)}), 0);
        }
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", message)});
        // Focus returns to the box named in the message, and the box keeps the whole pasted text
        // so the clerk can shorten it.
        QVERIFY(e->hasFocus());
        QCOMPARE(e->text(), longMail);
    }
};

QTEST_MAIN(TestTyping)
#include "tst_typing.moc"
