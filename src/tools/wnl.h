#pragma once
// The perpetual calendar: a month page with lunar dates, solar terms and
// festivals, month and year browsing, a date jump and a lunar-to-solar
// converter.
#include <QDate>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;

// What one day of the month page shows.
struct CalendarDay {
    QDate date;
    bool inMonth = false;   // false for the neighbouring months' days that fill the page
    QString lunarText;      // "初五"; a lunar month's first day shows the month's name ("闰二月")
    QString term;           // solar term of the day
    QString festival;       // festival texts of the three lists
    bool weekend = false;
    bool today = false;
};

// The month calendar control.
class TLssCalendar : public QWidget {
    Q_OBJECT
public:
    explicit TLssCalendar(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(QDate d);
    // The six weeks of the page of the shown month, Sunday first.
    QList<CalendarDay> page() const;
    static CalendarDay describe(QDate d, int shownMonth, QDate today);
    // "2023年3月  癸卯年【兔年】"
    QString title() const;

    void setWeekFontSize(int points);
    void setLunarFontSize(int points);
    int weekFontSize() const { return m_weekFont.pointSize(); }
    int lunarFontSize() const { return m_lunarFont.pointSize(); }

signals:
    void dateChanged(QDate d);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    QRect cellRect(int index) const;
    int titleHeight() const;
    int weekHeight() const;
    QDate m_date;
    QFont m_titleFont, m_weekFont, m_dayFont, m_lunarFont, m_festivalFont, m_backFont;
};

class TfrmWNL : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWNL(QWidget *parent = nullptr);
    TLssCalendar *LssCalendar1;

    // The converter: the solar date of a lunar date, shown and jumped to.
    QSpinBox *LunarYearSpin;
    QComboBox *LunarMonthCmb;
    QSpinBox *LunarDaySpin;
    QPushButton *ConvertBtn;
    QLabel *ConvertResult;
    QDateEdit *JumpDate;

public slots:
    void ConvertBtnClick();

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void fillLunarMonths();
};

// "万年历(&W)" of the tools menu.
void OpenPerpetualCalendar(QWidget *parent);
