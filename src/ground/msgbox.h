#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every message box, file dialog and "open with the associated program" of
// the program goes through here, so tests can script answers and read back
// what was shown.
namespace Msg {
enum class Icon { Information, Warning, Error, Question };

void info(QWidget *parent, const QString &title, const QString &text);
void warn(QWidget *parent, const QString &title, const QString &text);
void error(QWidget *parent, const QString &title, const QString &text);
// The platform's standard error box for a failure's own message (never empty).
void failure(QWidget *parent, const QString &text);
// Yes/No question; true on Yes.
bool ask(QWidget *parent, const QString &title, const QString &text, Icon icon = Icon::Question);
// Question with the given buttons; returns the button chosen.
QMessageBox::StandardButton askButtons(QWidget *parent, const QString &title, const QString &text,
                                       QMessageBox::StandardButtons buttons, Icon icon = Icon::Question);
}

namespace Dialogs {
QString openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString saveFile(QWidget *parent, const QString &caption, const QString &path, const QString &filter);
QString folder(QWidget *parent, const QString &caption, const QString &dir);
// Opens a file or address with the program associated with it; when nothing
// can open it, says so in a message naming the file. False when it failed at once.
bool openExternally(const QString &pathOrUrl);
// The desktop's opener (xdg-open) started on a file or address; done(false)
// when it is missing or reports at once that no program takes the file.
void openWithDesktop(const QString &pathOrUrl, std::function<void(bool)> done);
}

namespace UiHooks {
struct Shown {
    QString title;
    QString text;
    Msg::Icon icon;
};
// While enabled, nothing modal is shown: messages are recorded, questions take
// the next scripted answer (No when none is left), dialogs the next scripted path
// (empty = cancelled), external opens are recorded.
void enable(bool on);
bool enabled();
void reset();
QList<Shown> &shown();
void answerNext(QMessageBox::StandardButton b);
void pathNext(const QString &path);
QStringList &opened();
// While set, external opens are recorded and then fail.
void failOpens(bool fail);
// Optional observer called for every message (tests can act at that moment).
void onMessage(std::function<void(const Shown &)> f);
}
