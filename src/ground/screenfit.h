#pragma once
// Windows that fit the desktop: a screen asks for its preferred size and gets
// at most the screen's free area (a 1366×768 laptop), centred on it.
#include <QRect>
#include <QSize>

class QApplication;
class QWidget;

namespace ScreenFit {
// The free desktop area of the screen the window is on (the primary screen
// before it is shown).
QRect available(const QWidget *w);
// The window's size: preferred, bounded by the free area less the window frame.
QSize bounded(const QWidget *w, const QSize &preferred);
// Resizes the window to its bounded preferred size and centres it.
void fit(QWidget *w, const QSize &preferred);
// Every top-level window that would run off its screen when shown is made to
// fit and moved onto it (as far as its minimum size allows).
void install(QApplication &app);
}
