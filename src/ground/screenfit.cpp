/*
 * Keeps top-level windows on the screen's free desktop area. available finds that area from the
 * window's screen, else the primary screen, else a fixed size. bounded and fit size a window to
 * that area less an estimated frame and centre it. install adds one application-wide filter: on
 * each Show of an ordinary top-level window it shrinks the window to the room left and slides its
 * framed rectangle back inside the area. frameOf measures the real frame once the window is
 * visible and guesses one before that.
 */
#include "ground/screenfit.h"
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Room for a title bar and borders until the window manager tells the frame.
QMargins frameOf(const QWidget *w)
{
    if (w->isVisible()) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        // Each margin is the gap on one side between the outer frame rectangle and the client
        // rectangle. Before the window manager reports a frame these are all zero, so the guess
        // below is used.
        const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
        if (m.top() > 0 || m.left() > 0)
            return m;
    }
    return QMargins(4, 32, 4, 4);
}

class FitOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(o);
        // Popups, tooltips, splash screens and maximized or full-screen windows are left as they
        // are. The filter always returns false, so the Show event still reaches the window.
        if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip ||
            w->windowType() == Qt::SplashScreen || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return false;
        const QRect area = ScreenFit::available(w);
        const QMargins frame = frameOf(w);
        // expandedTo keeps the room at least 1×1, so a tiny area never yields a negative size.
        // Example: a 1366×728 free area less a 4,32,4,4 frame leaves 1358×692.
        const QSize room = area.size().shrunkBy(frame).expandedTo(QSize(1, 1));
        if (w->width() > room.width() || w->height() > room.height())
            w->resize(w->size().boundedTo(room).expandedTo(w->minimumSize()));
        // Keep the whole window, title bar included, on the free area.
        QRect outer = w->geometry().marginsAdded(frame);
        // Right and bottom are clamped first, then left and top. A window larger than the area
        // therefore ends with its top-left corner, and so its title bar, inside the area.
        if (!area.contains(outer)) {
            outer.moveRight(qMin(outer.right(), area.right()));
            outer.moveBottom(qMin(outer.bottom(), area.bottom()));
            outer.moveLeft(qMax(outer.left(), area.left()));
            outer.moveTop(qMax(outer.top(), area.top()));
            w->move(outer.topLeft());
        }
        return false;
    }
};
}

QRect ScreenFit::available(const QWidget *w)
{
    QScreen *s = w ? w->screen() : nullptr;
    if (!s)
        s = QGuiApplication::primaryScreen();
    // With no screen at all, a fixed laptop-sized area is assumed.
    return s ? s->availableGeometry() : QRect(0, 0, 1366, 768);
}

QSize ScreenFit::bounded(const QWidget *w, const QSize &preferred)
{
    const QSize room = available(w).size().shrunkBy(frameOf(w));
    return preferred.boundedTo(room).expandedTo(w->minimumSize());
}

void ScreenFit::fit(QWidget *w, const QSize &preferred)
{
    w->resize(bounded(w, preferred));
    const QRect area = available(w);
    const QMargins frame = frameOf(w);
    QRect outer(QPoint(), w->size().grownBy(frame));
    // Centring can push a window taller than the area above its top. The clamps that follow keep
    // the title bar on screen.
    outer.moveCenter(area.center());
    outer.moveTop(qMax(outer.top(), area.top()));
    outer.moveLeft(qMax(outer.left(), area.left()));
    w->move(outer.topLeft());
}

void ScreenFit::install(QApplication &app) { app.installEventFilter(new FitOnShow(&app)); }
