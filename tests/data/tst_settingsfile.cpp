/*
 * Tests the settings cipher against fixed vectors and the connection settings file written and
 * read through it. Each vector pair must match in both directions under one passphrase, and
 * damaged stored values must still decipher to some text instead of failing. The file tests check
 * the exact bytes written, case-insensitive reading of a hand-edited file, and how a damaged Stage
 * value is reported.
 */
#include "ground/appconfig.h"
#include "data/connsettings.h"
#include "data/settingscipher.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Cipher vectors computed independently (OpenSSL CAST5-ECB driven as CFB-8).
class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void knownVectors_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<QString>("stored");
        // Each row pairs a clear value with its stored form; the empty string maps to the empty
        // string.
        QTest::newRow("local host") << "127.0.0.1" << "Z6x6W4s2O4KaRtgBDuufDFim";
        QTest::newRow("port") << "3310" << "ZVMrG9Uw7cs=";
        QTest::newRow("stage 1") << "1" << "Z6w=";
        QTest::newRow("stage 0") << "0" << "Zts=";
        QTest::newRow("chinese") << "服务器" << "W5kVG4Sn";
        QTest::newRow("address") << "192.168.1.10" << "Z6xxfEiasAnEK2A8DMZxP7DGeTIJEQJS";
        QTest::newRow("empty") << "" << "";
    }
    void knownVectors()
    {
        QFETCH(QString, clear);
        QFETCH(QString, stored);
        // The same passphrase enciphers and deciphers, so each row checks both directions.
        SettingsCipher c(QStringLiteral("pend2468"));
        QCOMPARE(c.encryptUnicodeString(clear), stored);
        QCOMPARE(c.decryptUnicodeString(stored), clear);
        // Stored length is 4 * ceil(2n / 3).
        QCOMPARE(stored.size(), 4 * ((2 * clear.size() + 2) / 3));
    }

    void damagedValuesStillGiveText()
    {
        SettingsCipher c(QStringLiteral("pend2468"));
        // Not Base64 at all, a trailing incomplete group, an odd byte count.
        QVERIFY(c.decryptUnicodeString(QStringLiteral("!!!!")).isEmpty());
        // The two trailing characters form no whole group and are dropped, leaving the full value.
        QCOMPARE(c.decryptUnicodeString(QStringLiteral("Z6x6W4s2O4KaRtgBDuufDFimZZ")), QStringLiteral("127.0.0.1"));
        // Four characters decode to 3 bytes; the odd byte is dropped, leaving one two-byte
        // character.
        QCOMPARE(c.decryptUnicodeString(QStringLiteral("ZVMr")).size(), 1);
        // Re-enciphering a deciphered text gives the same stored text.
        const QString garbage = c.decryptUnicodeString(QStringLiteral("abcdEFGH"));
        QCOMPARE(c.encryptUnicodeString(garbage), QStringLiteral("abcdEFGH"));
        // Another passphrase cannot read the value.
        QVERIFY(SettingsCipher(QStringLiteral("other123")).decryptUnicodeString(QStringLiteral("Z6w=")) != "1");
    }

    void writesAndReadsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(ConnSettings::fileName());
        QVERIFY(ConnSettings::write(path, {QStringLiteral("127.0.0.1"), QStringLiteral("3310"), QStringLiteral("1"), {}, {}, {}}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Exact bytes: CRLF line endings, the section header, and keys Server, dk and Stage; the
        // three empty fields write no lines.
        QCOMPARE(f.readAll(), QByteArray("[Ser_PersonSet]\r\nServer=Z6x6W4s2O4KaRtgBDuufDFim\r\ndk=ZVMrG9Uw7cs=\r\n"
                                         "Stage=Z6w=\r\n"));
        f.close();
        // Rewriting replaces the values in place.
        QVERIFY(ConnSettings::write(path, {QStringLiteral("db-host"), QStringLiteral("3311"), QStringLiteral("0"), {}, {}, {}}));
        const ConnSettings s = ConnSettings::read(path);
        QCOMPARE(s.server, QStringLiteral("db-host"));
        QCOMPARE(s.port, QStringLiteral("3311"));
        QCOMPARE(s.stage, QStringLiteral("0"));
        int stage = -1;
        QString err;
        // stageNumber parses the deciphered Stage into an integer and reports success.
        QVERIFY(s.stageNumber(&stage, &err));
        QCOMPARE(stage, 0);
    }

    void handEditedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(ConnSettings::fileName());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Keys in other case, an empty value, a damaged Stage.
        f.write("[ser_personset]\nSERVER=Z6x6W4s2O4KaRtgBDuufDFim\nDK=\nstage=%%%%\n");
        f.close();
        const ConnSettings s = ConnSettings::read(path);
        QCOMPARE(s.server, QStringLiteral("127.0.0.1"));
        // An empty stored value reads as an empty port.
        QCOMPARE(s.port, QString());
        int stage = 0;
        QString err;
        QVERIFY(!s.stageNumber(&stage, &err));
        // The reported error ends with the Chinese phrase meaning the value is not a valid
        // integer.
        QVERIFY2(err.endsWith(QStringLiteral("”不是有效的整数。")), qPrintable(err));
        // A missing file reads as empty values.
        QCOMPARE(ConnSettings::read(dir.filePath(QStringLiteral("none.ini"))).server, QString());
    }
};

// Runs without a GUI application, since no widgets are involved here.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
