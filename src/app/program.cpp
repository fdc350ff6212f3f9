#include "access/login.h"
#include "access/password.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "app/programfolder.h"
#include "app/quitsignals.h"
#include "app/singleinstance.h"
#include "app/loginnetset.h"
#include "app/splash.h"
#include "app/standardui.h"
#include "data/earlyserver.h"
#include "data/hcdata.h"
#include "mainwindow/mainwindow.h"
#include "maintenance/backup.h"
#include "reference/companyname.h"
#include "reference/settings.h"
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QScreen>
#include <memory>

namespace {
class ProgramHost : public MainWindowHost {
public:
    // The super user names the company at the first login.
    bool login(QWidget *parent) override
    {
        if (!RunLogin(parent))
            return false;
        CompanyName::askWhenUnset(parent);
        return true;
    }
    // The backup offer after the exit question.
    void beforeExit(QWidget *parent) override { OfferBackupAtExit(parent); }
};

ProgramHost g_host;
}

// The program once its folder is claimed and its server started (main.cpp):
// loaded then, so that the server's start runs while the libraries load.
extern "C" Q_DECL_EXPORT int hcRunProgram(int argc, char *argv[], int claimed)
{
    const auto claim = SingleInstance::Claim(claimed);
    QApplication app(argc, argv);
    // The first character of the program file's name unchanged, the rest lower-cased.
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    app.setApplicationName(base.left(1) + base.mid(1).toLower());
    installStandardUi(app);
    installQuitSignals();

    SingleInstance guard(AppPaths::programDir());
    if (claim == SingleInstance::Claim::Taken) {
        // Another copy is running or starting this very moment.
        guard.askFirstToRaise(5000);
        return 0;
    }
    if (guard.anotherRunning()) {
        EarlyServer::stop();
        return 0;
    }
    guard.listen();
    // An installation keeps each account's program folder in its data directory.
    if (AppPaths::isInstalled()) {
        QString error;
        if (!ProgramFolder::prepare(AppPaths::programDir(), AppPaths::shippedDir(), &error)) {
            EarlyServer::stop();
            Msg::failure(nullptr, QStringLiteral("无法建立程序文件夹：") + error);
            return 0;
        }
    }
    app.setWindowIcon(QIcon(AppPaths::file(QStringLiteral("hcperson.png"))));

    auto splash = std::make_unique<TSplashForm>();
    splash->show();
    splash->repaint();
    splash->SetStatusText(QStringLiteral("准备启动..."));

    if (quitRequested()) {
        EarlyServer::stop();
        return 0;
    }
    TDM dm;
    // The main window is made while the server starts; it reads nothing before it is shown.
    auto w = std::make_unique<TfrmMain>();
    // Laid out for the screen while the server starts (also filling it
    // where no window manager maximises it): showing it then only maps it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        w->setGeometry(screen->availableGeometry());
    w->ensurePolished();
    w->layout()->activate();
    w->winId();
    if (!StartDataModule(dm, [&splash](const QString &text) { splash->SetStatusText(text); }) || quitRequested())
        return 0;
    try {
        Settings::forgetShippedCompanyName();
    } catch (const DbError &e) {
        Msg::failure(nullptr, e.message());
        return 0;
    }

    TfrmMain::setHost(&g_host);
    if (quitRequested())
        return 0;
    guard.setWindow(w.get());
    splash.reset();
    w->showMaximized();
    const int rc = app.exec();
    return rc;
}
