/*
 * Implements the camera dialog and the crop geometry it uses. The device chosen in the combo box
 * feeds frames through a video sink into the live label, and the latest full-size frame is kept.
 * Taking a picture copies that frame into the crop area, where a dashed frame can be dragged.
 * Cutting maps the frame back to pixels of the captured picture through CameraCrop. Saving writes
 * the still or the cut-out, depending on the state, as BMP to the camera temp file and hands it
 * back through picture().
 */
#include "records/base_add_pz.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "records/recordrules.h"
#include <QCamera>
#include <QCameraDevice>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

// --- crop geometry --------------------------------------------------------------

namespace CameraCrop {

QRect shownRect(QSize picture, QSize area)
{
    // With no picture the whole area counts as shown, so the frame is sized and placed against the
    // full 320 x 240.
    if (picture.isEmpty())
        return QRect(QPoint(0, 0), area);
    // The picture is scaled to fit and centred; for example, 1280 x 720 in 320 x 240 becomes 320 x
    // 180 at (0, 30), and 640 x 480 fills the area at (0, 0).
    const QSize s = picture.scaled(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - s.width()) / 2, (area.height() - s.height()) / 2), s);
}

QSize frameSize(QRect shown)
{
    // The frame must leave one pixel free at the right and bottom (see clampFrame).
    const QSize room(shown.width() - 1, shown.height() - 1);
    // For a full 320 x 240 shown picture the room is 319 x 239, so the default 180 x 220 fits
    // unchanged.
    if (kFrame.width() <= room.width() && kFrame.height() <= room.height())
        return kFrame;
    // For a shown 320 x 180 the room is 319 x 179, and the frame shrinks to 146 x 179. qMax keeps
    // each side at least 1 for a tiny shown picture.
    const QSize s = kFrame.scaled(room, Qt::KeepAspectRatio);
    return QSize(qMax(1, s.width()), qMax(1, s.height()));
}

QPoint clampFrame(QPoint p, QSize frame, QRect shown)
{
    // Because frameSize keeps the frame at most one pixel short of the shown picture, maxX and
    // maxY never fall below the left and top. For shown (0,0,320,240) and a 180 x 220 frame they
    // are 139 and 19.
    const int maxX = shown.left() + shown.width() - frame.width() - 1;
    const int maxY = shown.top() + shown.height() - frame.height() - 1;
    return QPoint(qMax(shown.left(), qMin(p.x(), maxX)), qMax(shown.top(), qMin(p.y(), maxY)));
}

QRect sourceRect(QRect frame, QRect shown, QSize captured)
{
    // An empty rectangle comes back when nothing is shown or there is no captured picture.
    if (shown.width() <= 0 || captured.isEmpty())
        return {};
    // One factor serves both axes because the picture is shown with its proportions kept. For
    // example, 640 x 480 shown at 320 x 240 gives 2, and frame (79,10,180,220) becomes
    // (158,20,360,440).
    const double scale = double(captured.width()) / shown.width();
    const QRect r(qRound((frame.left() - shown.left()) * scale), qRound((frame.top() - shown.top()) * scale),
                  qRound(frame.width() * scale), qRound(frame.height() * scale));
    // Rounding may push the rectangle a pixel past the picture; intersecting trims it back.
    return r.intersected(QRect(QPoint(0, 0), captured));
}
}

// --- TCropArea ------------------------------------------------------------------

TCropArea::TCropArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("img1"));
    setFixedSize(CameraCrop::kArea);
    // Without mouse tracking, move events come only while a button is held, which is all dragging
    // needs.
    setMouseTracking(false);
}

QRect TCropArea::shown() const { return CameraCrop::shownRect(m_picture.size(), size()); }

void TCropArea::setPicture(const QImage &img)
{
    m_picture = img;
    // A new picture may be shown at a different size, so the frame's size and position are
    // computed again, and an earlier drag is dropped.
    resetFrame();
}

