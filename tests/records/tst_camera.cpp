/*
 * Drives the camera capture screen through injected frames and the crop helpers from CameraCrop,
 * then follows a picture from that screen into the registration screen and the database. TestEnv
 * is started once for the whole case, and each test gets a fresh database; shown message boxes are
 * read back through UiHooks and TestEnv. The synthetic frames encode each pixel's own coordinates,
 * so a cut-out is checked by decoding its corner pixels rather than by comparing images. The
 * geometry checks chain shownRect, frameSize, clampFrame and sourceRect, each feeding the next.
 */
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include "records/base_add_pz.h"
#include "records/baseadd.h"
#include "records/recordrules.h"
#include "testenv.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace CameraCrop;

// The camera screen with injected frames (this machine has no camera): crop
// geometry at several capture sizes, the screen's states and messages, and
// the hand-over to the registration screen.
class TestCamera : public QObject {
    Q_OBJECT

    // A frame whose every pixel tells its own position.
    static QImage pattern(QSize s)
    {
        // Red holds x's low byte and green holds y's low byte. Blue packs x's high bits into its
        // upper nibble and y's into its lower one, so coordinates up to 4095 stay distinct. For
        // example, (300, 20) becomes red 44, green 20, blue 16.
        QImage img(s, QImage::Format_RGB32);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                img.setPixel(x, y, qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8)));
        return img;
    }
    static QPoint origin(const QImage &img, QPoint at)
    {
        // Inverts pattern: with red 44, green 20 and blue 16, x is 44 | 1<<8 = 300 and y is 20 |
        // 0<<8 = 20.
        const QRgb p = img.pixel(at);
        return QPoint(qRed(p) | ((qBlue(p) >> 4) << 8), qGreen(p) | ((qBlue(p) & 0xf) << 8));
    }
    // Joins the title and text of the i-th recorded message box as title|text, the form the
    // expected strings use.
    static QString msg(int i) { return UiHooks::shown().at(i).title + "|" + UiHooks::shown().at(i).text; }

