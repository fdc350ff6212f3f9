/*
 * Implements the editing dialog for the record under the record list's current row. showCurrent
 * reads that row fresh from baseinfo by id, falling back to the list's own values, shows it, and
 * keeps a snapshot of the controls plus a RowEdit baseline. save() checks the input and refuses a
 * number held by another record. It then writes only the changed columns through RowEdit when a
 * baseline exists, or the whole row otherwise. Afterwards it puts the saved number into the list
 * row and reselects it. The navigation buttons go through leaveCurrent, which offers to save a
 * modified record before moving.
 */
#include "records/baseedit.h"
#include "data/rights.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "records/recordlinks.h"
#include "records/recordlist.h"
#include "records/records.h"
#include "data/editscreen.h"
#include "ground/waitcursor.h"
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>

using namespace RecordRules;

TfrmBaseedit::TfrmBaseedit(QWidget *parent) : TRecordForm(true, parent)
{
    setObjectName(QStringLiteral("frmBaseedit"));
    setWindowTitle(QStringLiteral("人事档案信息修改"));
    connect(addToolButton(QStringLiteral("SaveBtn"), QStringLiteral("保存(&S)")), &QToolButton::clicked, this,
            [this] { SaveBtnClick(); });
    connect(addToolButton(QStringLiteral("CancelBtn"), QStringLiteral("取消(&C)")), &QToolButton::clicked, this,
            &QDialog::reject);
    connect(addToolButton(QStringLiteral("ToolButton1"), QStringLiteral("首记录")), &QToolButton::clicked, this,
            &TfrmBaseedit::ToolButton1Click);
    connect(addToolButton(QStringLiteral("ToolButton4"), QStringLiteral("上一个")), &QToolButton::clicked, this,
            &TfrmBaseedit::ToolButton4Click);
    connect(addToolButton(QStringLiteral("ToolButton5"), QStringLiteral("下一个")), &QToolButton::clicked, this,
            &TfrmBaseedit::ToolButton5Click);
    connect(addToolButton(QStringLiteral("ToolButton6"), QStringLiteral("末记录")), &QToolButton::clicked, this,
            &TfrmBaseedit::ToolButton6Click);
    connect(addToolButton(QStringLiteral("printBtn"), QStringLiteral(" 预览卡片 ")), &QToolButton::clicked, this,
            &TfrmBaseedit::printBtnClick);
    connect(addToolButton(QStringLiteral("RepostEditBtn"), QStringLiteral("报表修改")), &QToolButton::clicked, this,
            &TfrmBaseedit::RepostEditBtnClick);
    toolbarLayout()->addStretch();

    m_tabs->setCurrentIndex(0);
    applyCaptions();
    fillLists();
    showCurrent();
}

// The shared record list may be absent, so every caller checks for null.
DBGridEh *TfrmBaseedit::grid() const { return RecordList::list(); }

// m_shown is taken after each show and each save, so only edits made since then count as
// modifications.
bool TfrmBaseedit::isModified() const { return snapshot() != m_shown; }

