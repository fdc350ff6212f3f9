#pragma once
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <functional>

namespace AccessUi {
// A several-line box being typed in keeps Enter for a new line.
inline bool takesEnter(const QWidget *w)
{
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return !p->isReadOnly();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return !t->isReadOnly();
    return false;
}

// Enter (either key) in w runs action and goes no further.
inline void onEnter(QWidget *w, std::function<void()> action)
{
    class Filter : public QObject {
    public:
        Filter(QObject *parent, std::function<void()> a) : QObject(parent), m_action(std::move(a)) {}
        bool eventFilter(QObject *, QEvent *ev) override
        {
            if (ev->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent *>(ev)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            m_action();
            return true;
        }

    private:
        std::function<void()> m_action;
    };
    w->installEventFilter(new Filter(w, std::move(action)));
}

// Enter in from moves the focus to to.
inline void enterFocuses(QWidget *from, QWidget *to)
{
    onEnter(from, [to] { to->setFocus(Qt::OtherFocusReason); });
}
}