void TCropArea::resetFrame()
{
    m_frameSize = CameraCrop::frameSize(shown());
    m_frameTopLeft = CameraCrop::clampFrame(CameraCrop::kFrameStart, m_frameSize, shown());
    update();
}

void TCropArea::moveFrame(QPoint topLeft)
{
    m_frameTopLeft = CameraCrop::clampFrame(topLeft, m_frameSize, shown());
    update();
}

void TCropArea::setFrameVisible(bool on)
{
    m_frameVisible = on;
    update();
}

void TCropArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_picture.isNull())
        p.drawImage(shown(), m_picture);
    if (m_frameVisible) {
        QPen pen(QColor(0, 200, 0), 1, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The outline is drawn one pixel smaller so that its right and bottom lines fall inside
        // the frame's own pixels.
        p.drawRect(QRect(m_frameTopLeft, m_frameSize - QSize(1, 1)));
    }
}

void TCropArea::mousePressEvent(QMouseEvent *e)
{
    // A drag starts only on the visible frame. m_grab keeps the offset of the press within the
    // frame, so the frame does not jump to the cursor.
    if (e->button() == Qt::LeftButton && m_frameVisible && frame().contains(e->position().toPoint())) {
        m_dragging = true;
        m_grab = e->position().toPoint() - m_frameTopLeft;
    }
}

void TCropArea::mouseMoveEvent(QMouseEvent *e)
{
    // moveFrame clamps each position, so the frame cannot be dragged off the shown picture.
    if (m_dragging)
        moveFrame(e->position().toPoint() - m_grab);
}

void TCropArea::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_dragging = false;
}

// --- Tfrmbase_add_pz ------------------------------------------------------------

Tfrmbase_add_pz::Tfrmbase_add_pz(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmbase_add_pz"));
    setWindowTitle(QStringLiteral("数码照相"));

    auto *liveBox = new QGroupBox(QStringLiteral("实时画面"), this);
    VideoWindow = new QLabel(QStringLiteral("没有图像"), liveBox);
    VideoWindow->setObjectName(QStringLiteral("VideoWindow"));
    // The live label is two pixels smaller than the crop area.
    VideoWindow->setFixedSize(318, 238);
    VideoWindow->setAlignment(Qt::AlignCenter);
    VideoWindow->setStyleSheet(QStringLiteral("background:#202020; color:#c0c0c0;"));
    auto *lv = new QVBoxLayout(liveBox);
    lv->addWidget(VideoWindow);

    auto *resultBox = new QGroupBox(QStringLiteral("采集结果"), this);
    img1 = new TCropArea(resultBox);
    img2 = new QLabel(resultBox);
    img2->setObjectName(QStringLiteral("img2"));
    img2->setFixedSize(CameraCrop::kFrame);
    img2->setScaledContents(true);
    Lblhint = new QLabel(QStringLiteral("(可以拖动截图框截取图像)"), resultBox);
    Lblhint->setObjectName(QStringLiteral("Lblhint"));
    auto *rv = new QVBoxLayout(resultBox);
    auto *stack = new QGridLayout;
    // img1 and img2 share one grid cell; setState shows one or the other in the same place.
    stack->addWidget(img1, 0, 0, Qt::AlignCenter);
    stack->addWidget(img2, 0, 0, Qt::AlignCenter);
    rv->addLayout(stack);
    rv->addWidget(Lblhint, 0, Qt::AlignHCenter);

    Cmbspsb = new QComboBox(this);
    Cmbspsb->setObjectName(QStringLiteral("Cmbspsb"));
    Cmbspsb->setMinimumWidth(220);
    auto button = [this](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Without auto-default, Enter in the dialog does not press one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    BtnPaiZhao = button("BtnPaiZhao", "拍照(&P)");
    BtnJieQu = button("BtnJieQu", "截取(&X)");
    BtnSave = button("BtnSave", "保存(&S)");
    BtnClear = button("BtnClear", "清除(&D)");
    BtnExit = button("BtnExit", "退出(&C)");

    auto *pictures = new QHBoxLayout;
    pictures->addWidget(liveBox);
    pictures->addWidget(resultBox);
    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("视频来源："), this));
    controls->addWidget(Cmbspsb);
    controls->addStretch();
    for (QPushButton *b : {BtnPaiZhao, BtnJieQu, BtnSave, BtnClear, BtnExit})
        controls->addWidget(b);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(pictures);
    lay->addLayout(controls);
    // The dialog takes its layout's size, at least 720 x 340, and cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(720, 340)));

    connect(BtnPaiZhao, &QPushButton::clicked, this, &Tfrmbase_add_pz::BtnPaiZhaoClick);
    connect(BtnJieQu, &QPushButton::clicked, this, &Tfrmbase_add_pz::BtnJieQuClick);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmbase_add_pz::BtnSaveClick);
    connect(BtnClear, &QPushButton::clicked, this, &Tfrmbase_add_pz::BtnClearClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);

    // The capture devices by name; with none the list stays empty and nothing starts.
    for (const QCameraDevice &dev : QMediaDevices::videoInputs())
        Cmbspsb->addItem(dev.description(), dev.id());
    // The first device is started explicitly, and the change signal is connected only afterwards.
    // Filling the list therefore does not restart capture for each item added.
    if (Cmbspsb->count() > 0) {
        Cmbspsb->setCurrentIndex(0);
        CmbspsbChange();
    }
    connect(Cmbspsb, &QComboBox::currentIndexChanged, this, &Tfrmbase_add_pz::CmbspsbChange);
}

