#pragma once
// The quick and the advanced search of the main list.
#include <QDate>
#include <QDialog>
#include <QVariantList>

class QComboBox;
class QLineEdit;
class QDateEdit;
class QRadioButton;
class QLabel;
class QCheckBox;

// One WHERE clause with its bound values.
struct SearchCondition {
    QStringList clauses;
    QVariantList binds;
    void addText(const QString &column, const QString &value, bool fuzzy);
    void addDates(const QString &column, const QDate &from, const QDate &to);
    // "select * from baseinfo where <clauses> and sflz=0 order by id"
    QString sql() const;
};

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
    struct Cond {
        QCheckBox *check;
        QWidget *input;
        QDateEdit *to;
        QString column;
    };
    QList<Cond> m_conds;
    QRadioButton *m_fuzzy;
};
