/*
 * Ties screens to the data layer. It limits a text box to its column's length, looked up through
 * DM, and builds a RowEdit::Screen whose ask callback is a three-button message box and whose busy
 * callback sets the wait cursor.
 */
#include "data/editscreen.h"
#include "data/hcdata.h"
#include "ground/columnfit.h"
#include "ground/msgbox.h"
#include <QApplication>

void FitToColumn(QLineEdit *edit, const QString &table, const QString &column)
{
    // With no box, no DM or no open connection, and also when the lookup throws, the box keeps no
    // limit.
    if (!edit || !DM || !DM->isConnected())
        return;
    int n = 0;
    try {
        n = DM->columnLength(table, column);
    } catch (const DbError &) {
        return;
    }
    // Not cut while typed or pasted: saving checks the limit (ColumnFit::check).
    if (n > 0)
        ColumnFit::setLimit(edit, n);
}

RowEdit::Screen RowEditScreen(QWidget *parent)
{
    RowEdit::Screen s;
    s.ask = [parent](const QString &text) {
        switch (Msg::askButtons(parent, QStringLiteral("提示"), text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return RowEdit::Answer::Mine;
        case QMessageBox::No:
            return RowEdit::Answer::Stored;
        default:
            return RowEdit::Answer::Cancel;
        }
    };
    // Override cursors stack in Qt, so each busy(true) needs its own busy(false) to restore the
    // cursor.
    s.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return s;
}
