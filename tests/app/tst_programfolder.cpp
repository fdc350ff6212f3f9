#include "app/programfolder.h"
#include "data/localservice.h"
#include "ground/paths.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Filling a program folder from what the program ships: at every staging and
// at every start of an installation.
class TestProgramFolder : public QObject {
    Q_OBJECT

    static bool write(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void keepsWhatUsersHaveAndRenewsTheProgramsOwn()
    {
        QTemporaryDir shipped, folder;
        const QString s = shipped.path(), f = folder.path();
        QVERIFY(write(s + "/report/ldht.rmf", "shipped template"));
        QVERIFY(write(s + "/help/index.html", "manual 1"));
        QVERIFY(write(s + "/regioncode.dat", "codes 1"));
        QVERIFY(write(s + "/mysql/my.ini", "[mysqld]\n"));
        // Installed files are read-only for the account that copies them.
        QVERIFY(QFile::setPermissions(s + "/mysql/my.ini", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QString error;
        QVERIFY2(ProgramFolder::prepare(f, s, &error), qPrintable(error));
        for (const char *sub : {"mysql", "report", "pic", "backup", "Excel"})
            QVERIFY(QFileInfo(f + "/" + sub).isDir());
        QVERIFY(QFileInfo(f + "/persontemp.mdb").size() > 0);
        QCOMPARE(read(f + "/report/ldht.rmf"), QByteArray("shipped template"));
        QVERIFY(QFileInfo(f + "/mysql/my.ini").isWritable());
        // Complete before the first start: a server started by hand uses the folder, never /var/lib/mysql.
        const QByteArray first = read(f + "/mysql/my.ini");
        for (const QString &line : QStringList{"datadir=" + f + "/data", "port=3310", "pid-file=" + f + "/mysql/mysqld.pid",
                                    "socket=" + LocalDbService(f).socketPath(), "log-error=" + f + "/mysql/mysqld.err"})
            QVERIFY2(first.contains(line.toUtf8()), qPrintable(line + "\n" + first));

        // The user's changes and data stay; a newer manual and region file replace the old.
        QVERIFY(write(f + "/report/ldht.rmf", "designed by the clerk"));
        QVERIFY(write(f + "/mysql/my.ini", "[mysqld]\nport=3399\n"));
        QVERIFY(write(f + "/persontemp.mdb", "the clerk's settings"));
        QVERIFY(write(s + "/report/ldht.rmf", "shipped template 2"));
        QVERIFY(write(s + "/help/index.html", "manual 2, longer"));
        QVERIFY(write(s + "/regioncode.dat", "codes 2, longer"));
        QVERIFY(write(s + "/report/txl.rmf", "a new template"));
        QVERIFY2(ProgramFolder::prepare(f, s, &error), qPrintable(error));
        QCOMPARE(read(f + "/report/ldht.rmf"), QByteArray("designed by the clerk"));
        // The user's port stays; the server's places are the folder's own.
        const QByteArray ini = read(f + "/mysql/my.ini");
        QVERIFY2(ini.contains("port=3399") && ini.count("port=") == 1, ini.constData());
        QCOMPARE(read(f + "/persontemp.mdb"), QByteArray("the clerk's settings"));
        QCOMPARE(read(f + "/help/index.html"), QByteArray("manual 2, longer"));
        QCOMPARE(read(f + "/regioncode.dat"), QByteArray("codes 2, longer"));
        QCOMPARE(read(f + "/report/txl.rmf"), QByteArray("a new template"));

        // A folder that cannot be made is reported.
        QVERIFY(write(f + "/blocked", "a file"));
        QVERIFY(!ProgramFolder::prepare(f + "/blocked/sub", s, &error));
        QVERIFY(!error.isEmpty());
    }

    // Run from a build folder the program folder is the program file's; an
    // installation (the shipped folder dist/ beside it) uses the account's own.
    void programFolderOfAnInstallation()
    {
        QCOMPARE(AppPaths::isInstalled(), QFileInfo(QCoreApplication::applicationDirPath() + "/dist").isDir());
        QVERIFY(!AppPaths::isInstalled());
        QCOMPARE(AppPaths::programDir(), QCoreApplication::applicationDirPath());
        QVERIFY(AppPaths::userDir().endsWith("/hcperson"));
        QCOMPARE(AppPaths::shippedDir(), QCoreApplication::applicationDirPath() + "/dist");
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
