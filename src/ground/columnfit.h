#pragma once
// Text boxes bound to a column of limited length. A box is never cut short
// (a pasted text stays whole); saving refuses a text that does not fit, with
// a message naming the box and its limit.
class QLineEdit;
class QString;
class QWidget;

namespace ColumnFit {
// Marks the box as holding at most chars characters.
void setLimit(QLineEdit *edit, int chars);
int limit(const QLineEdit *edit);
// The box's caption as the clerk reads it: its label without the colon.
QString caption(const QLineEdit *edit);
// The first marked box of the screen whose text is too long: message
// "<caption>超过了<n>个字，不能保存！" (title "提示"), the box focused, false.
bool check(QWidget *screen);
}
