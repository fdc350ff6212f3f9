#pragma once
#include "data/rowedit.h"
#include "records/baseform.h"

class DBGridEh;

// Editing of the main list's records, walking the list row by row.
class TfrmBaseedit : public TRecordForm {
    Q_OBJECT
public:
    explicit TfrmBaseedit(QWidget *parent = nullptr);
    int recordId() const { return m_id; }
    bool isModified() const;

public slots:
    bool SaveBtnClick();
    void ToolButton1Click();
    void ToolButton4Click();
    void ToolButton5Click();
    void ToolButton6Click();
    void printBtnClick();
    void RepostEditBtnClick();

private:
    bool save(bool closeAfter);
    bool leaveCurrent();  // unsaved changes: save, discard or stay
    void moveTo(int row);
    void showCurrent();
    DBGridEh *grid() const;
    // The controls lent to the save: values, captions, stored values shown.
    RowEdit::Screen screen();

    int m_id = 0;
    RowEdit m_row{QStringLiteral("baseinfo")};
    QString m_oldBid;
    QString m_shown;
};
