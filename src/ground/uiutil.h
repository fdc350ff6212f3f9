#pragma once
#include <QObject>

class QWidget;
class QLineEdit;
class QToolButton;
class QString;

namespace UiUtil {
// Enter moves the focus to the next control (Enter on a button still presses it;
// a several-line box takes Enter as a new line).
void enterMovesFocus(QWidget *dialog);
// Clicking the box selects its whole text.
void selectAllOnClick(QLineEdit *edit);
// A text-only toolbar button of a list screen.
QToolButton *textToolButton(QWidget *parent, const char *name, const QString &text);
}
