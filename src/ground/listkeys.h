#pragma once
// The keyboard commands of a list screen, the same on every list: Ctrl+N new,
// Enter (in the list) or F2 edit, Del (in the list) delete, Ctrl+F find, F5 refresh,
// Ctrl+P print, Escape close (from anywhere in the screen while no editor
// or drop-down takes the key). The menus and toolbars stay as they are.
#include <QStringList>
#include <functional>

class QAbstractItemView;
class QWidget;

namespace ListKeys {
enum class Command { New, Edit, Delete, Find, Refresh, Print, Close };

// Runs each key's command through run (commands the screen does not offer
// are simply ignored there).
// closes: Escape is one of the keys (a window that holds other screens leaves
// Escape to them).
void install(QWidget *screen, QAbstractItemView *list, std::function<void(Command)> run, bool closes = true);
// The same through the screen's toolbar buttons: a key presses the button of
// its command (by objectName: AddBtn, EditBtn, DeleteBtn, SearchBtn,
// RefreshBtn, PrintBtn or PirntBtn, CloseBtn) when the screen has it and it
// is enabled; the buttons' own rights checks and messages follow.
void installButtons(QWidget *screen, QAbstractItemView *list);
// The objectNames of the buttons a command presses.
QStringList buttonsOf(Command c);
}