void TfrmBaseedit::showCurrent()
{
    DBGridEh *g = grid();
    // Without a list or a current row nothing is shown, and m_id keeps its value.
    if (!g || g->currentRow() < 0)
        return;
    const int row = g->currentRow();
    QVariantMap values;
    m_id = g->gridModel()->value(row, QStringLiteral("id")).toInt();
    try {
        // The row as stored now (another workstation may have changed it).
        QSqlQuery q = DM->run(QStringLiteral("select * from baseinfo where id=?"), {m_id});
        if (q.next()) {
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                values.insert(r.fieldName(i), q.value(i));
        }
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    const bool read = !values.isEmpty();
    // When the read failed or found no row, the list row's values stand in, and m_row stays unset
    // below.
    if (!read)
        values = g->gridModel()->rowValues(row);
    showValues(values);
    // The number's column is found whatever the case of its field name. m_oldBid is later used to
    // tell whether the number was changed.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(QLatin1String("BID"), Qt::CaseInsensitive) == 0)
            m_oldBid = it.value().toString();
    m_shown = snapshot();
    // The row as read and as the controls give it back: a save writes what differs.
    m_row = RowEdit(QStringLiteral("baseinfo"));
    // With values from the list there is no stored baseline, so a save rewrites the whole row.
    if (!read)
        return;
    try {
        QVariantMap shown = withPhoto(collectValues(), photo());
        QVariantMap stored;
        // Each control's value is paired with the stored value of the column of the same name,
        // compared without case and kept under the control's key.
        for (auto it = shown.begin(); it != shown.end(); ++it)
            for (auto v = values.begin(); v != values.end(); ++v)
                if (v.key().compare(it.key(), Qt::CaseInsensitive) == 0)
                    stored.insert(it.key(), v.value());
        // The picture as stored: a save stores it in its normal form.
        for (const char *c : {"p_type", "photo"})
            shown.insert(QString::fromLatin1(c), stored.value(QString::fromLatin1(c)));
        m_row.setOriginal(m_id, stored, shown);
    } catch (const RuleError &) {
        // A stored value the controls cannot give back: the save writes the whole row.
    }
}

RowEdit::Screen TfrmBaseedit::screen()
{
    RowEdit::Screen s = RowEditScreen(this);
    // RowEdit compares collected values with the baseline and shows stored ones through these
    // callbacks. photo and p_type share one caption, and a stored photo is decoded with jpg as its
    // default type.
    s.collect = [this] { return withPhoto(collectValues(), photo()); };
    s.caption = [this](const QString &column) {
        if (column == QLatin1String("photo") || column == QLatin1String("p_type"))
            return QStringLiteral("照片");
        return columnCaption(column).remove(QLatin1Char(' '));
    };
    s.show = [this](const QString &column, const QVariant &stored) {
        if (column == QLatin1String("photo"))
            setPhoto(decodeStored(stored.toByteArray(), QStringLiteral("jpg")));
        else if (column != QLatin1String("p_type"))
            showColumn(column, stored);
    };
    s.text = [](const QString &column, const QVariant &v, bool stored) {
        if (column == QLatin1String("photo") || column == QLatin1String("p_type")) {
            // Pictures are described in words rather than bytes. The stored flag tells the
            // record's picture from the one chosen on screen.
            if (v.isNull() || (column == QLatin1String("photo") && v.toByteArray().isEmpty()))
                return QStringLiteral("无照片");
            return stored ? QStringLiteral("另一张照片") : QStringLiteral("您选的照片");
        }
        return RowEdit::plainText(v);
    };
    return s;
}

bool TfrmBaseedit::SaveBtnClick() { return save(true); }

bool TfrmBaseedit::save(bool closeAfter)
{
    if (!checkNumberAndName() || !checkDates())
        return false;
    const QString typed = edit(QStringLiteral("IDEdt"))->text().trimmed();
    try {
        // The duplicate search runs only when the number was changed, and it leaves this record's
        // own id out.
        if (typed != m_oldBid && numberTaken(typed, m_id)) {
            refuseDuplicate();
            return false;
        }
        if (m_row.isSet()) {
            // A row gone meanwhile is saved as before: nothing left to update.
            if (updateChanged(m_row, screen(), photo()) == RowEdit::Outcome::Cancelled)
                return false;
        } else {
            const QVariantMap values = collectValues();
            WaitCursor wait;
            // The old number goes along with the id so that the update can find the record under
            // the number it had.
            RetryOnConflict([&] { updateRecord(m_id, m_oldBid, values, photo()); });
        }
    } catch (const DuplicateNumber &) {
        refuseDuplicate();
        return false;
    } catch (const RuleError &e) {
        Msg::failure(this, e.message());
        return false;
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return false;
    }
    // The number the record holds now (it may have been changed elsewhere).
    QString bid = edit(QStringLiteral("IDEdt"))->text().trimmed();
    try {
        // A failed read is ignored, and the typed number stands.
        const QVariant stored = DM->scalar(QStringLiteral("select BID from baseinfo where id=?"), {m_id});
        if (stored.isValid())
            bid = stored.toString();
    } catch (const DbError &) {
    }
    m_oldBid = bid;
    // A new baseline, so the record just saved no longer counts as modified.
    m_shown = snapshot();
    if (DBGridEh *g = grid()) {
        // The list row carries the new number first, so the list's owner
        // updates this row rather than adding one.
        auto rowOfId = [g, this] {
            // A linear search for the row by id, giving -1 when the list no longer holds it. It
            // runs again after the announcement because the row's index may differ by then.
            for (int r = 0; r < g->gridModel()->rowCount(); ++r)
                if (g->gridModel()->value(r, QStringLiteral("id")).toInt() == m_id)
                    return r;
            return -1;
        };
        g->gridModel()->updateRow(rowOfId(), {{QStringLiteral("BID"), bid}});
        RecordList::announceSaved(bid);
        // Keep the list on the record just saved.
        if (const int r = rowOfId(); r >= 0)
            g->selectRow(r);
    } else {
        RecordList::announceSaved(bid);
    }
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("保存成功！"));
    // Saves started from navigation pass false, so the dialog stays open and the move goes on.
    if (closeAfter)
        accept();
    return true;
}

