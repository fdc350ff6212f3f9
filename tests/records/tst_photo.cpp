/*
 * Checks how a picture becomes the stored photograph: one chosen through SelectBtn on the
 * registration screen, one taken on the camera screen, or one already in the table. Pictures are
 * written into the temporary directory member with random pixels. UiHooks::pathNext supplies the
 * path the next SelectBtn click opens. storedPhoto and storedSize read the saved row back and
 * measure its JPEG header. init gives each test a fresh database, so each name lookup finds
 * exactly one row. Worked sizes show the card rule: the long side is scaled to 1000 and the
 * fraction is dropped, while pictures already within it keep their size.
 */
#include "data/hcdata.h"
#include "ground/msgbox.h"
#include "grid/dbgrid.h"
#include "mainwindow/mainwindow.h"
#include "records/base_add_pz.h"
#include "records/baseadd.h"
#include "records/baseedit.h"
#include "records/recordrules.h"
#include "testenv.h"
#include "uitest.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace UiTest;

// Photographs chosen on the record screens: any picture that opens is
// stored as a JPEG of card size; a file that is no picture says so.
class TestPhoto : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // A picture with detail everywhere, so it compresses as a photograph does.
    static QImage noisy(int w, int h)
    {
        // Every pixel gets a random 24-bit colour, and the top byte 0xFF keeps it opaque in RGB32.
        // Random detail stops compression, so the written files are as large as real photographs.
        QImage img(w, h, QImage::Format_RGB32);
        auto *rnd = QRandomGenerator::global();
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = 0xFF000000u | (rnd->generate() & 0xFFFFFFu);
        }
        return img;
    }
    // The path is returned even when writing fails, after a warning. The later file checks then
    // fail on the missing file rather than here.
    QString file(const QString &name, const QImage &img, const char *format, int quality = -1)
    {
        const QString path = m_dir.filePath(name);
        if (!img.save(path, format, quality))
            qWarning() << "cannot write" << path;
        return path;
    }
    static QSize storedSize(const QByteArray &bytes)
    {
        QBuffer b;
        b.setData(bytes);
        b.open(QIODevice::ReadOnly);
        // QImageReader reads only the header to report the size, with the format forced to JPG.
        // Stored bytes in another format therefore give an invalid size.
        return QImageReader(&b, "JPG").size();
    }
    static void bornIn1980(TRecordForm *frm)
    {
        qobject_cast<DateBox *>(frm->control("BirthDate"))->setValue(QDate(1980, 1, 1));
    }
    static QByteArray storedPhoto(const QString &name)
    {
        QSqlQuery q = DM->run("select p_type, photo from baseinfo where Name=?", {name});
        // Returns empty when there is no row or the type is not "jpg", so a photograph kept in
        // another format fails the checks that follow.
        if (!q.next() || q.value(0).toString() != QLatin1String("jpg"))
            return {};
        return q.value(1).toByteArray();
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        CurrentOperator = QStringLiteral("管理员");
        UiHooks::reset();
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void chosenPictureIsStored_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("unchanged");  // the file's own bytes
        // over 20 MB: more than the column holds
        QTest::newRow("large jpeg") << file("big.jpg", noisy(6000, 4000), "JPG", 90) << QSize(1000, 666) << false;
        // The portrait case scales the long side too: 1500×3000 halves to 500×1000.
        QTest::newRow("upright jpeg") << file("upright.JPEG", noisy(1500, 3000), "JPG", 95) << QSize(500, 1000) << false;
        QTest::newRow("large bitmap") << file("big.bmp", noisy(3000, 2000), "BMP") << QSize(1000, 666) << false;
        // A small JPEG within card size is stored as the file's own bytes. A small bitmap keeps
        // its size but is re-encoded as JPEG, so its bytes differ from the file's.
        QTest::newRow("small jpeg") << file("small.jpg", noisy(300, 400), "JPG", 80) << QSize(300, 400) << true;
        QTest::newRow("small bitmap") << file("small.bmp", noisy(120, 160), "BMP") << QSize(120, 160) << false;
    }
    void chosenPictureIsStored()
    {
        QFETCH(QString, path);
        QFETCH(QSize, stored);
        QFETCH(bool, unchanged);
        TfrmBaseAdd frm;
        frm.show();
        frm.findChild<QLineEdit *>("NameEdt")->setText("张三");
        bornIn1980(&frm);
        UiHooks::pathNext(path);
        click(&frm, "SelectBtn");
        QVERIFY(!frm.photo().isNull());
        QVERIFY(!frm.findChild<QLabel *>("Image1")->pixmap().isNull());
        click(&frm, "AddBtn");
        QCOMPARE(TestEnv::messages(), QStringList{"提示|保存成功！"});
        const QByteArray bytes = storedPhoto("张三");
        // FF D8 is the JPEG start-of-image marker.
        QVERIFY(bytes.startsWith("\xFF\xD8"));
        QCOMPARE(storedSize(bytes), stored);
        // The stored photograph must stay under 1 MiB, whatever the size of the source file.
        QVERIFY2(bytes.size() < 1024 * 1024, qPrintable(QString::number(bytes.size())));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(bytes == f.readAll(), unchanged);
        // the stored photograph shows again on the editing screen
        TfrmMain main;
        main.ShowAll();
        // Selecting the first row of the main list is what lets the editing screen load the record
        // just saved.
        main.grid()->selectRow(0);
        TfrmBaseedit ed;
        QCOMPARE(ed.photo().image.size(), stored);
    }

    void damagedFileGivesMessage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QByteArray noise(20000, '\0');
        for (char &c : noise)
            c = char(QRandomGenerator::global()->bounded(256));
        // The three contents are a JPEG header followed by 20000 random bytes, plain text under a
        // .bmp name, and an empty file under a .jpeg name.
        QTest::newRow("jpeg start, then noise") << (QByteArray("\xFF\xD8\xFF\xE0", 4) + noise) << "坏照片.jpg";
        QTest::newRow("text named bmp") << QByteArray("not a picture\n") << "face.bmp";
        QTest::newRow("empty jpeg") << QByteArray() << "empty.jpeg";
    }
    void damagedFileGivesMessage()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        const QString path = m_dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        TfrmBaseAdd frm;
        frm.findChild<QLineEdit *>("NameEdt")->setText("李四");
        UiHooks::pathNext(path);
        click(&frm, "SelectBtn");
        QCOMPARE(TestEnv::messages(), QStringList{"提示|无法读取图片文件“" + name + "”，文件可能已损坏或不是图片！"});
        QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Warning);
        QVERIFY(frm.photo().isNull());
        // an ending that is no picture's loads nothing and says nothing
        UiHooks::reset();
        // notes.txt is never written. Its ending alone decides that nothing is loaded and no
        // message appears.
        UiHooks::pathNext(m_dir.filePath("notes.txt"));
        click(&frm, "SelectBtn");
        QCOMPARE(TestEnv::messages(), QStringList{});
    }

    // A picture that decodes only in part (a file cut short) is refused as
    // damaged and the photograph shown stays; a whole one with bytes after
    // its end is taken.
    void partlyDecodablePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("keep");  // per cent of the file's bytes kept
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("jpeg cut at 60%") << "上传.jpg" << 60 << QByteArray() << true;
        QTest::newRow("jpeg cut before its end marker") << "上传.jpg" << 100 << QByteArray("-2") << true;
        QTest::newRow("jpeg with bytes after its end") << "上传.jpg" << 100 << QByteArray(64, 'x') << false;
        QTest::newRow("bitmap cut at 60%") << "上传.bmp" << 60 << QByteArray() << true;
        QTest::newRow("bitmap whole") << "上传.bmp" << 100 << QByteArray() << false;
    }
    void partlyDecodablePicture()
    {
        QFETCH(QString, name);
        QFETCH(int, keep);
        QFETCH(QByteArray, tail);
        QFETCH(bool, damaged);
        const bool jpeg = name.endsWith(".jpg");
        QFile whole(file(jpeg ? "whole.jpg" : "whole.bmp", noisy(400, 500), jpeg ? "JPG" : "BMP", 90));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QByteArray bytes = whole.readAll();
        // keep is a percentage: with keep 60, a 100000-byte file keeps its first 60000 bytes. The
        // "-2" tail instead drops the last two bytes, which removes a JPEG's two-byte end marker.
        bytes.truncate(bytes.size() * keep / 100);
        if (tail == "-2")
            bytes.chop(2);
        else
            bytes += tail;
        const QString path = m_dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The reader itself gives a picture (its missing part grey or empty).
        QVERIFY(!QImage(path).isNull());

        TfrmBaseAdd frm;
        frm.findChild<QLineEdit *>("NameEdt")->setText("李四");
        UiHooks::pathNext(file("old.jpg", noisy(300, 400), "JPG", 80));
        click(&frm, "SelectBtn");
        // cacheKey identifies the image object held now. An equal key after the damaged choice
        // shows the old photograph was kept, not replaced by a copy.
        const qint64 old = frm.photo().image.cacheKey();
        UiHooks::pathNext(path);
        click(&frm, "SelectBtn");
        if (damaged) {
            QCOMPARE(TestEnv::messages(), QStringList{"提示|图片文件“" + name + "”已损坏，只能读出一部分，原来的照片保持不变！"});
            QCOMPARE(UiHooks::shown().first().icon, Msg::Icon::Warning);
            QCOMPARE(frm.photo().image.cacheKey(), old);
        } else {
            QCOMPARE(TestEnv::messages(), QStringList{});
            QCOMPARE(frm.photo().image.size(), QSize(400, 500));
        }
    }

    // A camera's whole still is stored at card size as well.
    void largeCameraStillStoredAtCardSize()
    {
        TfrmBaseAdd rec;
        rec.show();
        // The callback runs when a modal dialog opens. Any dialog other than the camera screen
        // fails the cast and is left alone. On the camera screen it injects a 4000×3000 frame,
        // takes the still and saves it.
        TestEnv::whenModal([](QWidget *w) {
            auto *cam = qobject_cast<Tfrmbase_add_pz *>(w);
            if (!cam)
                return;
            cam->injectFrame(noisy(4000, 3000));
            cam->BtnPaiZhao->click();
            cam->BtnSave->click();
        });
        rec.findChild<QPushButton *>("BtnCamra")->click();
        // The form holds the still at full size. Scaling happens only when the record is saved:
        // 4000×3000 becomes 1000×750.
        QCOMPARE(rec.photo().image.size(), QSize(4000, 3000));
        rec.findChild<QLineEdit *>("NameEdt")->setText("赵六");
        bornIn1980(&rec);
        click(&rec, "AddBtn");
        QCOMPARE(TestEnv::messages(), QStringList{"提示|保存成功！"});
        QCOMPARE(storedSize(storedPhoto("赵六")), QSize(1000, 750));
    }

    // A photograph stored whole by an earlier version is stored at card size
    // when its record is saved again.
    void largeStoredPhotoShrinksOnSave()
    {
        QByteArray big;
        QBuffer b(&big);
        b.open(QIODevice::WriteOnly);
        // Quality 100 keeps the inserted photograph large. The row is written directly, bypassing
        // the screens, so only the save through the editing screen can shrink it: 2400×3200
        // becomes 750×1000.
        QVERIFY(noisy(2400, 3200).save(&b, "JPG", 100));
        DM->exec("insert into baseinfo (BID, Name, sflz, p_type, photo) values ('0001', '王五', 0, 'jpg', ?)", {big});
        TfrmMain main;
        main.ShowAll();
        main.grid()->selectRow(0);
        TfrmBaseedit ed;
        QVERIFY(!ed.photo().isNull());
        QVERIFY(ed.SaveBtnClick());
        QCOMPARE(storedSize(storedPhoto("王五")), QSize(750, 1000));
    }
};

QTEST_MAIN(TestPhoto)
#include "tst_photo.moc"
