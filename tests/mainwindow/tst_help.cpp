/*
 * Checks the HTML manual shipped in the distribution's help folder, which initTestCase loads once
 * into m_manual. Each section carries an anchor, a title, a heading level, its plain text and the
 * images it shows. The tests check every picture, the topics that must be present and the order of
 * search results. They also check THelpWindow, whose contents tree and search box work on the same
 * parsed sections.
 */
#include "mainwindow/help.h"
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

// The manual shipped with the program: a picture for every screen it
// describes, the topics a clerk needs, the search and the contents.
class TestHelp : public QObject {
    Q_OBJECT
    const QString m_file = QStringLiteral(HC_DIST_DIR "/help/index.html");
    HelpManual m_manual;

    // Scans the sections in order and returns the first one with the anchor, or -1 when none has
    // it.
    int indexOf(const QString &anchor) const
    {
        for (int i = 0; i < m_manual.sections().size(); ++i)
            if (m_manual.sections()[i].anchor == anchor)
                return i;
        return -1;
    }

private slots:
    void initTestCase() { QVERIFY(m_manual.load(m_file)); }

    // A screen section ("scr-<name>") shows images/<name>.png, taken by
    // hcshots; every picture the manual names is there and readable.
    void everyScreenHasItsPicture()
    {
        int screens = 0;
        for (const HelpManual::Section &s : m_manual.sections()) {
            if (s.anchor.startsWith(QLatin1String("scr-"))) {
                ++screens;
                // mid(4) drops the "scr-" prefix, so scr-backup must show images/backup.png.
                const QString own = QStringLiteral("images/%1.png").arg(s.anchor.mid(4));
                QVERIFY2(s.images.contains(own), qPrintable(s.title));
            }
            for (const QString &src : s.images) {
                // Image paths are relative to the folder that holds index.html.
                const QImage img(QDir(QFileInfo(m_file).path()).filePath(src));
                // A missing or unreadable file gives a null image; pictures smaller than 200 by
                // 100 pixels also fail.
                QVERIFY2(!img.isNull() && img.width() >= 200 && img.height() >= 100, qPrintable(src));
            }
        }
        // At least 30 screen sections must exist.
        QVERIFY(screens >= 30);
    }

    // The topics a newcomer looks for, each a section of its own.
    void topicsAreThere_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("words");
        QTest::newRow("first start") << "scr-netset" << "本机就是服务器电脑 保存后程序会结束";
        QTest::newRow("network") << "network" << "3310 防火墙";
        QTest::newRow("first login") << "scr-login" << "管理员 初始口令";
        QTest::newRow("import columns") << "scr-import" << "第一行是列标题 户口是否挂靠 本单位工龄";
        QTest::newRow("backup") << "scr-backup" << "DIzi";
        QTest::newRow("restore") << "scr-restore" << "全部或没有";
        QTest::newRow("reminders") << "startreminders" << "劳动合同到期提醒 证件复审到期提醒 销假到期提醒";
        QTest::newRow("rights") << "scr-quanxian" << "对不起，您没有这个权限！";
        QTest::newRow("list printing") << "scr-preview" << "打印列表 页码";
    }
    void topicsAreThere()
    {
        QFETCH(QString, anchor);
        QFETCH(QString, words);
        const int i = indexOf(anchor);
        QVERIFY2(i >= 0, qPrintable(anchor));
        // Each space-separated word must occur in that section's own text, not merely somewhere in
        // the manual.
        for (const QString &w : words.split(QLatin1Char(' ')))
            QVERIFY2(m_manual.sections()[i].text.contains(w), qPrintable(w));
    }

    void searchFindsSection_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("first");  // anchor of the first section found; empty: none
        QTest::newRow("title first") << "数据备份" << "scr-backup";
        QTest::newRow("text only") << "崇文区" << "scr-shengfenid";
        // A section matches only when every word of the query is found in it.
        QTest::newRow("every word") << "防火墙 工作站" << "network";
        // The lower-case query still ranks scr-preview first.
        QTest::newRow("case") << "pdf" << "scr-preview";
        QTest::newRow("nothing") << "不存在的词语" << "";
        // A blank query finds nothing rather than every section.
        QTest::newRow("blank") << "  " << "";
    }
    void searchFindsSection()
    {
        QFETCH(QString, query);
        QFETCH(QString, first);
        const QList<int> found = m_manual.search(query);
        if (first.isEmpty()) {
            QVERIFY(found.isEmpty());
            return;
        }
        QVERIFY(!found.isEmpty());
        QCOMPARE(m_manual.sections()[found.first()].anchor, first);
    }

    // The window: contents by chapter, the search box narrows them to the
    // sections found and opens the first; clearing it brings them back.
    void windowSearchAndContents()
    {
        THelpWindow w(m_file);
        int chapters = 0;
        // Sections of level 2 are chapters, and the unfiltered tree shows one top-level item per
        // chapter.
        for (const auto &s : w.manual().sections())
            chapters += s.level == 2;
        QCOMPARE(w.TocTree->topLevelItemCount(), chapters);
        w.SearchEdt->setText(QStringLiteral("数据恢复"));
        // The window is shown and saved as help.png only when HC_SHOTS names a folder; otherwise
        // the test runs unshown.
        if (const QByteArray dir = qgetenv("HC_SHOTS"); !dir.isEmpty()) {
            w.show();
            QTest::qWait(300);
            w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/help.png"));
        }
        QVERIFY(w.TocTree->topLevelItemCount() >= 1);
        // The search narrows the tree. Its first item is the restore section's title, and that
        // item is made current so it opens in the browser, where the matches are marked as extra
        // selections.
        QCOMPARE(w.TocTree->topLevelItem(0)->text(0), w.manual().sections()[indexOf("scr-restore")].title);
        QCOMPARE(w.TocTree->currentItem(), w.TocTree->topLevelItem(0));
        QVERIFY(!w.Browser->extraSelections().isEmpty());
        w.SearchEdt->clear();
        QCOMPARE(w.TocTree->topLevelItemCount(), chapters);
        w.SearchEdt->setText(QStringLiteral("不存在的词语"));
        // When nothing is found, the tree holds a single item saying so.
        QCOMPARE(w.TocTree->topLevelItemCount(), 1);
        QVERIFY(w.TocTree->topLevelItem(0)->text(0).contains(QStringLiteral("没有找到")));
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
