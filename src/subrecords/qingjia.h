#pragma once
// Leave: at most one open leave per employee, the proposed return date, the
// return-from-leave screen and the reminder of returns that fall due.
#include "subrecords/qingjiastore.h"
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &qingjia();
// The return-from-leave screen: the leave's boxes, only the days and the return date open.
const Sub::Kind &qingjiaXiaojia();
}

class Tfrmqingjia_add : public TSubEntryForm {
    Q_OBJECT
public:
    Tfrmqingjia_add(TSubListForm *list, bool add, QWidget *parent = nullptr);

protected:
    void collectForWrite() override;
    bool beforeWrite() override;
    void boxLeft(const QString &control) override;

private:
    QString m_bid, m_state;  // the number and the leave's state as collected for the save
};

class Tfrmqingjia_xiaojia : public TSubEntryForm {
    Q_OBJECT
public:
    Tfrmqingjia_xiaojia(TSubListForm *list, QWidget *parent = nullptr);

protected:
    void boxLeft(const QString &control) override;
};

class Tfrmqingjia_search : public TSubSearchForm {
    Q_OBJECT
public:
    explicit Tfrmqingjia_search(TSubListForm *list, QWidget *parent = nullptr);
};

class Tfrmqingjia : public TSubListForm {
    Q_OBJECT
public:
    explicit Tfrmqingjia(QWidget *parent = nullptr);

public slots:
    void XiaojiaBtnClick();
    void XiaoJiaAlertBtnClick();

protected:
    TSubEntryForm *createEntry(bool add) override;
    TSubSearchForm *createSearch() override;

private:
    // "销假" is open unless the current row is already returned.
    void followCurrentRow();
};
