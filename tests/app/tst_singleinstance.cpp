#include "app/singleinstance.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <atomic>
#include <memory>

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

    // Two copies started at the same moment: the folder's lock decides
    // before either listens; a folder not made yet is made for it.
    void claimTakenWhileHeld()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("not yet made");
        QCOMPARE(SingleInstance::claim(folder), SingleInstance::Claim::Mine);
        QCOMPARE(SingleInstance::claim(folder), SingleInstance::Claim::Taken);
        QCOMPARE(SingleInstance::claim(dir.filePath("another folder")), SingleInstance::Claim::Mine);
        // The first, listening a moment later, is still asked to come forward.
        SingleInstance first(folder);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QTimer::singleShot(300, &first, [&first] { QVERIFY(first.listen()); });
        std::atomic<bool> asked{false};
        std::unique_ptr<QThread> asker(QThread::create([&] { asked = SingleInstance(folder).askFirstToRaise(5000); }));
        asker->start();
        QTRY_COMPARE(raised.count(), 1);
        asker->wait();
        QVERIFY(asked);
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
