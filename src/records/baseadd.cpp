/*
 * Implements the registration dialog on TRecordForm. The constructor adds Save and Cancel and
 * calls FormShow, which sets defaults, fills the lists and proposes a number. Save checks the
 * number, name and dates, refuses a number already taken, and inserts the record with a retry on
 * cluster conflicts. It then announces the saved number and clears the form for the next employee,
 * keeping a few fields.
 */
#include "records/baseadd.h"
#include "data/clock.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "records/recordlist.h"
#include "records/records.h"
#include "ground/waitcursor.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace RecordRules;

TfrmBaseAdd::TfrmBaseAdd(QWidget *parent) : TRecordForm(false, parent)
{
    setObjectName(QStringLiteral("frmBaseAdd"));
    setWindowTitle(QStringLiteral("人事档案信息录入"));
    connect(addToolButton(QStringLiteral("AddBtn"), QStringLiteral("  保存(&S) ")), &QToolButton::clicked, this,
            &TfrmBaseAdd::AddBtnClick);
    connect(addToolButton(QStringLiteral("CancelBtn"), QStringLiteral("  取消(&C)  ")), &QToolButton::clicked, this,
            &QDialog::reject);
    toolbarLayout()->addStretch();
    FormShow();
}

void TfrmBaseAdd::FormShow()
{
    // Both seniority fields start at 0 for a new record.
    edit(QStringLiteral("gonglingEdt"))->setText(QStringLiteral("0"));
    edit(QStringLiteral("DanWeiGLEdt"))->setText(QStringLiteral("0"));
    setPhoto(Photo());
    // The birth date is typed (or taken from the identity number), never assumed.
    dateBox(QStringLiteral("BirthDate"))->clearDate();
    // These three dates default to today; only BirthDate starts empty.
    for (const char *n : {"CJGZDate", "RegDate", "InDanWeiDate"})
        dateBox(QString::fromLatin1(n))->setDate(Clock::today());
    m_tabs->setCurrentIndex(0);
    applyCaptions();
    fillLists();
    combo(QStringLiteral("RegUserCmb"))->setEditText(CurrentOperator);
    // A database error while proposing is shown as a message, and the number field keeps its text.
    proposeNumber();
    edit(QStringLiteral("IDEdt"))->setFocus();
}

void TfrmBaseAdd::proposeNumber()
{
    try {
        edit(QStringLiteral("IDEdt"))->setText(proposeNextNumber());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void TfrmBaseAdd::AddBtnClick()
{
    // The form checks run first, so invalid input never reaches the database.
    if (!checkNumberAndName() || !checkDates())
        return;
    const QString bid = edit(QStringLiteral("IDEdt"))->text().trimmed();
    try {
        // This check catches most duplicates early. The DuplicateNumber handler below covers a
        // number taken between this check and the insert.
        if (numberTaken(bid)) {
            refuseDuplicate();
            return;
        }
        QVariantMap values = collectValues();
        {
            WaitCursor wait;
            // A cluster node may refuse the insert for a save of the same
            // number on another node; once more, it meets that number.
            RetryOnConflict([&] { insertRecord(values, photo()); });
        }
    } catch (const DuplicateNumber &) {
        refuseDuplicate();
        return;
    } catch (const RuleError &e) {
        Msg::failure(this, e.message());
        return;
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("保存成功！"));
    // The dialog stays open after a save: the list is told of the new number, and the form is made
    // ready for the next record.
    RecordList::announceSaved(bid);
    startNextRecord();
}

// An empty form for the next employee; the dates of work, registration,
// seniority, department and registrant stay as they were.
void TfrmBaseAdd::startNextRecord()
{
    setPhoto(Photo());
    dateBox(QStringLiteral("BirthDate"))->clearDate();
    static const QStringList keep = {"gonglingEdt", "DanWeiGLEdt", "DeptEdt", "RegUserCmb"};
    // Line edits and memos are emptied. Editable combos lose their selection and text, and fixed
    // combos go back to their first entry. Date boxes other than BirthDate and other control types
    // keep their values.
    for (auto it = m_ctl.begin(); it != m_ctl.end(); ++it) {
        if (keep.contains(it.key()))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            e->clear();
        else if (auto *c = qobject_cast<QComboBox *>(it.value())) {
            c->setCurrentIndex(c->isEditable() ? -1 : 0);
            if (c->isEditable())
                c->setEditText(QString());
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(it.value()))
            m->clear();
    }
    proposeNumber();
    edit(QStringLiteral("IDEdt"))->setFocus();
}

// The dialog runs modally until Cancel; any number of records can be saved meanwhile.
void OpenRegistration(QWidget *parent)
{
    TfrmBaseAdd frm(parent);
    frm.exec();
}
