#pragma once
// The personnel picker: entry screens of other modules choose an active
// employee instead of typing the number.
#include <QDialog>
#include <QVariantMap>

class DBGridEh;
class QComboBox;
class QLineEdit;
class QRadioButton;

// The screen that opened the picker. row holds the chosen employee's values
// as text (dates yyyy-MM-dd, empty when NULL; df_ljjfcs "0" when NULL), keyed
// BID, Name, Sex, Nation, NativePlace, Address, EmployDate, Department,
// df_scjfsj, df_ljjfcs, Phone1, Mobile, Email.
struct PersonReceiver {
    virtual ~PersonReceiver() = default;
    virtual void receivePerson(const QVariantMap &row) = 0;
};

// Opens the picker modally; true when an employee was handed to r.
bool PickPerson(QWidget *parent, PersonReceiver *r);

class Tfrmsystemsearch : public QDialog {
    Q_OBJECT
public:
    Tfrmsystemsearch(PersonReceiver *receiver, QWidget *parent = nullptr);
    DBGridEh *grid() const { return m_grid; }
    // Narrows the list ("<column> like ?" / "<column>=?"); column from the fixed list.
    void narrow(const QString &column, const QString &value, bool fuzzy);
    bool picked() const { return m_picked; }

public slots:
    void SelectBtnClick();
    void SearchBtnClick();
    void ShowAllBtnClick();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void load(const QString &where, const QVariantList &binds);
    DBGridEh *m_grid;
    PersonReceiver *m_receiver;
    bool m_picked = false;
};

class Tfrmsystemsearch_info : public QDialog {
    Q_OBJECT
public:
    Tfrmsystemsearch_info(Tfrmsystemsearch *picker, QWidget *parent = nullptr);
public slots:
    void SearchBtnClick();

private:
    Tfrmsystemsearch *m_picker;
    QComboBox *m_cond;
    QLineEdit *m_text;
    QRadioButton *m_fuzzy;
};
