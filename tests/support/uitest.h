#pragma once
// Small helpers the screen tests share: boxes and buttons by objectName,
// shown messages, grid columns and query rows as text.
#include "data/hcdata.h"
#include "grid/dbgrid.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace UiTest {
// A shown message as UiHooks records it: "title|text".
inline QString msg(const QString &title, const QString &text) { return title + QLatin1Char('|') + text; }

inline void click(QWidget *w, const char *name)
{
    auto *b = w->findChild<QAbstractButton *>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    b->click();
}

// Focuses the box and puts the text in.
inline void type(QWidget *w, const char *box, const QString &text)
{
    auto *e = w->findChild<QLineEdit *>(QString::fromLatin1(box));
    QVERIFY2(e, box);
    e->setFocus();
    e->setText(text);
}

// Leaves the box the way Tab does.
inline void leave(QWidget *w, const char *box)
{
    auto *e = w->findChild<QLineEdit *>(QString::fromLatin1(box));
    QVERIFY2(e, box);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(e, &out);
}

// Types into the box and leaves it.
inline void typeAndLeave(QWidget *w, const char *box, const QString &text)
{
    type(w, box, text);
    leave(w, box);
}

// A field's caption as renamed on the captions screen (zdsz; sg cleared).
inline void renameField(const char *zd, const QString &caption)
{
    DM->exec(QStringLiteral("update zdsz set zd_name=?, sg=0 where biao='baseinfo' and zd=?"),
             {caption, QString::fromLatin1(zd)});
}

// The text of a box, a drop-down or a memo.
inline QString text(QWidget *w, const char *box)
{
    if (auto *c = w->findChild<QComboBox *>(QString::fromLatin1(box)))
        return c->currentText();
    if (auto *m = w->findChild<QPlainTextEdit *>(QString::fromLatin1(box)))
        return m->toPlainText();
    return w->findChild<QLineEdit *>(QString::fromLatin1(box))->text();
}

// A field of every row of a grid as shown.
inline QStringList shown(const DBGridEh *g, const char *field)
{
    QStringList out;
    for (int r = 0; r < g->gridModel()->rowCount(); ++r)
        out << GridModel::displayText(g->gridModel()->value(r, QString::fromLatin1(field)));
    return out;
}

// Rows of a statement, fields joined by "|", NULL as "NULL".
inline QStringList rows(const QString &sql, const QVariantList &binds = {})
{
    QStringList out;
    QSqlQuery q = DM->run(sql, binds);
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < q.record().count(); ++i)
            r << (q.value(i).isNull() ? QStringLiteral("NULL") : GridModel::displayText(q.value(i)));
        out << r.join('|');
    }
    return out;
}

inline int count(const QString &sql, const QVariantList &binds = {}) { return DM->scalar(sql, binds).toInt(); }
}  // namespace UiTest