bool TfrmBaseedit::leaveCurrent()
{
    // A typed date is taken (or refused) before the record is left.
    if (!DateEdit::takeTypedIn(this))
        return false;
    if (!isModified())
        return true;
    const auto b = Msg::askButtons(this, QStringLiteral("提示"), QStringLiteral("当前记录已经修改，是否保存修改？"),
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Yes goes on only if the save succeeds, and No discards the edits. Cancel, or closing the
    // question, stays on the record.
    if (b == QMessageBox::Yes)
        return save(false);
    return b == QMessageBox::No;
}

void TfrmBaseedit::moveTo(int row)
{
    DBGridEh *g = grid();
    // Rows outside the list are ignored; this also covers the -1 that the last-record button gives
    // for an empty list.
    if (!g || row < 0 || row >= g->gridModel()->rowCount())
        return;
    if (!leaveCurrent())
        return;
    // The list's selection moves first, and showCurrent reads the record from the list's new
    // current row.
    g->selectRow(row);
    showCurrent();
}

void TfrmBaseedit::ToolButton1Click() { moveTo(0); }
void TfrmBaseedit::ToolButton6Click()
{
    if (grid())
        moveTo(grid()->gridModel()->rowCount() - 1);
}
void TfrmBaseedit::ToolButton4Click()
{
    if (!grid())
        return;
    const int r = grid()->currentRow();
    if (r <= 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("已经到第一条记录了！"));
        return;
    }
    moveTo(r - 1);
}
void TfrmBaseedit::ToolButton5Click()
{
    if (!grid())
        return;
    const int r = grid()->currentRow();
    if (r >= grid()->gridModel()->rowCount() - 1) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("已经到最后一条记录了！"));
        return;
    }
    moveTo(r + 1);
}

// The card is printed for the number in the field, which may not be saved yet.
void TfrmBaseedit::printBtnClick() { RecordLinks::printCard(this, edit(QStringLiteral("IDEdt"))->text().trimmed()); }

void TfrmBaseedit::RepostEditBtnClick()
{
    // Designing the card requires the right; Rights::check is given the dialog as parent.
    if (Rights::check(QStringLiteral("modify_edit_report"), this))
        RecordLinks::designCard(this);
}

void OpenEditing(QWidget *parent)
{
    DBGridEh *g = RecordList::list();
    if (!g || g->gridModel()->rowCount() == 0) {
        Msg::info(parent, QStringLiteral("提示"), QStringLiteral("没有要修改的档案数据！"));
        return;
    }
    // With no current row the first row is selected, so the dialog has a record to show.
    if (g->currentRow() < 0)
        g->selectRow(0);
    // The current number goes into SelectedKey before the dialog opens.
    SelectedKey = g->currentValue(QStringLiteral("BID")).toString();
    TfrmBaseedit frm(parent);
    frm.exec();
}
