#pragma once
// Party dues: each payment with the employee's history at that moment; a save
// also moves the employee's last payment date and count, in the same transaction.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &dangfei();
}

class Tfrmdangfeimanage_add : public TSubEntryForm {
    Q_OBJECT
public:
    Tfrmdangfeimanage_add(TSubListForm *list, bool add, QWidget *parent = nullptr);

protected:
    void afterWrite(int id) override;
};

class Tfrmdangfeimanage_search : public TSubSearchForm {
    Q_OBJECT
public:
    explicit Tfrmdangfeimanage_search(TSubListForm *list, QWidget *parent = nullptr);
};

class Tfrmdangfeimanage : public TSubListForm {
    Q_OBJECT
public:
    explicit Tfrmdangfeimanage(QWidget *parent = nullptr);

protected:
    TSubEntryForm *createEntry(bool add) override;
    TSubSearchForm *createSearch() override;
};
