/*
 * Checks the program's Chinese-language setup of Qt widgets: translated standard dialogs, the file
 * dialog's listing and filter names, size text, line breaking in message boxes, opening files
 * through xdg-open, and the page setup form. initTestCase replaces PATH with a temporary folder,
 * so the only xdg-open the Dialogs functions can find is the script that fakeOpener writes there;
 * cleanupTestCase puts PATH back. UiHooks switches messages and opens into a recorded mode for one
 * test, and cleanup turns it off and clears its records so that later tests see real dialogs.
 * Blocking dialogs are inspected and closed inside callbacks handed to TestEnv::whenModal before
 * the call that opens them.
 */
#include "ground/msgbox.h"
#include "app/standardui.h"
#include "output/pagesetup.h"
#include "testenv.h"
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTreeView>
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
    // PATH as it was at start, restored in cleanupTestCase.
    QByteArray m_path;

    // A stand-in for xdg-open that ends with the given status.
    void fakeOpener(int status)
    {
        QFile f(m_bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script writes its first argument to "opened" beside itself, so a test can check
        // which path was passed, then exits with the given status.
        f.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1/opened\"\nexit %2\n").arg(m_bin.path()).arg(status).toUtf8());
        f.close();
        // Without the owner's execute bit the script could not be run through PATH.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    void initTestCase()
    {
        // Every later check relies on the translations this installs, so a failure here stops the
        // whole case.
        QVERIFY(installStandardUi(*qApp));
        m_path = qgetenv("PATH");
        // PATH is replaced, not extended, so no system opener can be found; missingOpenerFails
        // depends on this.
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
        // QCoreApplication::translate returns the source text unchanged when it has no
        // translation, so a changed text proves that a translation is loaded for that context.
        for (auto [context, source] : {std::pair{"QFileDialog", "Look in:"}, {"QFileDialog", "File &name:"},
                                       {"QPrintDialog", "Print"}, {"QPageSetupWidget", "Orientation"},
                                       {"QColorDialog", "&Basic colors"}, {"QFileDialog", "Files of type:"}}) {
            const QString t = QCoreApplication::translate(context, source);
            QVERIFY2(t != QLatin1String(source), source);
        }
    }

    // The file dialog's list and filters: no "Folder", "KiB", "13 Dec" or "Excel files".
    void fileDialogIsChinese()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("资料")));
        QFile f(dir.filePath(QStringLiteral("名单.xlsx")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 2560 bytes is 2560 / 1024 = 2.5, which the listing must show as "2.5 KB".
        f.write(QByteArray(2560, 'x'));
        f.close();
        // setFileTime only works on an open file, hence the reopening.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(9, 5)), QFileDevice::FileModificationTime));
        f.close();
        QStringList rows, filters;
        TestEnv::whenModal([&](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            QVERIFY(dlg);
            auto *view = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(view);
            QAbstractItemModel *m = view->model();
            // The file dialog's model fills its folder in the background, so the row count is
            // polled until both entries are present.
            QTRY_COMPARE(m->rowCount(view->rootIndex()), 2);
            for (int r = 0; r < 2; ++r) {
                QStringList cells;
                // Four columns are read: name, size, type and modification time.
                for (int c = 0; c < 4; ++c)
                    cells << m->index(r, c, view->rootIndex()).data().toString();
                rows << cells.join(u'|');
            }
            // HC_SHOTS names a folder for a screenshot; the checks do not depend on it.
            if (qEnvironmentVariableIsSet("HC_SHOTS")) {  // a picture to look at
                dlg->setViewMode(QFileDialog::Detail);
                QTest::qWait(300);
                dlg->grab().save(qEnvironmentVariable("HC_SHOTS") + QStringLiteral("/file_dialog.png"));
            }
            auto *types = dlg->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; types && i < types->count(); ++i)
                filters << types->itemText(i);
            // Rejecting the dialog lets saveFile return so that the checks below can run.
            dlg->reject();
        });
        Dialogs::saveFile(nullptr, QStringLiteral("导出Excel文件"), dir.filePath(QStringLiteral("x.xlsx")),
                          QStringLiteral("Excel files (*.xlsx)"));
        // Row order in the model is not fixed; after sorting, 名 (U+540D) comes before 资 (U+8D44),
        // so the file is row 0 and the folder row 1.
        rows.sort();
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows[0].startsWith(QStringLiteral("名单.xlsx|2.5 KB|")), qPrintable(rows[0]));
        QVERIFY2(rows[0].endsWith(QStringLiteral("|2026-12-13 09:05")), qPrintable(rows[0]));
        // A folder has an empty size column, and its type must read 文件夹.
        QVERIFY2(rows[1].startsWith(QStringLiteral("资料||文件夹|")), qPrintable(rows[1]));
        QCOMPARE(filters, QStringList{QStringLiteral("Excel 文件 (*.xlsx)")});
    }

    // The program's filters and Qt's kind names in Chinese.
    void filterNames_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("shown");
        QTest::newRow("export") << "Excel files (*.xlsx)" << "Excel 文件 (*.xlsx)";
        QTest::newRow("picture, all") << "All (*.jpg *.jpeg *.bmp)" << "所有图片 (*.jpg *.jpeg *.bmp)";
        QTest::newRow("jpeg") << "JPEG Image File (*.jpg)" << "JPEG 图片文件 (*.jpg)";
        QTest::newRow("bitmap") << "Bitmaps (*.bmp)" << "位图文件 (*.bmp)";
        QTest::newRow("qt's own") << "All Files (*)" << "所有文件 (*)";
        // A bare kind name gets 文件 after it, and text that is already Chinese passes through
        // untouched.
        QTest::newRow("kind without a name") << "rmp File" << "rmp 文件";
        QTest::newRow("already Chinese") << "备份数据库文件(*.bak)" << "备份数据库文件(*.bak)";
    }
    void filterNames()
    {
        QFETCH(QString, filter);
        QFETCH(QString, shown);
        QCOMPARE(StandardUi::chineseFilter(filter), shown);
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bytes") << qint64(512) << "512 字节";
        // The rows fix the format: under 1024 bytes counts bytes, 2560 gives one decimal place in
        // KB, megabytes show no decimal place and gigabytes show one.
        QTest::newRow("kilobytes") << qint64(2560) << "2.5 KB";
        QTest::newRow("megabytes") << qint64(15 * 1024 * 1024) << "15 MB";
        QTest::newRow("gigabytes") << qint64(3) * 1024 * 1024 * 1024 << "3.0 GB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(StandardUi::sizeText(bytes), shown);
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
            // The program may insert U+2060 word joiners into the label; once they are stripped
            // the text must equal the original, so nothing else was changed.
            QCOMPARE(shown.remove(QChar(0x2060)), text);
            // The label's own text, joiners included, is laid out in its font with word wrap at
            // each width, to see where a real label would break.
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
                // A line that ends after the start of "yyyy" and no later than the start of "dd”"
                // would split the term; a line ending exactly at "yyyy" moves it whole to the next
                // line and is allowed.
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
        // -1 marks a callback that has not run yet; QTRY_VERIFY waits because the result arrives
        // once the opener process has ended.
        int result = -1;
        Dialogs::openWithDesktop(file, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result != -1);
        QCOMPARE(bool(result), opened);
        QFile record(m_bin.filePath(QStringLiteral("opened")));
        QVERIFY(record.open(QIODevice::ReadOnly));
        // Whether it succeeds or fails, the script received the full path as its only argument.
        QCOMPARE(QString::fromUtf8(record.readAll()).trimmed(), file);
    }

    void missingOpenerFails()
    {
        // With the script deleted and PATH holding only m_bin, there is no opener to run.
        QFile::remove(m_bin.filePath(QStringLiteral("xdg-open")));
        bool result = true;
        Dialogs::openWithDesktop(QStringLiteral("/etc/hostname"), [&](bool ok) { result = ok; });
        // The check comes straight after the call, so the callback must report the failure before
        // openWithDesktop returns.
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
        // Every 20 ms the timer looks for a modal message box, records its title and text, and
        // accepts it so that openExternally's blocking message returns.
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
        // In the recorded mode the open fails without a process running, and the path and the
        // error message are captured instead.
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
        // qInstallMessageHandler takes a plain function, so the lambda cannot capture anything; it
        // reaches the local list through this static pointer.
        static QList<QString> *sink = nullptr;
        sink = &warnings;
        const auto old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { sink->append(m); });
        // These margins, in millimetres, must come back unchanged after orientation and paper have
        // been edited.
        QPageLayout l(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 10), QPageLayout::Millimeter);
        TestEnv::whenModal([](QWidget *w) {
            auto *f = qobject_cast<TPageSetupForm *>(w);
            QVERIFY(f);
            f->LandscapeRb->setChecked(true);
            // Paper sizes are found by the QPageSize id stored as item data.
            f->PaperCmb->setCurrentIndex(f->PaperCmb->findData(int(QPageSize::A3)));
            f->accept();
        });
        const bool ok = PageSetup::edit(nullptr, &l);
        // The previous handler is restored before any check that might end the test.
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
