/*
 * Small dialog helpers built on event filters. One filter turns Enter into a Tab press so the
 * focus moves on. Another selects a line edit's whole text after a mouse click. textToolButton
 * builds a flat, text-only toolbar button with a minimum width.
 */
#include "ground/uiutil.h"
#include "ground/enterkey.h"
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace {
class EnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(ev);
        if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            return false;
        auto *w = qobject_cast<QWidget *>(obj);
        // Buttons keep Enter so that it presses them. Widgets that AccessUi::takesEnter accepts
        // also keep it.
        if (!w || qobject_cast<QAbstractButton *>(w) || AccessUi::takesEnter(w))
            return false;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // A synthetic Tab sent to the widget lets Qt's own focus handling choose the next control.
        // Returning true swallows the original Enter.
        QCoreApplication::sendEvent(w, &tab);
        return true;
    }
};

class ClickSelectFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::MouseButtonRelease)
            if (auto *e = qobject_cast<QLineEdit *>(obj))
                QTimer::singleShot(0, e, &QLineEdit::selectAll);
        return false;
    }
};
}

void UiUtil::enterMovesFocus(QWidget *dialog)
{
    // One filter, owned by the dialog, serves every child. Only widgets that exist at the time of
    // the call get it, so the dialog must be fully built first.
    auto *f = new EnterFilter(dialog);
    for (QWidget *w : dialog->findChildren<QWidget *>())
        if (!qobject_cast<QAbstractButton *>(w))
            w->installEventFilter(f);
}

void UiUtil::selectAllOnClick(QLineEdit *edit) { edit->installEventFilter(new ClickSelectFilter(edit)); }

QToolButton *UiUtil::textToolButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumWidth(64);
    return b;
}