private slots:
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    // Each test starts from an empty database, so a record saved by one test cannot satisfy
    // another test's query.
    void init() { QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError())); }
    void cleanupTestCase() { TestEnv::stop(); }

    void cropGeometry_data()
    {
        // Each row gives a capture size and what the helpers must produce from it: the shown
        // rectangle inside the 320 x 240 view, the frame size, the capture area under the default
        // frame, and the clamped top-left for an overshoot.
        QTest::addColumn<QSize>("capture");
        QTest::addColumn<QRect>("shown");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("defaultSource");
        QTest::addColumn<QPoint>("farCorner");  // frame top-left after dragging far right and down
        // 640 x 480: shown at half size; the default cut-out is 360 x 440.
        QTest::newRow("640x480") << QSize(640, 480) << QRect(0, 0, 320, 240) << QSize(180, 220)
                                 << QRect(158, 20, 360, 440) << QPoint(139, 19);
        // 1280 x 720: a quarter, letterboxed; the frame shrinks to fit the picture's height.
        QTest::newRow("1280x720") << QSize(1280, 720) << QRect(0, 30, 320, 180) << QSize(146, 179)
                                  << QRect(316, 0, 584, 716) << QPoint(173, 30);
        // 1920 x 1080 at a sixth.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(0, 30, 320, 180) << QSize(146, 179)
                                   << QRect(474, 0, 876, 1074) << QPoint(173, 30);
        // 320 x 240: shown at full size, the factor is 1.
        QTest::newRow("320x240") << QSize(320, 240) << QRect(0, 0, 320, 240) << QSize(180, 220)
                                 << QRect(79, 10, 180, 220) << QPoint(139, 19);
    }
    void cropGeometry()
    {
        QFETCH(QSize, capture);
        QFETCH(QRect, shown);
        QFETCH(QSize, frame);
        QFETCH(QRect, defaultSource);
        QFETCH(QPoint, farCorner);
        QCOMPARE(shownRect(capture), shown);
        QCOMPARE(frameSize(shown), frame);
        // Every row's default source scales a frame start of (79, 10) in the view. At 640 x 480
        // that gives 79 x 2 = 158. At 1280 x 720 the start's y is pulled down to the letterbox top
        // of 30, which maps to source y 0, with 146 x 4 = 584 wide.
        const QPoint start = clampFrame(kFrameStart, frame, shown);
        QCOMPARE(sourceRect(QRect(start, frame), shown, capture), defaultSource);
        // The far corner stops one pixel short of the shown edge: 320 - 146 - 1 = 173 across and
        // 30 + 180 - 179 - 1 = 30 down, so the frame's last column is 318.
        const QPoint far = clampFrame(QPoint(1000, 1000), frame, shown);
        QCOMPARE(far, farCorner);
        // Overshooting up and to the left clamps exactly onto the shown rectangle's corner.
        QCOMPARE(clampFrame(QPoint(-50, -50), frame, shown), shown.topLeft());
        // Both extremes must map inside the capture, so a cut never reads outside the still.
        for (const QPoint &p : {far, shown.topLeft()}) {
            const QRect src = sourceRect(QRect(p, frame), shown, capture);
            QVERIFY(QRect(QPoint(0, 0), capture).contains(src));
            QVERIFY(QRect(p, frame).right() < shown.left() + shown.width());
        }
    }

    // No camera: an empty device list, a still of nothing, the refusals.
    void withoutCamera()
    {
        Tfrmbase_add_pz frm;
        frm.show();
        QCOMPARE(frm.windowTitle(), QStringLiteral("数码照相"));
        QCOMPARE(frm.Cmbspsb->count(), 0);
        QCOMPARE(frm.VideoWindow->text(), QStringLiteral("没有图像"));
        QVERIFY(!frm.Lblhint->isVisible() && !frm.img2->isVisible() && !frm.img1->frameVisible());
        // A leftover hand-over file is planted first, to prove that taking a still deletes it even
        // when there is no frame to keep.
        QFile::remove(RecordRules::cameraTempFile());
        QFile stale(RecordRules::cameraTempFile());
        QDir().mkpath(AppPaths::file("pic"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        frm.BtnPaiZhao->click();
        QVERIFY(QDir(AppPaths::file("pic")).exists());
        QVERIFY(!QFile::exists(RecordRules::cameraTempFile()));  // the old file is gone
        // Without a camera the screen still enters StillTaken, but with a null picture. Cut and
        // save therefore each show one reminder, and the form stays open.
        QCOMPARE(frm.state(), Tfrmbase_add_pz::State::StillTaken);
        QVERIFY(frm.stillPicture().isNull());
        frm.BtnJieQu->click();
        frm.BtnSave->click();
        QCOMPARE(UiHooks::shown().size(), 2);
        QCOMPARE(msg(0), QStringLiteral("提醒|还没有采集有照片，无法截取！"));
        QCOMPARE(msg(1), QStringLiteral("提醒|还没有采集照片！"));
        QVERIFY(frm.isVisible());
        frm.BtnExit->click();
        // Leaving through Exit hands nothing over.
        QVERIFY(frm.picture().isNull());
    }

    void stillCropAndSave_data()
    {
        QTest::addColumn<QSize>("capture");
        QTest::newRow("640x480") << QSize(640, 480);
        QTest::newRow("1280x720") << QSize(1280, 720);
    }
    void stillCropAndSave()
    {
        QFETCH(QSize, capture);
        Tfrmbase_add_pz frm;
        frm.show();
        // The injected frame becomes the live picture that BtnPaiZhao freezes at full capture
        // size.
        frm.injectFrame(pattern(capture));
        frm.BtnPaiZhao->click();
        QCOMPARE(frm.stillPicture().size(), capture);
        QVERIFY(frm.img1->isVisible() && frm.img1->frameVisible() && frm.Lblhint->isVisible());
        QVERIFY(!frm.img2->isVisible());

        // Drag the frame far to the right with the mouse: it stops inside the picture.
        const QRect shown = shownRect(capture);
        const QRect before = frm.cropFrame();
        QTest::mousePress(frm.img1, Qt::LeftButton, {}, before.center());
        // The move reports the left button as held, so the frame widget treats it as a drag. A
        // 400-pixel move overshoots every shown width, so the clamp decides the result: at 640 x
        // 480 the left edge becomes 320 - 180 - 1 = 139.
        QMouseEvent move(QEvent::MouseMove, QPointF(before.center() + QPoint(400, 0)), QPointF(), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frm.img1, &move);
        QTest::mouseRelease(frm.img1, Qt::LeftButton, {}, before.center() + QPoint(400, 0));
        const QRect after = frm.cropFrame();
        QCOMPARE(after.left(), shown.left() + shown.width() - after.width() - 1);
        QCOMPARE(after.top(), before.top());

        // Setting HC_SHOTS to a directory saves a screenshot of the still with its frame; the
        // outcome of the test does not depend on it.
        if (!qgetenv("HC_SHOTS").isEmpty())
            frm.grab().save(QString::fromLocal8Bit(qgetenv("HC_SHOTS")) + "/camera_still.png");
        frm.BtnJieQu->click();
        QCOMPARE(frm.state(), Tfrmbase_add_pz::State::CutOut);
        QVERIFY(frm.img2->isVisible() && !frm.img1->isVisible());
        // The cut comes from the full-resolution still. At 640 x 480 the frame at 139 maps to
        // source x 278, 360 wide, and the decoded corner pixels must equal that rectangle's
        // corners, which checks both offset and scale.
        const QRect src = sourceRect(after, shown, capture);
        QCOMPARE(frm.cutPicture().size(), src.size());
        QCOMPARE(origin(frm.cutPicture(), QPoint(0, 0)), src.topLeft());
        QCOMPARE(origin(frm.cutPicture(), QPoint(src.width() - 1, src.height() - 1)), src.bottomRight());

        // Saving hands over the cut, hides the form and writes the same cut as a BMP hand-over
        // file.
        frm.BtnSave->click();
        QCOMPARE(frm.picture(), frm.cutPicture());
        QVERIFY(!frm.isVisible());
        QImage written(RecordRules::cameraTempFile(), "BMP");
        QCOMPARE(written.size(), src.size());
    }

    void saveWholeStillAndClear()
    {
        Tfrmbase_add_pz frm;
        frm.show();
        frm.injectFrame(pattern(QSize(640, 480)));
        frm.BtnSave->click();  // live only: closes, hands nothing over
        QVERIFY(frm.picture().isNull());

        Tfrmbase_add_pz again;
        again.show();
        again.injectFrame(pattern(QSize(640, 480)));
        again.BtnPaiZhao->click();
        // Clear discards the still, so the next save refuses until a new still is taken.
        again.BtnClear->click();
        QVERIFY(again.stillPicture().isNull() && !again.img1->frameVisible() && !again.Lblhint->isVisible());
        again.BtnSave->click();
        QCOMPARE(msg(0), QStringLiteral("提醒|还没有采集照片！"));
        again.BtnPaiZhao->click();
        // Saving a still that was never cut hands over the whole capture.
        again.BtnSave->click();
        QCOMPARE(again.picture().size(), QSize(640, 480));
    }

    // The registration screen receives the cut-out; saving stores a JPEG and
    // leaves no hand-over file behind.
    void registrationReceivesPicture()
    {
        TfrmBaseAdd rec;
        rec.show();
        // The camera screen opens modally from the registration screen, so this callback drives it
        // when it appears and ignores any other modal widget.
        TestEnv::whenModal([](QWidget *w) {
            auto *cam = qobject_cast<Tfrmbase_add_pz *>(w);
            if (!cam)
                return;
            cam->injectFrame(pattern(QSize(640, 480)));
            cam->BtnPaiZhao->click();
            cam->BtnJieQu->click();
            cam->BtnSave->click();
        });
        rec.findChild<QPushButton *>("BtnCamra")->click();
        // The default cut of a 640 x 480 still is 360 x 440, matching the cropGeometry row. The
        // BMP hand-over file stays on disk until the record is saved.
        QCOMPARE(rec.photo().marker, QStringLiteral("pz.bmp"));
        QCOMPARE(rec.photo().image.size(), QSize(360, 440));
        QVERIFY(QFile::exists(RecordRules::cameraTempFile()));
        rec.findChild<QLineEdit *>("NameEdt")->setText("张三");
        qobject_cast<DateBox *>(rec.control("BirthDate"))->setValue(QDate(1980, 1, 1));
        rec.findChild<QAbstractButton *>("AddBtn")->click();
        QCOMPARE(TestEnv::messages(), QStringList{"提示|保存成功！"});
        QSqlQuery q = DM->run("select p_type, photo, id, BID from baseinfo");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("jpg"));
        // FF D8 is the JPEG start-of-image marker, which shows the BMP was re-encoded before it
        // was stored.
        QVERIFY(q.value(1).toByteArray().startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(q.value(1).toByteArray(), "JPG").size(), QSize(360, 440));
        QVERIFY(!QFile::exists(RecordRules::cameraTempFile()));

        // The editing path stores the same way and removes the file too.
        const int id = q.value(2).toInt();
        const QString bid = q.value(3).toString();
        // The edit path is fed directly: a whole 640 x 480 still is written as the hand-over file
        // and passed with the same marker.
        QImage still = pattern(QSize(640, 480));
        still.save(RecordRules::cameraTempFile(), "BMP");
        RecordRules::Photo p;
        p.image = still;
        p.marker = "pz.bmp";
        RecordRules::updateRecord(id, bid, {{"BID", bid}, {"Name", "张三"}}, p);
        QCOMPARE(QImage::fromData(DM->scalar("select photo from baseinfo where id=?", {id}).toByteArray(), "JPG").size(),
                 QSize(640, 480));
        QVERIFY(!QFile::exists(RecordRules::cameraTempFile()));
    }
};

// Builds the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(TestCamera)
#include "tst_camera.moc"
