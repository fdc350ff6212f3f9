/*
 * Answers whether the current operator holds a right by reading that operator's flag column from
 * the operator table each time. check() wraps has() and shows the messages.
 */
#include "data/rights.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include <QRegularExpression>

QString Rights::refusal() { return QStringLiteral("对不起，您没有这个权限！"); }

bool Rights::has(const QString &column)
{
    // Column names come from the program's own tables; anything else is refused.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A column name cannot be bound, so only a plain identifier is put into the statement text.
    if (!ident.match(column).hasMatch())
        return false;
    QSqlQuery q = DM->run(QStringLiteral("select `%1` from operator where username=?").arg(column), {CurrentOperator});
    return q.next() && q.value(0).toInt() != 0;
}

bool Rights::check(const QString &column, QWidget *parent)
{
    try {
        if (has(column))
            return true;
    } catch (const DbError &e) {
        Msg::failure(parent, e.message());
        return false;
    }
    Msg::info(parent, QStringLiteral("提示"), refusal());
    return false;
}
