#pragma once
#include <QMainWindow>
#include <QVariantList>

class DBGridEh;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;
    static QString caption();

    // The personnel list, for the screens that change or narrow it.
    DBGridEh *grid() const;
    // Runs a selection on the main list ("select * from baseinfo where ... order by id") and updates the head count.
    void ShowRecords(const QString &sql, const QVariantList &binds = {});
    // "全部": every active record.
    void ShowAll();
    // Runs the last selection again.
    void RefreshList();
    // A record saved elsewhere shows in the list at once (added or updated row).
    void AfterRecordSaved(const QString &bid);
    // The head count panel from the list's row count.
    void UpdateHeadCount();
    // BID of the current row; BIDs of the selected rows.
    QString currentKey() const;
    QStringList selectedKeys() const;
    // Rebuilds the department tree (after captions or departments change).
    void ReloadTree();

private:
    DBGridEh *m_grid = nullptr;
    QString m_lastSql;
    QVariantList m_lastBinds;
};

extern TfrmMain *frmMain;
