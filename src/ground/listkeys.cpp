/*
 * Binds the list commands to keys. Shortcuts on the screen catch the keys that work anywhere in
 * the window, and an event filter on the list catches Enter and Del, so those two act only while
 * the list has the focus. Each key hands a Command to the caller's function. installButtons
 * supplies a function that presses the first enabled toolbar button found under the names
 * buttonsOf gives, or closes the screen for Close when no such button exists.
 */
#include "ground/listkeys.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace {
using ListKeys::Command;

// Enter and Del act on the list's rows while the list has the focus (Del in
// a text box stays the box's own).
class ListOnlyKeys : public QObject {
public:
    ListOnlyKeys(QAbstractItemView *list, std::function<void(Command)> run) : QObject(list), m_run(std::move(run)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        // Any modifier other than the keypad one lets the key through to the list, so Shift+Del or
        // Ctrl+Enter keep their usual meaning, while keypad Enter still edits.
        if (k->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_run(Command::Edit);
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            m_run(Command::Delete);
            return true;
        }
        return false;
    }

private:
    std::function<void(Command)> m_run;
};
}

void ListKeys::install(QWidget *screen, QAbstractItemView *list, std::function<void(Command)> run, bool closes)
{
    const QList<QPair<QKeySequence, Command>> keys = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), Command::New},   {QKeySequence(Qt::Key_F2), Command::Edit},
        {QKeySequence(Qt::CTRL | Qt::Key_F), Command::Find},
        {QKeySequence(Qt::Key_F5), Command::Refresh},         {QKeySequence(Qt::CTRL | Qt::Key_P), Command::Print},
        {QKeySequence(Qt::Key_Escape), Command::Close}};
    for (const auto &k : keys) {
        // With closes false, no Escape shortcut is made and the key is left to whatever holds it.
        if (k.second == Command::Close && !closes)
            continue;
        auto *s = new QShortcut(k.first, screen);
        // The name carries the key's portable text, for example "ListKey_Ctrl+N", so each shortcut
        // can be found by its key.
        s->setObjectName(QStringLiteral("ListKey_") + k.first.toString(QKeySequence::PortableText));
        s->setContext(Qt::WindowShortcut);
        const Command c = k.second;
        // The command is copied per shortcut, and run is captured by value so that it outlives
        // this call.
        QObject::connect(s, &QShortcut::activated, screen, [run, c] { run(c); });
    }
    if (list)
        list->installEventFilter(new ListOnlyKeys(list, run));
}

QStringList ListKeys::buttonsOf(Command c)
{
    switch (c) {
    case Command::New:
        return {QStringLiteral("AddBtn"), QStringLiteral("TBtnAdd")};
    case Command::Edit:
        return {QStringLiteral("EditBtn"), QStringLiteral("TBtnModify")};
    case Command::Delete:
        return {QStringLiteral("DeleteBtn"), QStringLiteral("TBtnDelete")};
    case Command::Find:
        return {QStringLiteral("SearchBtn")};
    case Command::Refresh:
        return {QStringLiteral("RefreshBtn")};
    case Command::Print:
        return {QStringLiteral("PrintBtn"), QStringLiteral("PirntBtn")};
    case Command::Close:
        return {QStringLiteral("CloseBtn"), QStringLiteral("ExitBtn"), QStringLiteral("TBtnClose")};
    }
    return {};
}

void ListKeys::installButtons(QWidget *screen, QAbstractItemView *list)
{
    install(screen, list, [screen](Command c) {
        for (const QString &name : buttonsOf(c))
            if (auto *b = screen->findChild<QAbstractButton *>(name)) {
                if (b->isEnabled())
                    b->click();
                return;
            }
        if (c == Command::Close)
            screen->close();
    });
}
