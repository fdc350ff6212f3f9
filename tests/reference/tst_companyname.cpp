#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/schema.h"
#include "mainwindow/depttree.h"
#include "output/reportrender.h"
#include "output/reportservice.h"
#include "reference/companyname.h"
#include "reference/dwmc.h"
#include "reference/settings.h"
#include "testenv.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

// The company name: none delivered, the made-up name of older local files
// taken for unset, asked of the super user at the first login, changed by the
// super user alone on the company screen.
class TestCompanyName : public QObject {
    Q_OBJECT

    static const QString kShipped;

    // The workstation row's Title (null for a null QString) and the file's version.
    static void setLocal(const QString &title, int version)
    {
        TempDb t;
        t.run(QStringLiteral("update baseset set Title=?"), {title.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(title)});
        t.run(QStringLiteral("pragma user_version=%1").arg(version));
    }
    static QString storedTitle()
    {
        TempDb t;
        QSqlQuery q = t.run(QStringLiteral("select Title from baseset"));
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }
    static QString rootText()
    {
        QTreeWidget tree;
        return DeptTree::build(&tree) ? tree.topLevelItem(0)->text(0) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        const QString report = QDir(TestEnv::programDir()).filePath("report");
        QVERIFY(QDir().mkpath(report));
        QVERIFY(QFile::copy(QStringLiteral(HC_DIST_DIR "/report/txl.rmf"), report + "/txl.rmf"));
    }
    void init() { QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError())); }
    void cleanupTestCase() { TestEnv::stop(); }

    void newLocalFileHasNoName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("persontemp.mdb");
        QString error;
        QVERIFY2(Schema::createLocalFile(path, &error), qPrintable(error));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fresh");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("select Title, (select user_version from pragma_user_version) from baseset"));
            QVERIFY(q.next());
            QVERIFY(q.value(0).isNull());
            QCOMPARE(q.value(1).toInt(), 1);
            QVERIFY(!q.next());
        }
        QSqlDatabase::removeDatabase("fresh");
    }

    // Older files (version 0) with exactly the made-up name lose it once;
    // a name chosen on a newer file stays, whatever it reads.
    void shippedNameIsUnset_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("name");
        QTest::newRow("older file, made-up name") << kShipped << 0 << "";
        QTest::newRow("older file, made-up name padded") << " " + kShipped + " " << 0 << "";
        QTest::newRow("older file, own name") << "长江机械厂" << 0 << "长江机械厂";
        QTest::newRow("older file, no name") << QString() << 0 << "";
        QTest::newRow("newer file, the same name chosen") << kShipped << 1 << kShipped;
    }
    void shippedNameIsUnset()
    {
        QFETCH(QString, title);
        QFETCH(int, version);
        QFETCH(QString, name);
        setLocal(title, version);
        Settings::forgetShippedCompanyName();
        QCOMPARE(Settings::companyName(), name);
        // Printouts carry the name or nothing; the tree shows a neutral root.
        QCOMPARE(Reports::cardTexts().value("Meo_Title").trimmed(), name);
        ReportData d;
        d.fields = QStringList{"Name"};
        d.rows << QVariantList{"联系人"};
        Reports::resetLast();
        QVERIFY(Reports::printList(nullptr, Reports::txl(), d));
        QCOMPARE(Reports::lastPrepared().firstNamed("Meo_Company")->text.trimmed(), name);
        if (name.isEmpty())
            QVERIFY(!Reports::lastPrepared().pageTexts(0).join(' ').contains(kShipped));
        QCOMPARE(rootText(), name.isEmpty() ? QStringLiteral("本单位") : name);
        // Once per file: the made-up name typed in afterwards stays.
        Settings::saveCompanyName(kShipped);
        Settings::forgetShippedCompanyName();
        QCOMPARE(Settings::companyName(), kShipped);
    }

    // The first login asks the super user alone, and only while the name is unset.
    void firstLoginAsks_data()
    {
        QTest::addColumn<QString>("oper");
        QTest::addColumn<QString>("before");  // "<no row>": the local table is empty
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("after");
        QTest::newRow("super user, unset") << "管理员" << QString() << true << "长江机械厂";
        QTest::newRow("super user, blank") << "管理员" << "  " << true << "长江机械厂";
        QTest::newRow("super user, no settings row") << "管理员" << "<no row>" << true << "长江机械厂";
        QTest::newRow("super user, set") << "管理员" << "黄河电器公司" << false << "黄河电器公司";
        QTest::newRow("clerk, unset") << "张三" << QString() << false << "";
    }
    void firstLoginAsks()
    {
        QFETCH(QString, oper);
        QFETCH(QString, before);
        QFETCH(bool, asked);
        QFETCH(QString, after);
        if (before == "<no row>") {
            TempDb().run("delete from baseset");
        } else {
            setLocal(before, 1);
        }
        CurrentOperator = oper;
        bool shown = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<TfrmCompanyName *>(QApplication::activeModalWidget());
            if (!d)
                return;
            shown = true;
            d->DwmcEdt->setText("   ");
            d->SureBtn->click();  // refused, the dialog stays
            d->DwmcEdt->setText(" 长江机械厂 ");
            d->SureBtn->click();
        });
        poll.start();
        QCOMPARE(CompanyName::askWhenUnset(nullptr), asked);
        poll.stop();
        QCOMPARE(shown, asked);
        QCOMPARE(TestEnv::messages(), asked ? QStringList{"提示|请填写单位名称！"} : QStringList());
        QCOMPARE(Settings::companyName(), after);
        if (asked)
            QCOMPARE(Settings::readLocal().back2, 30);  // a created row takes the defaults
    }

    // The company screen: the super user changes the name, the others only see it.
    void companyScreen_data()
    {
        QTest::addColumn<QString>("oper");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("stored");
        QTest::newRow("super user") << "管理员" << true << "长江机械厂";
        QTest::newRow("clerk") << "张三" << false << "黄河电器公司";
    }
    void companyScreen()
    {
        QFETCH(QString, oper);
        QFETCH(bool, editable);
        QFETCH(QString, stored);
        setLocal("黄河电器公司", 1);
        CurrentOperator = oper;
        Tfrmdwmc dlg;
        QCOMPARE(dlg.DwmcEdt->text(), QStringLiteral("黄河电器公司"));
        QCOMPARE(dlg.DwmcEdt->isEnabled(), editable);
        dlg.DwmcEdt->setText(" 长江机械厂 ");
        dlg.FrEdt->setText("王某");
        dlg.SureBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList{"提示|保存成功！"});
        QCOMPARE(storedTitle(), stored);
        QCOMPARE(dlg.nameChanged(), editable);
        QCOMPARE(DM->scalar("select fr from baseset").toString(), QStringLiteral("王某"));
    }
};

const QString TestCompanyName::kShipped = QStringLiteral("衡川科技有限公司");

QTEST_MAIN(TestCompanyName)
#include "tst_companyname.moc"
