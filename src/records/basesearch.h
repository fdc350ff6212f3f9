/*
 * Declares the quick search dialog, which searches one chosen column, and the advanced dialog it
 * opens, which combines checked conditions. Both hand a PersonQuery to the main list.
 */
#pragma once
// The quick and the advanced search of the main list.
#include <QDate>
#include <QDialog>

class QComboBox;
class QLineEdit;
class QDateEdit;
class QRadioButton;
class QLabel;
class QCheckBox;

class Tfrmbasesearch : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbasesearch(QWidget *parent = nullptr);
public slots:
    void SearchBtnClick();
    void GaojiBtnClick();
    void TiaoJianCmbChange();

private:
    QComboBox *m_cond;
    QLineEdit *m_text;
    QDateEdit *m_from, *m_to;
    QLabel *m_zhi;
    QRadioButton *m_fuzzy;
};

class Tfrmbasesearch_gaoji : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbasesearch_gaoji(QWidget *parent = nullptr);
public slots:
    void SearchBtnClick();

private:
    // One condition row: input is a QLineEdit, a QComboBox or the start QDateEdit, and to is set
    // only for date ranges.
    struct Cond {
        QCheckBox *check;
        QWidget *input;
        QDateEdit *to;
        QString column;
    };
    QList<Cond> m_conds;
    QRadioButton *m_fuzzy;
};