// stopCapture sets its pointers to null, so running it again here after done() deletes nothing
// twice.
Tfrmbase_add_pz::~Tfrmbase_add_pz() { stopCapture(); }

void Tfrmbase_add_pz::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Each time the dialog is shown, the frame, the hint and the cut-out are hidden; m_state keeps
    // its value.
    img1->setFrameVisible(false);
    Lblhint->hide();
    img2->hide();
}

void Tfrmbase_add_pz::done(int r)
{
    // The camera is released whether the dialog is accepted or rejected, Exit included.
    stopCapture();
    QDialog::done(r);
}

void Tfrmbase_add_pz::stopCapture()
{
    if (m_camera)
        m_camera->stop();
    delete m_session;
    delete m_camera;
    delete m_sink;
    m_session = nullptr;
    m_camera = nullptr;
    m_sink = nullptr;
    // The old device's last frame is dropped, so a picture taken before the new device delivers
    // anything is null.
    m_lastFrame = QImage();
    VideoWindow->clear();
    VideoWindow->setText(QStringLiteral("没有图像"));
}

void Tfrmbase_add_pz::CmbspsbChange()
{
    stopCapture();
    if (Cmbspsb->count() == 0)
        return;
    // The device is looked up again by its stored id. If it has vanished since the list was
    // filled, nothing starts and the label keeps its no-picture text.
    const QByteArray id = Cmbspsb->currentData().toByteArray();
    QCameraDevice device;
    for (const QCameraDevice &dev : QMediaDevices::videoInputs())
        if (dev.id() == id)
            device = dev;
    if (device.isNull())
        return;
    m_camera = new QCamera(device);
    // Prefer 640 x 480, the size the screen's layout is made for.
    for (const QCameraFormat &f : device.videoFormats())
        if (f.resolution() == QSize(640, 480)) {
            // When the device offers no 640 x 480 format, the camera keeps its own default.
            m_camera->setCameraFormat(f);
            break;
        }
    m_sink = new QVideoSink;
    m_session = new QMediaCaptureSession;
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    // Each frame from the sink goes through frameArrived to injectFrame, the same path the tests
    // use.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &Tfrmbase_add_pz::frameArrived);
    m_camera->start();
}

void Tfrmbase_add_pz::frameArrived(const QVideoFrame &frame)
{
    const QImage img = frame.toImage();
    // Frames that cannot be turned into an image are skipped, and the previous frame stays.
    if (!img.isNull())
        injectFrame(img);
}

