#include "mainwindow/help.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(const QString &file, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("使用说明"));
    setAttribute(Qt::WA_DeleteOnClose);
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setOpenExternalLinks(true);
    Browser->setSource(QUrl::fromLocalFile(file));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Browser);
    resize(820, 640);
}

void ShowHelp(QWidget *parent)
{
    const QString file = AppPaths::file(QStringLiteral("help/index.html"));
    if (!QFileInfo::exists(file)) {
        Msg::warn(parent, QStringLiteral("提示"), QStringLiteral("找不到帮助文件“help/index.html”，重新安装软件可能会解决问题。"));
        return;
    }
    auto *w = new THelpWindow(file, parent);
    w->show();
}

void ShowAbout(QWidget *parent)
{
    Msg::info(parent, QStringLiteral("关于..."),
              QStringLiteral("衡川人事档案管理系统\n版本 V4.1 网络版\n\n人事档案、劳动合同、证件、请销假等资料的管理。"));
}

QStringList DeskTools::calculators()
{
    return {"gnome-calculator", "kcalc", "galculator", "xcalc"};
}

QStringList DeskTools::editors()
{
    return {"gedit", "mousepad", "kate", "xed", "leafpad", "featherpad"};
}

QString DeskTools::findFirst(const QStringList &programs)
{
    for (const QString &p : programs) {
        const QString path = QStandardPaths::findExecutable(p);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

static void startFirst(QWidget *parent, const QStringList &list, const QString &what)
{
    const QString path = DeskTools::findFirst(list);
    if (path.isEmpty() || !QProcess::startDetached(path, {})) {
        Msg::info(parent, QStringLiteral("提示"),
                  QStringLiteral("没有找到可用的%1程序，请先安装以下任一程序：").arg(what) + list.join(QStringLiteral("、")));
    }
}

void DeskTools::startCalculator(QWidget *parent) { startFirst(parent, calculators(), QStringLiteral("计算器")); }
void DeskTools::startEditor(QWidget *parent) { startFirst(parent, editors(), QStringLiteral("记事本")); }
