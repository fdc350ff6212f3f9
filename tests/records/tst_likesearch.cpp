/*
 * Seeds six names into the person, address book, fee, transfer and postal tables, then runs each
 * screen's fuzzy search on the same typed text and checks which seeded names come back. One name
 * has a quote, one a backslash, one a percent sign and one an underscore; one is plain, and one
 * has neither but would be matched if a % or _ still acted as a wildcard. pattern checks
 * LikePattern::contains directly. searches sends every data row through seven screens. Each screen
 * helper builds its windows fresh, so all of them depend only on the rows initTestCase inserted.
 */
#include "changes/diaodong.h"
#include "data/hcdata.h"
#include "data/likepattern.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "mainwindow/mainwindow.h"
#include "records/basesearch.h"
#include "records/systemsearch.h"
#include "subrecords/dangfei.h"
#include "testenv.h"
#include "tools/txl.h"
#include "tools/youbian.h"
#include "uitest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>

using namespace UiTest;

// Fuzzy searches find the rows whose text contains what was typed: a
// backslash, % and _ are plain characters on every screen.
class TestLikeSearch : public QObject {
    Q_OBJECT

    static const QStringList &names()
    {
        // "百分比号" is the decoy. "分%号" would match it if % were a wildcard, since 百分比号 holds 分, then
        // 比, then 号. "分_比" would match "百分%比" if _ stood for any one character, because % sits
        // between 分 and 比 there.
        static const QStringList n = {"O'Brien", "反\\斜", "百分%比", "下_划", "张三", "百分比号"};
        return n;
    }
    // The seeded names among those shown, sorted.
    static QStringList seeded(const QStringList &shownNames)
    {
        // Keeping only seeded names and sorting them makes each comparison independent of grid
        // order and of any other rows a screen may list.
        QStringList out;
        for (const QString &n : shownNames)
            if (names().contains(n))
                out << n;
        out.sort();
        return out;
    }

