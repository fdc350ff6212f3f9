#pragma once
// The list screen, entry screen and search screen shared by the sub-record
// kinds and the other lists built the same way. Each member is a Sub::Kind;
// named screen classes derive from these and may add what their kind needs.
#include "data/hcdata.h"
#include "data/rowedit.h"
#include "records/systemsearch.h"
#include "subrecords/subkind.h"
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <optional>

class DBGridEh;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TSubEntryForm;
class TSubSearchForm;

class TSubListForm : public QDialog {
    Q_OBJECT
public:
    TSubListForm(const Sub::Kind &kind, QWidget *parent = nullptr);
    const Sub::Kind &kind() const { return m_kind; }
    DBGridEh *grid() const { return m_grid; }
    QToolButton *toolButton(const QString &name) const { return m_buttons.value(name); }

    // Runs the list statement with a condition (empty: the full list) and
    // remembers it, so a re-run after an add keeps the filter. Throws DbError.
    void loadList(const QString &condition = {}, const QVariantList &binds = {});
    // The current statement again (after an add in the entry screen). Throws DbError.
    void reload();
    QString condition() const { return m_condition; }
    // What the list says about a filter ("已筛选：…"; empty while it shows every row).
    QString filterText() const;
    // The rows loaded, the current one selected again when still there.
    int rowOfId(int id) const;

public slots:
    virtual void FormShow();
    void AddBtnClick();
    void EditBtnClick();
    virtual void DeleteBtnClick();
    void SearchBtnClick();
    void RefreshBtnClick();
    void ExportBtnClick();
    void PrintBtnClick();
    void PrintEditBtnClick();
    void RunReminder(int index);

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // The entry and search screens of the kind (named subclasses of members).
    virtual TSubEntryForm *createEntry(bool add);
    virtual TSubSearchForm *createSearch();
    // Rows of the list: true when there is a current row.
    bool hasCurrent() const;
    // The current row's id; -1 when none.
    int currentId() const;
    // Tells the row is gone (deleted elsewhere) and loads the list again.
    void rowGone();
    void relabel();

    const Sub::Kind &m_kind;
    DBGridEh *m_grid;
    QHash<QString, QToolButton *> m_buttons;
    QLabel *m_filterLabel = nullptr;
    QString m_condition;
    QVariantList m_binds;
    bool m_shown = false;
    friend class TSubEntryForm;
};

class TSubEntryForm : public QDialog, public PersonReceiver {
    Q_OBJECT
public:
    // Add mode when add is true; edit mode works on the list's current row.
    TSubEntryForm(const Sub::Kind &kind, TSubListForm *list, bool add, QWidget *parent = nullptr);
    bool adding() const { return m_add; }
    QWidget *box(const QString &control) const { return m_boxes.value(control); }
    QLineEdit *edit(const QString &control) const;
    // Text of a box as the save reads it (trimmed; dates of pickers as yyyy-MM-dd).
    QString text(const QString &control) const;
    void setText(const QString &control, const QString &text);
    void receivePerson(const QVariantMap &row) override;

public slots:
    void FormShow();
    void SureBtnClick();
    void IDEdtExit();
    void SearchBtnClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;
    // Takes from the boxes what beforeWrite and afterWrite need; runs each
    // time the boxes are collected for a save, before its transaction, so the
    // work inside the transaction reads no box.
    virtual void collectForWrite() {}
    // Runs inside the save's transaction before the row is written; false
    // stops the save: the transaction is rolled back, then the message the
    // hook gave to refuse() (if any) is shown and its box gets the focus.
    virtual bool beforeWrite() { return true; }
    void refuse(const Sub::Check &c);
    // Runs inside the save's transaction after the row is written (id of the row).
    virtual void afterWrite(int /*id*/) {}
    // Add mode, after a save: the boxes for the next entry.
    virtual void resetForNext();
    // The look-up or the picker has filled the employee's boxes.
    virtual void personFilled() {}
    // A box was left (after the kind's own handling).
    virtual void boxLeft(const QString & /*control*/) {}
    // The value written for a field (default: from its box by kind). Null: SQL NULL.
    virtual QVariant valueOf(const Sub::Field &f) const;
    bool runChecks();
    void showCheck(const Sub::Check &c);
    void focusFirst();
    const Sub::Field *field(const QString &control) const;
    void fillFromRow();
    // Edit mode: the columns the save writes, as the boxes give them.
    QVariantMap editValues() const;
    // Edit mode's save: only what the clerk changed (asks about what changed elsewhere too).
    void saveEdit();
    // After a committed save: the list read again, the row selectId (if any) selected.
    void reloadList(int selectId);
    void showFailure(const DbError &e);
    bool leaveDate(QLineEdit *e);
    bool leaveAmount(QLineEdit *e);
    // A drop-down calendar that writes its date into the box.
    QToolButton *calendarButton(QLineEdit *e);

