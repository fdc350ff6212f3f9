#include "ground/msgbox.h"
#include "app/standardui.h"
#include "output/pagesetup.h"
#include "testenv.h"
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

// Standard dialogs in Chinese, message lines, opening files with the
// desktop's opener, page setup without printers.
class TestStandardUi : public QObject {
    Q_OBJECT

    QTemporaryDir m_bin;
    QByteArray m_path;

    // A stand-in for xdg-open that ends with the given status.
    void fakeOpener(int status)
    {
        QFile f(m_bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1/opened\"\nexit %2\n").arg(m_bin.path()).arg(status).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(installStandardUi(*qApp));
        m_path = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toLocal8Bit());
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }
    void cleanup()
    {
        UiHooks::enable(false);
        UiHooks::reset();
    }

    // Qt's own dialogs speak Chinese.
    void standardDialogsAreChinese()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("文本"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        QVERIFY(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
        QVERIFY(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
        for (auto [context, source] : {std::pair{"QFileDialog", "Look in:"}, {"QFileDialog", "File &name:"},
                                       {"QPrintDialog", "Print"}, {"QPageSetupWidget", "Orientation"}}) {
            const QString t = QCoreApplication::translate(context, source);
            QVERIFY2(t != QLatin1String(source), source);
        }
    }

    // A message breaks its lines around “yyyy-mm-dd”, never inside it.
    void messageKeepsShortTermsWhole()
    {
        const QString text = QStringLiteral("要导入的EXCEL数据中，第12行的入本单位时间格式不是日期型，日期格式为“yyyy-mm-dd”！");
        for (int width : {240, 300, 360, 420, 480}) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"), text, QMessageBox::Ok);
            box.show();
            auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            QString shown = label->text();
            QCOMPARE(shown.remove(QChar(0x2060)), text);
            QTextLayout layout(label->text(), label->font());
            QTextOption o;
            o.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(o);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                const int end = line.textStart() + line.textLength();
                const int from = int(label->text().indexOf(QLatin1String("yyyy")));
                const int to = int(label->text().indexOf(QLatin1String("dd”")));
                QVERIFY2(!(end > from && end <= to), qPrintable(QStringLiteral("broken at width %1").arg(width)));
            }
            layout.endLayout();
        }
    }

    // The desktop's opener: its failure is told at once, naming the file.
    void openerReportsFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a program takes the file") << 0 << true;
        QTest::newRow("no program for this kind of file") << 3 << false;
    }
    void openerReportsFailure()
    {
        QFETCH(int, status);
        QFETCH(bool, opened);
        fakeOpener(status);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("合同.xlsx"));
        QFile(file).open(QIODevice::WriteOnly);
        int result = -1;
        Dialogs::openWithDesktop(file, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result != -1);
        QCOMPARE(bool(result), opened);
        QFile record(m_bin.filePath(QStringLiteral("opened")));
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(record.readAll()).trimmed(), file);
    }

    void missingOpenerFails()
    {
        QFile::remove(m_bin.filePath(QStringLiteral("xdg-open")));
        bool result = true;
        Dialogs::openWithDesktop(QStringLiteral("/etc/hostname"), [&](bool ok) { result = ok; });
        QVERIFY(!result);
    }

    // "现在要打开查看吗？" and the sample workbook: a failure is shown with the file's name.
    void failedOpenNamesTheFile()
    {
        fakeOpener(3);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("合同.xlsx"));
        QFile(file).open(QIODevice::WriteOnly);
        QString seen;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen = box->windowTitle() + QLatin1Char('|') + box->text().remove(QChar(0x2060));
                box->accept();
            }
        });
        closer.start(20);
        Dialogs::openExternally(file);
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen, QStringLiteral("错误|无法打开“%1”：系统中没有可以打开它的程序。").arg(file));
        // Scripted in tests of the screens.
        UiHooks::enable(true);
        UiHooks::failOpens(true);
        QVERIFY(!Dialogs::openExternally(file));
        QCOMPARE(UiHooks::opened(), QStringList{file});
        QCOMPARE(UiHooks::shown().size(), 1);
        QCOMPARE(UiHooks::shown()[0].icon, Msg::Icon::Error);
        QVERIFY(UiHooks::shown()[0].text.contains(file));
    }

    // Page setup on a machine without printers: the program's own dialog, no warning.
    void pageSetupWithoutPrinters()
    {
        QList<QString> warnings;
        static QList<QString> *sink = nullptr;
        sink = &warnings;
        const auto old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { sink->append(m); });
        QPageLayout l(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 10), QPageLayout::Millimeter);
        TestEnv::whenModal([](QWidget *w) {
            auto *f = qobject_cast<TPageSetupForm *>(w);
            QVERIFY(f);
            f->LandscapeRb->setChecked(true);
            f->PaperCmb->setCurrentIndex(f->PaperCmb->findData(int(QPageSize::A3)));
            f->accept();
        });
        const bool ok = PageSetup::edit(nullptr, &l);
        qInstallMessageHandler(old);
        QVERIFY(ok);
        QCOMPARE(l.orientation(), QPageLayout::Landscape);
        QCOMPARE(l.pageSize().id(), QPageSize::A3);
        QCOMPARE(l.margins(QPageLayout::Millimeter), QMarginsF(15, 12, 15, 10));
        for (const QString &w : warnings)
            QVERIFY2(!w.contains(QLatin1String("QPageSetupDialog")), qPrintable(w));
    }
};

QTEST_MAIN(TestStandardUi)
#include "tst_standardui.moc"
