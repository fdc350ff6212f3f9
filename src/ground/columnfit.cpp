/*
 * Guards text boxes bound to a column: a limit kept as a dynamic property on each box, checked
 * only when the screen is saved. check() walks the screen's line edits in turn and compares each
 * text's code point count with its limit. On the first box over its limit, it names the box by its
 * caption, brings forward the page holding it and selects its text. The caption is taken from a
 * label whose buddy is the box, else from the label before the box in its layout, else from the
 * box's object name.
 */
#include "ground/columnfit.h"
#include "ground/msgbox.h"
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>

namespace {
const char *const kLimit = "columnLimit";

// Characters as the database counts them (a character outside the basic plane is one).
int stored(const QString &text) { return int(text.toUcs4().size()); }

QString plainCaption(QString t)
{
    // Removes a bracketed accelerator first, then any lone ampersand, then half- and full-width
    // colons and spaces: "姓名(&N)：" becomes "姓名".
    static const QRegularExpression accel(QStringLiteral("\\(&.\\)"));
    t.remove(accel);
    t.remove(QLatin1Char('&'));
    for (const QChar c : {QChar(u'：'), QChar(u':'), QChar(u' '), QChar(u'\u3000')})
        t.remove(c);
    return t.trimmed();
}

// The layout holding w, searched from l down.
QLayout *holder(QLayout *l, QWidget *w)
{
    if (!l)
        return nullptr;
    if (l->indexOf(w) >= 0)
        return l;
    // Recurses into nested layouts only; a widget item has no layout, so the recursive call gives
    // null for it.
    for (int i = 0; i < l->count(); ++i)
        if (QLayout *found = holder(l->itemAt(i)->layout(), w))
            return found;
    return nullptr;
}

// The label just before w in its row.
QLabel *labelBefore(QWidget *w)
{
    QWidget *p = w->parentWidget();
    QLayout *l = p ? holder(p->layout(), w) : nullptr;
    if (!l)
        return nullptr;
    const int at = l->indexOf(w);
    if (auto *g = qobject_cast<QGridLayout *>(l)) {
        int row, col, rs, cs;
        g->getItemPosition(at, &row, &col, &rs, &cs);
        // In a grid only the cell to the left in the same row counts, so a box in column 0 has no
        // label here.
        QLayoutItem *it = col > 0 ? g->itemAtPosition(row, col - 1) : nullptr;
        return it ? qobject_cast<QLabel *>(it->widget()) : nullptr;
    }
    if (qobject_cast<QBoxLayout *>(l) && at > 0)
        return qobject_cast<QLabel *>(l->itemAt(at - 1)->widget());
    return nullptr;
}

// Brings the page holding w to the front (a box on a tab not shown).
void reveal(QWidget *w)
{
    // Every stacked widget between w and its window shows the child that holds w, so a box on a
    // tab inside another tab comes forward too.
    for (QWidget *c = w; c && !c->isWindow(); c = c->parentWidget())
        if (auto *s = qobject_cast<QStackedWidget *>(c->parentWidget()))
            s->setCurrentWidget(c);
}
}

void ColumnFit::setLimit(QLineEdit *edit, int chars)
{
    if (edit)
        edit->setProperty(kLimit, chars);
}

int ColumnFit::limit(const QLineEdit *edit) { return edit ? edit->property(kLimit).toInt() : 0; }

QString ColumnFit::caption(const QLineEdit *edit)
{
    QWidget *box = const_cast<QLineEdit *>(edit);
    if (auto *c = qobject_cast<QComboBox *>(box->parentWidget()))
        box = c;  // the text part of an editable drop-down
    if (QWidget *win = box->window())
        for (QLabel *l : win->findChildren<QLabel *>())
            if (l->buddy() == box)
                return plainCaption(l->text());
    if (QLabel *l = labelBefore(box))
        return plainCaption(l->text());
    return box->objectName();
}

bool ColumnFit::check(QWidget *screen)
{
    for (QLineEdit *e : screen->findChildren<QLineEdit *>()) {
        const int n = limit(e);
        // A box with no limit, unset or 0, is skipped.
        if (n <= 0 || stored(e->text()) <= n)
            continue;
        Msg::info(screen, QStringLiteral("提示"), QStringLiteral("%1超过了%2个字，不能保存！").arg(caption(e)).arg(n));
        reveal(e);
        e->setFocus();
        e->selectAll();
        return false;
    }
    return true;
}
