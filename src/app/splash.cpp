/*
 * Builds the start-up window: a fixed-size dialog with a title picture above one blue status line.
 * The picture is drawn with QPainter once and cached as a PNG. SetStatusText updates the line and
 * holds it for the configured pause, and the constructor stores the window in the global
 * SplashForm.
 */
#include "app/splash.h"
#include "ground/appconfig.h"
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QGuiApplication>

// Set by the TSplashForm constructor; stays null until one is created.
TSplashForm *SplashForm = nullptr;

static QPixmap drawSplashPicture()
{
    QPixmap pm(377, 217);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 377, 217);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    g.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 60, 377, 40), Qt::AlignCenter, QStringLiteral("衡川人事档案管理系统"));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 110, 377, 30), Qt::AlignCenter, QStringLiteral("V4.1 网络版"));
    return pm;
}

// Drawn once and kept in the user's cache folder: later starts load the
// picture instead of the title's bold face.
QPixmap splashPicture()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The Qt version is part of the file name, so a different Qt build draws and caches its own
    // copy.
    const QString file = dir + QStringLiteral("/splash-1-%1.png").arg(QStringLiteral(QT_VERSION_STR));
    QImage kept;
    // A cached file of any other size is ignored and the picture is drawn again.
    if (kept.load(file, "PNG") && kept.size() == QSize(377, 217))
        return QPixmap::fromImage(kept);
    const QPixmap pm = drawSplashPicture();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // mkpath, open or save leaves no partial PNG, and the drawn picture is still returned.
    QSaveFile out(file);
    if (QDir().mkpath(dir) && out.open(QIODevice::WriteOnly) && pm.save(&out, "PNG"))
        out.commit();
    return pm;
}

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setWindowTitle(QStringLiteral("欢迎使用【衡川人事档案管理系统】网络版"));
    setFixedSize(376, 243);
    auto *pic = new QLabel(this);
    pic->setGeometry(0, 0, 377, 217);
    pic->setPixmap(splashPicture());
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setGeometry(8, 219, 360, 22);
    LblStatus->setStyleSheet(QStringLiteral("color: blue;"));
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    SplashForm = this;
}

void TSplashForm::SetStatusText(const QString &text)
{
    LblStatus->setText(text);
    // repaint() paints at once instead of on the next event pass, because the caller may keep the
    // event loop busy between status lines.
    repaint();
    const int pause = AppConfig::statusPauseMs();
    if (pause > 0) {
        QEventLoop loop;
        QTimer::singleShot(pause, &loop, &QEventLoop::quit);
        // The local loop runs paint and timer events but skips keyboard and mouse input until the
        // timer quits it; a pause of zero or less skips the wait.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

QString TSplashForm::statusText() const { return LblStatus->text(); }
