#pragma once
// Postal and area codes: the table ybqh, its list screen and the add and
// change dialogs.
#include "tools/youbianstore.h"
#include <QDialog>
#include <QString>
#include <QStringList>

#include <QVariant>

class DBGridEh;
class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmYouBian : public QDialog {
    Q_OBJECT
public:
    explicit TfrmYouBian(QWidget *parent = nullptr);
    DBGridEh *grid() const { return DBGrid1; }

    QComboBox *CmbTiaoJian;
    QLineEdit *TxtSearch;
    QPushButton *SearchBtn, *AddBtn, *EditBtn, *DeleteBtn, *ExitBtn;
    DBGridEh *DBGrid1;

public slots:
    void SearchBtnClick();
    void AddBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    bool m_shown = false;
};

// The add dialog (editId < 0) and the change dialog share one form.
class TYouBianEntry : public QDialog {
    Q_OBJECT
public:
    QLineEdit *ShengEdt, *CityEdt, *QuhaoEdt, *YoubianEdt;
    QPushButton *SaveBtn, *BitBtn2;

public slots:
    virtual void SaveBtnClick() = 0;

protected:
    TYouBianEntry(const QString &caption, TfrmYouBian *list);
    YouBian::Entry values() const;
    // The two required-field checks; false with the message shown.
    bool checkRequired(const YouBian::Entry &e);
    TfrmYouBian *m_list;
};

class Tfrmyoubian_add : public TYouBianEntry {
    Q_OBJECT
public:
    explicit Tfrmyoubian_add(TfrmYouBian *list);
    void SaveBtnClick() override;
};

class Tfrmyoubian_edit : public TYouBianEntry {
    Q_OBJECT
public:
    Tfrmyoubian_edit(TfrmYouBian *list, int row);
    void SaveBtnClick() override;

private:
    int m_row;
    int m_id;
    QString m_oldProvince, m_oldCity;
};

// "邮编区号查询(&P)" of the tools menu.
void OpenPostalCodes(QWidget *parent);
