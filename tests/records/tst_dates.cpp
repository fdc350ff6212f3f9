#include "data/hcdata.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "mainwindow/mainwindow.h"
#include "records/baseadd.h"
#include "records/baseedit.h"
#include "records/shengfenid.h"
#include "subrecords/ldht.h"
#include "testenv.h"
#include "tools/rcjs.h"
#include "uitest.h"
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using namespace UiTest;

// One rule for a typed date on every screen: the date boxes, the text boxes
// holding a date on the record screens and the sub-record screens read the
// same forms, refuse with the same message, keep a refused text as typed and
// never store a date the clerk did not type; a record's dates can be.
class TestDates : public QObject {
    Q_OBJECT

    static QString badDate() { return msg("提示", "请输入正确的日期格式！如：2008-08-08"); }

    static void show(QWidget *w)
    {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Types over a date box as a clerk does: select all, type (full-width
    // characters come from an input method).
    static void typeDate(QWidget *form, const char *box, const QString &text)
    {
        auto *d = form->findChild<QDateEdit *>(QString::fromLatin1(box));
        QVERIFY2(d, box);
        d->setFocus();
        QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
        if (text == QString::fromLatin1(text.toLatin1())) {
            QTest::keyClicks(d, text);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(d, &commit);
    }
    static QString boxText(QWidget *form, const char *box)
    {
        if (auto *d = form->findChild<QDateEdit *>(QString::fromLatin1(box)))
            return d->findChild<QLineEdit *>()->text();
        return text(form, box);
    }
    static void fillRecord(QWidget *form, const char *bid, const char *name)
    {
        form->findChild<QLineEdit *>("IDEdt")->setText(QString::fromUtf8(bid));
        form->findChild<QLineEdit *>("NameEdt")->setText(QString::fromUtf8(name));
    }
    static void setDate(QWidget *form, const char *box, const QDate &d)
    {
        auto *b = qobject_cast<DateBox *>(form->findChild<QDateEdit *>(QString::fromLatin1(box)));
        QVERIFY2(b, box);
        b->setValue(d);
    }

    // The screens a date is typed on: the box, how it is left, how the entry
    // is saved and what was stored.
    struct Screen {
        std::function<void()> open;
        QWidget *form = nullptr;
        const char *box = nullptr;
        bool picker = false;
        std::function<void()> fill;  // the other boxes, before the date is typed
        std::function<void()> save;
        QString saved;
        QString stored;  // statement giving the stored date
    };
    std::unique_ptr<QWidget> m_list, m_form;

    Screen screen(const QString &name)
    {
        Screen s;
        if (name.startsWith(QLatin1String("registration"))) {
            m_form = std::make_unique<TfrmBaseAdd>();
            const bool birth = name.endsWith(QLatin1String("birth"));
            s.box = birth ? "BirthDate" : "RuDangDateEdt";
            s.picker = birth;
            s.fill = [this, birth] {
                fillRecord(m_form.get(), "T001", "张三");
                if (!birth)
                    setDate(m_form.get(), "BirthDate", QDate(1970, 1, 1));
            };
            s.save = [this] { click(m_form.get(), "AddBtn"); };
            s.saved = msg("提示", "保存成功！");
            s.stored = birth ? "select BirthDate from baseinfo" : "select PolityDate from baseinfo";
        } else if (name == QLatin1String("contract")) {
            DM->exec("insert into baseinfo (BID, Name, sflz) values ('001', '张三', 0)");
            m_list = std::make_unique<Tfrmldht>();
            m_list->show();
            m_form = std::make_unique<Tfrmldht_add>(static_cast<Tfrmldht *>(m_list.get()), true);
            s.box = "StartDateEdt";
            s.fill = [this] {
                type(m_form.get(), "IDEdt", "001");
                leave(m_form.get(), "IDEdt");
                m_form->findChild<QLineEdit *>("EndDateEdt")->setText("2030-01-01");
            };
            s.save = [this] { click(m_form.get(), "SureBtn"); };
            s.saved = msg("提示", "劳动合同资料录入成功！");
            s.stored = "select StartDate from ldht";
        } else {
            m_list = std::make_unique<TfrmRCJS>();
            m_form = std::make_unique<Tfrmrcjs_add>(static_cast<TfrmRCJS *>(m_list.get()), true);
            s.box = "DTjsrq";
            s.picker = true;
            s.fill = [this] { m_form->findChild<QLineEdit *>("Edtbiaoti")->setText("meeting"); };
            s.save = [this] { click(m_form.get(), "BtnSave"); };
            s.saved = msg("提醒", "保存成功！");
            s.stored = "select DailyDate from daily";
        }
        s.form = m_form.get();
        show(s.form);
        s.fill();
        return s;
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        CurrentOperator = QStringLiteral("管理员");
    }
    void cleanup()
    {
        m_form.reset();
        m_list.reset();
    }
    void cleanupTestCase() { TestEnv::stop(); }

    // Every form of a date is read alike on every screen; a text that is no
    // date is refused when the box is left and when saving, and stays as typed.
    void typedDate_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");  // invalid: refused
        const QList<QPair<const char *, QDate>> texts = {
            {"1990-7-21", QDate(1990, 7, 21)},       {"1990/07/21", QDate(1990, 7, 21)},
            {"1990.7.21", QDate(1990, 7, 21)},       {"19900721", QDate(1990, 7, 21)},
            {"1990年7月21日", QDate(1990, 7, 21)},   {"１９９０年７月２１日", QDate(1990, 7, 21)},
            {"１９９０－０７－２１", QDate(1990, 7, 21)}, {"1990-02-30", QDate()},
            {"1990-13-01", QDate()},
        };
        for (const char *screen : {"registration birth", "registration party date", "contract", "notes"})
            for (const auto &[typed, expected] : texts)
                QTest::addRow("%s, %s", screen, typed) << screen << QString::fromUtf8(typed) << expected;
    }
    void typedDate()
    {
        QFETCH(QString, screen);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        Screen s = this->screen(screen);
        if (s.picker) {
            typeDate(s.form, s.box, typed);
            QTest::keyClick(s.form->findChild<QDateEdit *>(s.box), Qt::Key_Tab);
        } else {
            type(s.form, s.box, typed);
            leave(s.form, s.box);
        }
        if (expected.isValid()) {
            QCOMPARE(TestEnv::messages(), QStringList());
            QCOMPARE(boxText(s.form, s.box), expected.toString("yyyy-MM-dd"));
        } else {
            QCOMPARE(TestEnv::messages(), QStringList{badDate()});
            QCOMPARE(boxText(s.form, s.box), typed);
        }
        UiHooks::reset();
        s.save();
        if (expected.isValid()) {
            QCOMPARE(TestEnv::messages(), QStringList{s.saved});
            QCOMPARE(DM->scalar(s.stored).toDate(), expected);
        } else {
            QCOMPARE(TestEnv::messages(), QStringList{badDate()});
            QVERIFY(!DM->scalar(s.stored).isValid());
            QCOMPARE(boxText(s.form, s.box), typed);
        }
    }

    // The refusal's message takes the focus from the date box: the box keeps
    // the clerk's text, not the date it held before, and saving is refused.
    void refusedTextOutlivesTheMessage_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("registration") << "registration birth";
        QTest::newRow("notes") << "notes";
    }
    void refusedTextOutlivesTheMessage()
    {
        QFETCH(QString, screen);
        Screen s = this->screen(screen);
        auto *box = s.form->findChild<QDateEdit *>(s.box);
        box->setDate(QDate(1990, 2, 3));
        // The message box is a window of its own, active while it is open.
        QWidget messageBox;
        UiHooks::onMessage([&](const UiHooks::Shown &) {
            messageBox.show();
            messageBox.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&messageBox));
            messageBox.hide();
        });
        typeDate(s.form, s.box, "1990-02-30");
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(TestEnv::messages(), QStringList{badDate()});
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        QVERIFY(box->hasFocus());
        QCOMPARE(boxText(s.form, s.box), QStringLiteral("1990-02-30"));
        UiHooks::reset();
        s.save();
        QCOMPARE(TestEnv::messages(), QStringList{badDate()});
        QVERIFY(!DM->scalar(s.stored).isValid());
        QCOMPARE(boxText(s.form, s.box), QStringLiteral("1990-02-30"));
    }

    // A birth date is given and past; work does not start before it.
    void recordDates_data()
    {
        QTest::addColumn<QDate>("birth");   // invalid: left empty
        QTest::addColumn<QString>("idNumber");
        QTest::addColumn<QDate>("job");
        QTest::addColumn<QDate>("employ");
        QTest::addColumn<QString>("message");  // empty: saved
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QDate>("stored");
        const QDate today = QDate::currentDate();
        const QDate d1990(1990, 7, 21), d2010(2010, 3, 1);
        QTest::newRow("untouched") << QDate() << "" << d2010 << d2010 << msg("提醒", "请填写出生日期！") << "BirthDate" << QDate();
        QTest::newRow("from the identity number") << QDate() << "11010519491231002X" << d2010 << d2010 << "" << ""
                                                  << QDate(1949, 12, 31);
        QTest::newRow("typed wins over the identity number")
            << d1990 << "11010519491231002X" << d2010 << d2010 << "" << "" << d1990;
        QTest::newRow("invalid identity number") << QDate() << "110105194912310021" << d2010 << d2010
                                                 << msg("提醒", "请填写出生日期！") << "BirthDate" << QDate();
        QTest::newRow("in 2100") << QDate(2100, 1, 1) << "" << d2010 << d2010 << msg("提示", "出生日期必须早于今天！")
                                 << "BirthDate" << QDate();
        QTest::newRow("today") << today << "" << today << today << msg("提示", "出生日期必须早于今天！") << "BirthDate"
                               << QDate();
        QTest::newRow("work before birth") << d1990 << "" << QDate(1985, 1, 1) << d2010
                                           << msg("提示", "参加工作时间不能早于出生日期！") << "CJGZDate" << QDate();
        QTest::newRow("unit before birth") << d1990 << "" << d2010 << QDate(1990, 7, 20)
                                           << msg("提示", "入本单位时间不能早于出生日期！") << "InDanWeiDate" << QDate();
        QTest::newRow("work on the birth day") << d1990 << "" << d1990 << d2010 << "" << "" << d1990;
    }
    void recordDates()
    {
        QFETCH(QDate, birth);
        QFETCH(QString, idNumber);
        QFETCH(QDate, job);
        QFETCH(QDate, employ);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QDate, stored);
        TfrmBaseAdd frm;
        show(&frm);
        QCOMPARE(boxText(&frm, "BirthDate").trimmed(), QString());
        fillRecord(&frm, "T001", "张三");
        if (birth.isValid())
            setDate(&frm, "BirthDate", birth);
        type(&frm, "ShenFenEdt", idNumber);
        setDate(&frm, "CJGZDate", job);
        setDate(&frm, "InDanWeiDate", employ);
        click(&frm, "AddBtn");
        if (message.isEmpty()) {
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "保存成功！")});
            QCOMPARE(DM->scalar("select BirthDate from baseinfo").toDate(), stored);
            // The next employee's birth date is typed again.
            QCOMPARE(boxText(&frm, "BirthDate").trimmed(), QString());
        } else {
            QCOMPARE(TestEnv::messages(), QStringList{message});
            QCOMPARE(QApplication::focusWidget(), frm.findChild<QWidget *>(focus));
            QCOMPARE(count("select count(*) from baseinfo"), 0);
        }
    }

    // Leaving the identity number fills an empty birth date; a typed one stays.
    void birthDateFromIdNumber()
    {
        TfrmBaseAdd frm;
        show(&frm);
        type(&frm, "ShenFenEdt", "11010519491231002X");
        QTest::keyClick(frm.findChild<QLineEdit *>("ShenFenEdt"), Qt::Key_Tab);
        QCOMPARE(boxText(&frm, "BirthDate"), QStringLiteral("1949-12-31"));
        setDate(&frm, "BirthDate", QDate(1950, 1, 2));
        type(&frm, "ShenFenEdt", "11010519491231002X");
        QTest::keyClick(frm.findChild<QLineEdit *>("ShenFenEdt"), Qt::Key_Tab);
        QCOMPARE(boxText(&frm, "BirthDate"), QStringLiteral("1950-01-02"));
    }

    // On the editing screen a stored birth date cannot be emptied nor set
    // after work began; a record stored without one is still saved.
    void editedRecordDates_data()
    {
        QTest::addColumn<QString>("storedBirth");
        QTest::addColumn<QDate>("birth");  // invalid: emptied
        QTest::addColumn<QString>("message");
        QTest::newRow("emptied") << "1990-07-21" << QDate() << msg("提醒", "请填写出生日期！");
        QTest::newRow("after work began") << "1990-07-21" << QDate(2012, 1, 1) << msg("提示", "参加工作时间不能早于出生日期！");
        QTest::newRow("none stored") << "" << QDate() << msg("提示", "保存成功！");
    }
    void editedRecordDates()
    {
        QFETCH(QString, storedBirth);
        QFETCH(QDate, birth);
        QFETCH(QString, message);
        DM->exec("insert into baseinfo (BID, Name, sflz, BirthDate, JobDate) values ('0001', '王五', 0, ?, '2010-03-01')",
                 {storedBirth.isEmpty() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(storedBirth)});
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(0);
        TfrmBaseedit ed;
        setDate(&ed, "BirthDate", birth);
        ed.findChild<QLineEdit *>("PhoneEdt")->setText("123");
        const bool saved = ed.SaveBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{message});
        QCOMPARE(saved, message.contains("保存成功"));
        QCOMPARE(count("select count(*) from baseinfo where Phone1='123'"), saved ? 1 : 0);
    }

    // Moving to another record takes a typed date first: a text that is no
    // date keeps the screen on its record; a date typed is a change to save.
    void typedDateBeforeMovingOn()
    {
        for (const char *bid : {"1", "2"})
            DM->exec("insert into baseinfo (BID, Name, sflz, BirthDate) values (?, ?, 0, '1980-01-01')", {bid, bid});
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(0);
        TfrmBaseedit ed;
        show(&ed);
        typeDate(&ed, "BirthDate", "1980-02-30");
        click(&ed, "ToolButton5");
        QCOMPARE(TestEnv::messages(), QStringList{badDate()});
        QCOMPARE(text(&ed, "IDEdt"), QStringLiteral("1"));
        QCOMPARE(boxText(&ed, "BirthDate"), QStringLiteral("1980-02-30"));
        UiHooks::reset();
        typeDate(&ed, "BirthDate", "1980-02-03");
        UiHooks::answerNext(QMessageBox::Yes);
        click(&ed, "ToolButton5");
        QCOMPARE(TestEnv::messages(), (QStringList{msg("提示", "当前记录已经修改，是否保存修改？"), msg("提示", "保存成功！")}));
        QCOMPARE(text(&ed, "IDEdt"), QStringLiteral("2"));
        QCOMPARE(DM->scalar("select BirthDate from baseinfo where BID='1'").toDate(), QDate(1980, 2, 3));
    }
};

QTEST_MAIN(TestDates)
#include "tst_dates.moc"
