#pragma once
// Party dues: each payment with the employee's history at that moment; a save
// also moves the employee's last payment date and count, in the same transaction.
#include "subrecords/dangfeistore.h"
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &dangfei();
}

class Tfrmdangfeimanage_add : public TSubEntryForm {
    Q_OBJECT
public:
    Tfrmdangfeimanage_add(TSubListForm *list, bool add, QWidget *parent = nullptr);

protected:
    void personFilled() override;
    void collectForWrite() override;
    bool beforeWrite() override;
    void afterWrite(int id) override;

private:
    // The history boxes as the look-up or the picker showed them: a box the
    // operator left so takes the stored value when the payment is saved.
    bool m_filled = false;
    QString m_shownDate, m_shownCount;
    DangfeiStore::Payment m_payment;  // the boxes as collected for the save
    DangfeiStore::Summary m_stored;   // the summary as locked in the add's transaction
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
