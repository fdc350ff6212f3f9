/*
 * Declares the caption list dialog and its edit dialog. Widget pointers and handlers are public.
 * The edit dialog keeps the field key and original name it was opened with.
 */
#pragma once
#include "data/captionstore.h"
#include <QDialog>

class DBGridEh;
class QLabel;
class QLineEdit;
class QPushButton;

// Renames the captions of the baseinfo fields.
class Tfrmzdsz : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmzdsz(QWidget *parent = nullptr);

    DBGridEh *DBGridEh1;
    QPushButton *EditBtn;
    QPushButton *RestoreBtn;
    QPushButton *CloseBtn;

    void FormShow();
    void EditBtnClick();
    void RestoreBtnClick();
};

class Tfrmzdsz_edit : public QDialog {
    Q_OBJECT
public:
    Tfrmzdsz_edit(const QString &zd, const QString &oldName, const QString &name, QWidget *parent = nullptr);

    QLabel *OldNameLbl;
    QLineEdit *NewNameEdt;
    QPushButton *SureBtn;
    QPushButton *CancelBtn;

    void SureBtnClick();

private:
    // Key passed to Captions::rename.
    QString m_zd;
    QString m_old;
};
