#pragma once
#include <QList>
#include <QString>
#include <functional>

class TfrmMain;

// The commands of the main window: menu place, caption, right column and
// handler. A command without a handler shows as a disabled menu item.
struct MainCommand {
    QString menu;      // top-level menu caption; empty for toolbar/pop-up only commands
    QString submenu;   // caption of a sub-menu, or empty
    QString caption;   // menu caption with its accelerator
    QString right;     // operator column checked first; empty: none
    std::function<void(TfrmMain *)> run;
    bool separatorBefore = false;
    // The command's key: the caption without its accelerator ("档案登记").
    QString id() const;
};

const QList<MainCommand> &MainCommands();
const MainCommand *FindCommand(const QString &id);
QString StripAccelerator(const QString &caption);
