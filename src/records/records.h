#pragma once
// Commands of the personnel-record subsystem called by the main window.
class QWidget;

// "档案登记(&N)": the registration screen (the caller has checked addnew).
void OpenRegistration(QWidget *parent);
// "修改(&M)": the editing screen on the main list's current row (the caller has checked modify).
void OpenEditing(QWidget *parent);
// "查询(&S)": the quick search (the caller has checked searchinfo).
void OpenSearch(QWidget *parent);
// "删除(&D)": deletes the selected rows of the main list (checks isdelete itself).
void DeleteSelectedRecords(QWidget *parent);
// "重新计算工龄" (checks jisuangl itself).
void RecalculateSeniority(QWidget *parent);