void Tfrmbase_add_pz::injectFrame(const QImage &frame)
{
    m_lastFrame = frame;
    // m_lastFrame keeps the full resolution; only the label gets a scaled copy.
    VideoWindow->setPixmap(QPixmap::fromImage(frame.scaled(VideoWindow->size(), Qt::KeepAspectRatio)));
}

void Tfrmbase_add_pz::setState(State s)
{
    m_state = s;
    // StillTaken shows the crop area with frame and hint, CutOut shows only the cut-out, and Live
    // hides all three.
    const bool still = s == State::StillTaken;
    img1->setVisible(still);
    img1->setFrameVisible(still);
    Lblhint->setVisible(still);
    img2->setVisible(s == State::CutOut);
}

QRect Tfrmbase_add_pz::cropFrame() const { return img1->frame(); }
void Tfrmbase_add_pz::moveCropFrame(QPoint topLeft) { img1->moveFrame(topLeft); }

void Tfrmbase_add_pz::BtnPaiZhaoClick()
{
    QDir().mkpath(AppPaths::file(QStringLiteral("pic")));
    // The earlier temp file is removed, so it does not outlive a new picture.
    QFile::remove(RecordRules::cameraTempFile());
    // copy() gives the still its own pixels, apart from the live frame. With no frame yet the
    // still is null, yet the state still becomes StillTaken.
    m_still = m_lastFrame.isNull() ? QImage() : m_lastFrame.copy();
    img1->setPicture(m_still);
    setState(State::StillTaken);
}

void Tfrmbase_add_pz::BtnJieQuClick()
{
    if (m_still.isNull()) {
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("还没有采集有照片，无法截取！"));
        return;
    }
    const QRect src = CameraCrop::sourceRect(img1->frame(), img1->shown(), m_still.size());
    // The cut keeps the frame's proportions, so it roughly fills img2, which stretches it to 180 x
    // 220.
    m_cut = m_still.copy(src);
    img2->setPixmap(QPixmap::fromImage(m_cut));
    setState(State::CutOut);
}

void Tfrmbase_add_pz::BtnSaveClick()
{
    QImage picture;
    // Save takes the picture the state stands for. After Clear the state is kept and the picture
    // is null, so the matching message appears.
    if (m_state == State::StillTaken) {
        if (m_still.isNull()) {
            Msg::info(this, QStringLiteral("提醒"), QStringLiteral("还没有采集照片！"));
            return;
        }
        picture = m_still;
    } else if (m_state == State::CutOut) {
        if (m_cut.isNull()) {
            Msg::info(this, QStringLiteral("提醒"), QStringLiteral("还没有截取有照片！"));
            return;
        }
        picture = m_cut;
    } else {
        // In the Live state nothing has been taken, and Save closes the dialog as Cancel does.
        reject();
        return;
    }
    QDir().mkpath(AppPaths::file(QStringLiteral("pic")));
    picture.save(RecordRules::cameraTempFile(), "BMP");
    m_result = picture;
    // m_result is set before accept(), so picture() holds it once exec() returns.
    accept();
}

void Tfrmbase_add_pz::BtnClearClick()
{
    m_still = QImage();
    m_cut = QImage();
    img1->setPicture(QImage());
    img2->clear();
    img1->setFrameVisible(false);
    // m_state is left as it was, so Save afterwards finds a null picture.
    Lblhint->hide();
}

// The camera window's entry, loaded when the clerk first takes a picture.
extern "C" Q_DECL_EXPORT bool hcTakePicture(QWidget *parent, QImage *picture)
{
    Tfrmbase_add_pz frm(parent);
    // The dialog runs modally; the caller's image is written only on an accepted save with a
    // picture.
    if (frm.exec() != QDialog::Accepted || frm.picture().isNull())
        return false;
    *picture = frm.picture();
    return true;
}
