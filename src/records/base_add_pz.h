#pragma once
// The camera screen: live picture of a video device, a still picture, a
// movable crop frame and the cut-out, handed to the record screen.
#include <QDialog>
#include <QImage>
#include <QRect>

class QCamera;
class QComboBox;
class QLabel;
class QMediaCaptureSession;
class QPushButton;
class QVideoFrame;
class QVideoSink;

// Geometry of the crop, apart from the screen.
namespace CameraCrop {
// The picture area and the crop frame as laid out on the screen.
constexpr QSize kArea{320, 240};
constexpr QSize kFrame{180, 220};
constexpr QPoint kFrameStart{79, 10};

// Where a captured picture of the given size shows, proportionally and
// centred, in an area at the origin.
QRect shownRect(QSize picture, QSize area = kArea);
// The crop frame's size over a shown picture: the default size, made smaller
// (same proportions) when the picture is too small to hold it.
QSize frameSize(QRect shown);
// The frame's top-left kept inside the shown picture: left from shown.left()
// to shown.left() + shown.width() - frame.width() - 1, likewise the top.
QPoint clampFrame(QPoint topLeft, QSize frame, QRect shown);
// The rectangle of the captured picture under the frame: its offset in the
// shown picture and its size, scaled by captured width / shown width, kept
// inside the captured picture.
QRect sourceRect(QRect frame, QRect shown, QSize captured);
}

class TCropArea;

class Tfrmbase_add_pz : public QDialog {
    Q_OBJECT
public:
    enum class State { Live, StillTaken, CutOut };

    explicit Tfrmbase_add_pz(QWidget *parent = nullptr);
    ~Tfrmbase_add_pz() override;

    // The picture handed to the receiver (null when nothing was saved).
    QImage picture() const { return m_result; }
    State state() const { return m_state; }
    QImage stillPicture() const { return m_still; }
    QImage cutPicture() const { return m_cut; }
    // The crop frame in the picture area's coordinates.
    QRect cropFrame() const;
    void moveCropFrame(QPoint topLeft);
    // A frame as the capture would deliver it (tests; a device feeds the same path).
    void injectFrame(const QImage &frame);

    QLabel *VideoWindow;
    TCropArea *img1;
    QLabel *img2;
    QLabel *Lblhint;
    QComboBox *Cmbspsb;
    QPushButton *BtnPaiZhao, *BtnJieQu, *BtnSave, *BtnClear, *BtnExit;

public slots:
    void CmbspsbChange();
    void BtnPaiZhaoClick();
    void BtnJieQuClick();
    void BtnSaveClick();
    void BtnClearClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void setState(State s);
    void stopCapture();
    void frameArrived(const QVideoFrame &frame);

    QMediaCaptureSession *m_session = nullptr;
    QCamera *m_camera = nullptr;
    QVideoSink *m_sink = nullptr;
    QImage m_lastFrame, m_still, m_cut, m_result;
    State m_state = State::Live;
};

// Shows the still picture proportionally and carries the draggable frame.
class TCropArea : public QWidget {
    Q_OBJECT
public:
    explicit TCropArea(QWidget *parent = nullptr);
    void setPicture(const QImage &img);
    QImage picture() const { return m_picture; }
    QRect shown() const;
    QRect frame() const { return QRect(m_frameTopLeft, m_frameSize); }
    void setFrameVisible(bool on);
    bool frameVisible() const { return m_frameVisible; }
    void moveFrame(QPoint topLeft);
    void resetFrame();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QImage m_picture;
    QPoint m_frameTopLeft = CameraCrop::kFrameStart;
    QSize m_frameSize = CameraCrop::kFrame;
    bool m_frameVisible = false;
    bool m_dragging = false;
    QPoint m_grab;
};
