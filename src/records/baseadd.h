#pragma once
#include "records/baseform.h"

// Registration of new personnel records, one after another.
class TfrmBaseAdd : public TRecordForm {
    Q_OBJECT
public:
    explicit TfrmBaseAdd(QWidget *parent = nullptr);
    void FormShow();

public slots:
    void AddBtnClick();

private:
    void proposeNumber();
    void startNextRecord();
};
