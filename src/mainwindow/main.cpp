#include "mainwindow/main.h"

TfrmMain *frmMain = nullptr;

QString TfrmMain::caption() { return QStringLiteral("衡川人事档案管理系统  V4.1 网络版"); }

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(caption());
    frmMain = this;
}
