#include "app/singleinstance.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// One running copy per program folder.
class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartRaisesTheFirst_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal window") << false;
        QTest::newRow("maximised window") << true;
    }

    void secondStartRaisesTheFirst()
    {
        QFETCH(bool, maximized);
        QTemporaryDir dir, other;
        SingleInstance first(dir.path());
        QVERIFY(!first.anotherRunning());
        QVERIFY(first.listen());
        QWidget w;
        if (maximized)
            w.showMaximized();
        w.showMinimized();
        first.setWindow(&w);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        SingleInstance second(dir.path());
        QVERIFY(second.anotherRunning());
        QTRY_COMPARE(raised.count(), 1);
        QVERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());
        QCOMPARE(w.isMaximized(), maximized);
        // Another program folder is another program.
        QVERIFY(!SingleInstance(other.path()).anotherRunning());
    }

    void hiddenWindowStaysHidden()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.listen());
        QWidget w;  // hidden, as while the leave lock is shown
        first.setWindow(&w);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance(dir.path()).anotherRunning());
        QTRY_COMPARE(raised.count(), 1);
        QVERIFY(!w.isVisible());
    }

    void leftoverNameIsTakenOver()
    {
        QTemporaryDir dir;
        {
            SingleInstance gone(dir.path());
            QVERIFY(gone.listen());
        }
        SingleInstance next(dir.path());
        QVERIFY(!next.anotherRunning());
        QVERIFY(next.listen());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