    // Each screen's fuzzy search on a name, as the clerk runs it.
    static QStringList mainList(const QString &typed)
    {
        // Each helper builds the main window and fills its list first, because the search dialog
        // writes its result into that window's grid, which is read afterwards.
        TfrmMain main;
        main.ShowAll();
        Tfrmbasesearch s;
        s.findChild<QComboBox *>("TiaoJianCmb")->setCurrentIndex(1);  // 姓名
        s.findChild<QLineEdit *>("SearchStrEdt")->setText(typed);
        // Opt1 is the containing match. The exact match is Opt2, as the quick-search test in the
        // records suite shows.
        s.findChild<QRadioButton *>("Opt1")->setChecked(true);
        click(&s, "SearchBtn");
        return shown(main.grid(), "Name");
    }
    static QStringList advanced(const QString &typed)
    {
        TfrmMain main;
        main.ShowAll();
        Tfrmbasesearch_gaoji s;
        s.findChild<QCheckBox *>("Chk2")->setChecked(true);  // 姓名
        s.findChild<QLineEdit *>("NameEdt")->setText(typed);
        click(&s, "SearchBtn");
        return shown(main.grid(), "Name");
    }
    static QStringList picker(const QString &typed)
    {
        // The picker needs a receiver to be built, but only its grid is read here, so the picked
        // row is thrown away.
        struct Rec : PersonReceiver {
            void receivePerson(const QVariantMap &) override {}
        } rec;
        Tfrmsystemsearch p(&rec);
        Tfrmsystemsearch_info info(&p);
        info.findChild<QComboBox *>("TiaoJianCmb")->setCurrentIndex(1);  // 姓名
        info.findChild<QLineEdit *>("SearchStrEdt")->setText(typed);
        click(&info, "SearchBtn");
        return shown(p.grid(), "Name");
    }
    // List is the screen that owns the grid and Search is its search dialog, built on it. The
    // column to read differs by screen; the address book uses lowercase "name".
    template <typename List, typename Search> static QStringList subSearch(const QString &typed, const char *field)
    {
        List f;
        f.show();
        Search s(&f);
        s.TiaoJianCmb->setCurrentText(QStringLiteral("姓名"));
        s.Opt1->setChecked(true);
        s.SearchStrEdt->setText(typed);
        s.SearchBtn->click();
        return shown(f.grid(), field);
    }
    static QStringList postal(const QString &typed)
    {
        // The postal screen searches the city column, which initTestCase fills with the same six
        // names.
        TfrmYouBian f;
        f.show();
        f.CmbTiaoJian->setCurrentIndex(1);  // 城市
        f.TxtSearch->setText(typed);
        f.SearchBtnClick();
        return shown(f.grid(), "city");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        int i = 0;
        for (const QString &n : names()) {
            // Numbers run "001" to "006". The same counter gives each postal row its own telephone
            // code ("091"…) and postcode ("990001"…).
            const QString bid = QStringLiteral("00%1").arg(++i);
            DM->exec("insert into baseinfo (BID, Name, sflz) values (?,?,0)", {bid, n});
            DM->exec("insert into address (name) values (?)", {n});
            // The fee and transfer rows link to the person's number, so those screens list each
            // seeded person as well.
            DM->exec("insert into dfgl (BID, JF_StartDate, JF_EndDate, JF_Money) values (?,'2025-01-01','2025-03-31',10)", {bid});
            DM->exec("insert into personchang (BID, ChangDate, NewDeaPart) values (?,'2025-01-01','甲')", {bid});
            DM->exec("insert into ybqh (province, city, tel_id, post_id) values ('测试省',?,?,?)",
                     {n, QStringLiteral("09%1").arg(i), QStringLiteral("99000%1").arg(i)});
        }
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void pattern_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain") << "张三" << "%张三%";
        // A lone backslash is doubled inside the pattern: the C++ literal "%\\\\%" is the pattern
        // %\\%.
        QTest::newRow("backslash") << "\\" << "%\\\\%";
        QTest::newRow("wildcards escaped") << "1%_2" << "%1\\%\\_2%";
        QTest::newRow("all three") << "a%b_c\\" << "%a\\%b\\_c\\\\%";
    }
    void pattern()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        QCOMPARE(LikePattern::contains(typed), pattern);
    }

    void searches_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // No seeded name holds a backslash followed by a quote, so every screen must return
        // nothing. A quote that an escape swallowed, or that broke the statement, would show up
        // here.
        QTest::newRow("backslash quote") << "\\'" << QStringList{};
        QTest::newRow("backslash") << "\\" << QStringList{"反\\斜"};
        QTest::newRow("backslash inside") << "反\\斜" << QStringList{"反\\斜"};
        QTest::newRow("trailing backslash") << "反\\" << QStringList{"反\\斜"};
        QTest::newRow("quote") << "'" << QStringList{"O'Brien"};
        QTest::newRow("percent alone") << "%" << QStringList{"百分%比"};
        QTest::newRow("percent inside") << "分%比" << QStringList{"百分%比"};
        QTest::newRow("percent matches no other text") << "分%号" << QStringList{};
        QTest::newRow("underscore alone") << "_" << QStringList{"下_划"};
        QTest::newRow("underscore matches no other character") << "分_比" << QStringList{};
        QTest::newRow("plain") << "张三" << QStringList{"张三"};
    }
    void searches()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        found.sort();
        QCOMPARE(seeded(mainList(typed)), found);
        QCOMPARE(seeded(advanced(typed)), found);
        QCOMPARE(seeded(picker(typed)), found);
        QCOMPARE(seeded(subSearch<TfrmTXL, Tfrmtxl_search>(typed, "name")), found);
        QCOMPARE(seeded(subSearch<Tfrmdangfeimanage, Tfrmdangfeimanage_search>(typed, "Name")), found);
        QCOMPARE(seeded(subSearch<Tfrmdiaodongsearch, Tfrmdiaodong_search>(typed, "Name")), found);
        QCOMPARE(seeded(postal(typed)), found);
        // None of the seven searches may raise a message box. On failure, the messages collected
        // are printed.
        QVERIFY2(UiHooks::shown().isEmpty(), qPrintable(TestEnv::messages().join('\n')));
    }
};

QTEST_MAIN(TestLikeSearch)
#include "tst_likesearch.moc"