    const Sub::Kind &m_kind;
    TSubListForm *m_list;
    bool m_add;
    int m_rowId = -1;
    RowEdit m_row;  // edit mode: the row as shown
    QHash<QString, QWidget *> m_boxes;
    QHash<QString, QLabel *> m_labels;
    QHash<QString, int> m_limits;  // control -> longest text its column holds
    QLineEdit *IDEdt = nullptr;
    QLineEdit *NameEdt = nullptr;
    QToolButton *SearchBtn = nullptr;
    QPushButton *SureBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    bool m_shown = false;
    bool m_checking = false;
    std::optional<Sub::Check> m_refusal;
};

class TSubSearchForm : public QDialog {
    Q_OBJECT
public:
    TSubSearchForm(const Sub::Kind &kind, TSubListForm *list, QWidget *parent = nullptr);

    QRadioButton *Opt1, *Opt2;
    QComboBox *TiaoJianCmb;
    QLineEdit *SearchStrEdt;
    QDateEdit *DTP1, *DTP2;
    QLabel *ToLabel;
    QComboBox *OperatorCmb = nullptr;   // number items: "=", "<", ">", "<=", ">="
    QLineEdit *NumberEdt = nullptr;
    QComboBox *ChoiceCmb = nullptr;     // choice items
    QPushButton *SearchBtn, *CancelBtn;

    // The condition of the chosen item and its bound values; false when no item is chosen.
    bool buildCondition(QString *condition, QVariantList *binds) const;

public slots:
    void TiaoJianCmbChange();
    void SearchBtnClick();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    // The number box: empty becomes its initial text; false (said) when it holds no number.
    bool numberOk();
    const Sub::Kind &m_kind;
    TSubListForm *m_list;
    bool m_checking = false;
};

// The three named screens of a member that adds nothing to the arrangement.
#define HC_SUB_SCREENS(listCls, entryCls, searchCls, kindFn)                                              \
    class entryCls : public TSubEntryForm {                                                               \
    public:                                                                                               \
        entryCls(TSubListForm *list, bool add, QWidget *parent = nullptr)                                 \
            : TSubEntryForm(kindFn(), list, add, parent) {}                                               \
    };                                                                                                    \
    class searchCls : public TSubSearchForm {                                                             \
    public:                                                                                               \
        searchCls(TSubListForm *list, QWidget *parent = nullptr) : TSubSearchForm(kindFn(), list, parent) {} \
    };                                                                                                    \
    class listCls : public TSubListForm {                                                                 \
    public:                                                                                               \
        explicit listCls(QWidget *parent = nullptr) : TSubListForm(kindFn(), parent) {}                   \
                                                                                                          \
    protected:                                                                                            \
        TSubEntryForm *createEntry(bool add) override { return new entryCls(this, add, this); }           \
        TSubSearchForm *createSearch() override { return new searchCls(this, this); }                    \
    };
