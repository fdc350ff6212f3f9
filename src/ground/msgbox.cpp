/*
 * Routes every message, file dialog and external open through one process-wide HookState. While
 * hooks are on, messages are recorded and passed to the observer, questions and dialogs take the
 * front of the scripted answer and path queues, and external opens are recorded. Otherwise real
 * modal boxes, file dialogs and xdg-open run. openExternally starts the opener without waiting,
 * and a failure is reported either before it returns or later from the event loop, through the
 * same message path.
 */
#include "ground/msgbox.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <memory>
#include <deque>

namespace {
// Shared by every call in the process. reset clears all of it except on.
struct HookState {
    bool on = false;
    QList<UiHooks::Shown> shown;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> paths;
    QStringList opened;
    bool openFails = false;
    std::function<void(const UiHooks::Shown &)> observer;
};
HookState &hs()
{
    static HookState s;
    return s;
}

QMessageBox::Icon toQt(Msg::Icon i)
{
    switch (i) {
    case Msg::Icon::Information: return QMessageBox::Information;
    case Msg::Icon::Warning: return QMessageBox::Warning;
    case Msg::Icon::Error: return QMessageBox::Critical;
    case Msg::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton show(QWidget *parent, const QString &title, const QString &text, Msg::Icon icon,
                                 QMessageBox::StandardButtons buttons)
{
    HookState &s = hs();
    if (s.on) {
        UiHooks::Shown rec{title, text, icon};
        s.shown.append(rec);
        if (s.observer)
            s.observer(rec);
        // Ok-only boxes answer Ok without taking a scripted answer, so the queue lines up with
        // real questions only. With the queue empty, No is returned when offered, and Cancel
        // otherwise.
        if (buttons == QMessageBox::Ok)
            return QMessageBox::Ok;
        if (s.answers.empty())
            return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel;
        auto b = s.answers.front();
        s.answers.pop_front();
        return b;
    }
    QMessageBox box(toQt(icon), title, text, buttons, parent);
    // Messages carry typed and stored texts: never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Pops one level of any busy override cursor so that the box can be clicked. It is not set
    // back afterwards.
    QApplication::restoreOverrideCursor();
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString takePath()
{
    HookState &s = hs();
    if (s.paths.empty())
        return {};
    QString p = s.paths.front();
    s.paths.pop_front();
    return p;
}
}

void Msg::info(QWidget *p, const QString &t, const QString &x) { show(p, t, x, Icon::Information, QMessageBox::Ok); }
void Msg::warn(QWidget *p, const QString &t, const QString &x) { show(p, t, x, Icon::Warning, QMessageBox::Ok); }
void Msg::error(QWidget *p, const QString &t, const QString &x) { show(p, t, x, Icon::Error, QMessageBox::Ok); }
void Msg::failure(QWidget *p, const QString &x)
{
    // A failure without a text still says that something failed.
    const QString text = x.trimmed().isEmpty() ? QStringLiteral("操作没有完成，原因不明，请重试！") : x;
    show(p, QStringLiteral("错误"), text, Icon::Error, QMessageBox::Ok);
}

bool Msg::ask(QWidget *p, const QString &t, const QString &x, Icon icon)
{
    return show(p, t, x, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QMessageBox::StandardButton Msg::askButtons(QWidget *p, const QString &t, const QString &x,
                                            QMessageBox::StandardButtons b, Icon icon)
{
    return show(p, t, x, icon, b);
}

QString Dialogs::openFile(QWidget *p, const QString &c, const QString &d, const QString &f)
{
    if (hs().on)
        return takePath();
    return QFileDialog::getOpenFileName(p, c, d, f);
}

QString Dialogs::saveFile(QWidget *p, const QString &c, const QString &path, const QString &f)
{
    if (hs().on)
        return takePath();
    return QFileDialog::getSaveFileName(p, c, path, f);
}

QString Dialogs::folder(QWidget *p, const QString &c, const QString &d)
{
    if (hs().on)
        return takePath();
    return QFileDialog::getExistingDirectory(p, c, d);
}

namespace {
void reportOpenFailure(const QString &pathOrUrl)
{
    // An existing path is shown as an absolute native path; a URL or a missing path is shown as
    // given.
    const QString name = QFileInfo::exists(pathOrUrl) ? QDir::toNativeSeparators(QFileInfo(pathOrUrl).absoluteFilePath()) : pathOrUrl;
    Msg::error(nullptr, QStringLiteral("错误"), QStringLiteral("无法打开“%1”：系统中没有可以打开它的程序。").arg(name));
}
}

bool Dialogs::openExternally(const QString &pathOrUrl)
{
    if (hs().on) {
        hs().opened.append(pathOrUrl);
        if (hs().openFails)
            reportOpenFailure(pathOrUrl);
        return !hs().openFails;
    }
    // returned tells whether the callback ran inside openWithDesktop itself, which is a failure
    // found at once, or later from the event loop.
    struct State {
        bool returned = false, failedAtOnce = false;
    };
    auto state = std::make_shared<State>();
    openWithDesktop(pathOrUrl, [pathOrUrl, state](bool ok) {
        if (ok)
            return;
        if (!state->returned)
            state->failedAtOnce = true;
        reportOpenFailure(pathOrUrl);
    });
    state->returned = true;
    // Only a failure reported before openWithDesktop returned makes this false; a later failure
    // only shows its message.
    return !state->failedAtOnce;
}

void Dialogs::openWithDesktop(const QString &pathOrUrl, std::function<void(bool)> done)
{
    const bool local = QFileInfo::exists(pathOrUrl);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // With no opener, or with text that is neither an existing file nor has a URL scheme,
    // done(false) runs before this call returns.
    if (opener.isEmpty() || (!local && QUrl(pathOrUrl).scheme().isEmpty())) {
        done(false);
        return;
    }
    // The process has no parent and deletes itself once it finishes or fails to start.
    auto *p = new QProcess;
    p->setProgram(opener);
    p->setArguments({local ? QFileInfo(pathOrUrl).absoluteFilePath() : pathOrUrl});
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // xdg-open ends at once with a failure when no program takes the file. It
    // may also run the program in the foreground; that program's own exit
    // status, seconds later, is no failure to open.
    QObject::connect(p, &QProcess::finished, p, [p, done, started](int code, QProcess::ExitStatus status) {
        p->deleteLater();
        // A finish after 10 seconds does not call done at all, so the caller hears nothing about
        // it.
        if (started->elapsed() < 10000)
            done(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, done](QProcess::ProcessError e) {
        // A crash is followed by finished, which handles it; FailedToStart emits no finished, so
        // it is handled here.
        if (e == QProcess::FailedToStart) {
            p->deleteLater();
            done(false);
        }
    });
    p->start();
}

void UiHooks::enable(bool on) { hs().on = on; }
bool UiHooks::enabled() { return hs().on; }
// Leaves on as it is and clears only the recorded and scripted state.
void UiHooks::reset()
{
    HookState &s = hs();
    s.shown.clear();
    s.answers.clear();
    s.paths.clear();
    s.opened.clear();
    s.openFails = false;
    s.observer = nullptr;
}
// Returns the live list, so a test can clear or inspect it in place.
QList<UiHooks::Shown> &UiHooks::shown() { return hs().shown; }
void UiHooks::answerNext(QMessageBox::StandardButton b) { hs().answers.push_back(b); }
void UiHooks::pathNext(const QString &p) { hs().paths.push_back(p); }
QStringList &UiHooks::opened() { return hs().opened; }
void UiHooks::failOpens(bool fail) { hs().openFails = fail; }
void UiHooks::onMessage(std::function<void(const Shown &)> f) { hs().observer = std::move(f); }
