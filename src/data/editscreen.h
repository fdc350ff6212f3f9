#pragma once
// The screens' side of the data layer: a text box marked with its column's
// length, and the conflict question and hourglass of a row save on a screen.
#include "data/rowedit.h"
#include <QString>

class QLineEdit;
class QWidget;

// A box whose text is stored in table.column is marked with that column's
// length; saving refuses a longer text by name (ColumnFit::check), nothing is cut.
void FitToColumn(QLineEdit *edit, const QString &table, const QString &column);

// A row save's screen over parent: the conflict question as a message box
// (Yes keeps the clerk's values, No takes the stored ones, Cancel does not
// save) and the hourglass while the statements run. The caller adds its
// controls' callbacks.
RowEdit::Screen RowEditScreen(QWidget *parent);
