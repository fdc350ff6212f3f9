#pragma once
// The archive of resigned staff: their records in the main list's columns,
// searched, exported, printed as cards and deleted for good.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &lizhiHistory();
}

class Tfrmlizhi_searchinfo : public TSubSearchForm {
public:
    Tfrmlizhi_searchinfo(TSubListForm *list, QWidget *parent = nullptr) : TSubSearchForm(SubKinds::lizhiHistory(), list, parent) {}
};

class Tfrmlizhi_history : public TSubListForm {
    Q_OBJECT
public:
    explicit Tfrmlizhi_history(QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void DeleteBtnClick() override;
    void PrintSelectClick();
    void PrintAllClick();

protected:
    TSubSearchForm *createSearch() override { return new Tfrmlizhi_searchinfo(this, this); }
};
