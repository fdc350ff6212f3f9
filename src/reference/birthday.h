#pragma once
#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QVariantList>
#include <functional>

class DBGridEh;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Birthday {
// The month-day condition of a window of dates, with its bound values:
// S <= mm-dd <= E, or across the year end S..12-31 and 01-01..E.
struct Window {
    QString from, to;  // "MM-dd"
    bool crossesYearEnd = false;
    QString condition() const;  // "(...)" over date_format(BirthDate,'%m-%d')
    QVariantList binds() const;
};
Window window(const QDate &start, const QDate &end);
// Active records with a birthday in the window. Throws DbError.
int count(const Window &w);
// "5 月20 日"
QString dayText(const QDate &d);
}

// The birthday list: a non-modal child window of the main window.
class TfrmBirthSearch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBirthSearch(QWidget *parent = nullptr);
    ~TfrmBirthSearch() override;

    QPushButton *ToExcelBtn;
    QPushButton *PrintBtn;
    QPushButton *AlertSetBtn;
    QPushButton *CloseBtn;
    QGroupBox *GroupBox1;
    QDateEdit *DT1;
    QDateEdit *DT2;
    QLineEdit *StartDateEdt;
    QLineEdit *EndDateEdt;
    QPushButton *SearchBtn;
    DBGridEh *DBGrid1;

    // Loads the list for the two dates; false after a failure.
    bool LoadList();
    void SearchBtnClick();
    void ToExcelBtnClick();
    void PrintBtnClick();
    void AlertSetBtnClick();
    void SetAlertDays(int days);

private:
    void updateDateTexts();
};

// Birthday reminder settings: a non-modal child window.
class Tfrmbirthset : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbirthset(QWidget *parent = nullptr);

    QCheckBox *CheckBox1;
    QSpinBox *AlertDaysEdt;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    void BitBtn1Click();
};

// The open screens (one of each at a time).
extern QPointer<TfrmBirthSearch> frmBithSearch;
extern QPointer<Tfrmbirthset> frmbirthset;

// Opens the birthday screen unless it is open; returns it.
TfrmBirthSearch *OpenBirthdayScreen(QWidget *mainWindow);
