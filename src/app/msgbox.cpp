/*
 * Sends every message box and file dialog through one place that has a test mode. With UiHooks
 * enabled nothing is shown: messages are recorded, passed to an optional observer and answered
 * from a queue; file dialogs return queued paths; external opens are only listed. With hooks off,
 * real Qt dialogs are used. All this state is one function-local static reached through hs().
 */
#include "app/msgbox.h"
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>
#include <QFileInfo>
#include <deque>

namespace {
struct HookState {
    bool on = false;
    QList<UiHooks::Shown> shown;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> paths;
    QStringList opened;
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
    // Reached only for a value outside the four handled enumerators.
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
        // A plain OK box answers Ok without using up a queued answer.
        if (buttons == QMessageBox::Ok)
            return QMessageBox::Ok;
        // Example: an unanswered Yes/No question yields No, so Msg::ask returns false; buttons
        // without No yield Cancel.
        if (s.answers.empty())
            return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel;
        auto b = s.answers.front();
        s.answers.pop_front();
        return b;
    }
    QMessageBox box(toQt(icon), title, text, buttons, parent);
    // Messages carry typed and stored texts: never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Removes one level of override cursor, so the box is not shown under a wait cursor.
    QApplication::restoreOverrideCursor();
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString takePath()
{
    HookState &s = hs();
    // An empty queue gives an empty string, as a cancelled Qt file dialog does.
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
void Msg::failure(QWidget *p, const QString &x) { show(p, QStringLiteral("错误"), x, Icon::Error, QMessageBox::Ok); }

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

bool Dialogs::openExternally(const QString &pathOrUrl)
{
    if (hs().on) {
        hs().opened.append(pathOrUrl);
        return true;
    }
    // An existing path is opened as a local file URL; anything else is parsed as a URL.
    QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

void UiHooks::enable(bool on) { hs().on = on; }
bool UiHooks::enabled() { return hs().on; }
// Clears the recorded and queued data and the observer, but leaves the on flag as it is.
void UiHooks::reset()
{
    HookState &s = hs();
    s.shown.clear();
    s.answers.clear();
    s.paths.clear();
    s.opened.clear();
    s.observer = nullptr;
}
QList<UiHooks::Shown> &UiHooks::shown() { return hs().shown; }
void UiHooks::answerNext(QMessageBox::StandardButton b) { hs().answers.push_back(b); }
void UiHooks::pathNext(const QString &p) { hs().paths.push_back(p); }
QStringList &UiHooks::opened() { return hs().opened; }
void UiHooks::onMessage(std::function<void(const Shown &)> f) { hs().observer = std::move(f); }
