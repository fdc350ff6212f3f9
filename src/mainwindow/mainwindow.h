#pragma once
#include "data/personquery.h"
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class DBGridEh;
class GridRows;
class QAction;
class QLabel;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QMenu;

// What the main window leaves to the program that runs it; tests give their own.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    // The login at the first showing: true when it was completed.
    virtual bool login(QWidget *parent);
    // After "确定要退出 … 吗？" was answered Yes, before the program ends (the
    // backup offer).
    virtual void beforeExit(QWidget *parent);
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;
    static QString caption();

    // The personnel list, for the screens that change or narrow it.
    DBGridEh *grid() const;
    // Shows a selection in the main list and updates the head count. The
    // list is read as the server sends it: its first rows show at once, the
    // rest as they come.
    void ShowRecords(const PersonQuery &query);
    // True while the rest of the list is being read.
    bool listReading() const;
    // Waits for the rest of the list and shows it (before any command uses the list).
    void completeList();
    // The columns the main list reads: key, number, name and the shown ones.
    QStringList listFields() const;
    // The same quoted for a statement.
    QString listColumns() const;
    // "全部": every active record.
    void ShowAll();
    // Runs the last selection again.
    void RefreshList();
    // A record saved elsewhere shows in the list at once (added or updated row).
    void AfterRecordSaved(const QString &bid);
    // The head count panel from the list's row count.
    void UpdateHeadCount();
    // BID of the current row.
    QString currentKey() const;
    // Rebuilds the department tree (after captions or departments change).
    void ReloadTree();
    // The departments read anew; the nodes open and chosen stay so where they
    // still exist (the list is shown anew only when the chosen node is gone).
    void RefreshDepartmentTree();
    // Ends the program at once, without the exit question (no login, lock not released).
    void EndWithoutQuestion();

    // --- start-up -----------------------------------------------------------
    // The host of the main windows (null: the plain one, a login and
    // nothing at the exit); returns the one before.
    static MainWindowHost *setHost(MainWindowHost *host);
    // The first showing's work: login, status bar, grid columns, tree, list,
    // tree width, reminders. False when the login was not completed.
    bool FormShow();
    bool startupDone() const { return m_startupDone; }

    // --- commands ----------------------------------------------------------
    // Runs a command of the dispatch table by its key (caption without the
    // accelerator): rights query first, then the handler.
    void runCommand(const QString &id);
    QAction *commandAction(const QString &id) const;
    // The current BID into SelectedKey; with an empty list shows message
    // (title "提示") and returns false.
    bool takeCurrentKey(const QString &emptyMessage);
    // False (and message shown) when the main list has no rows.
    bool requireRows(const QString &emptyMessage);
    // Opens the editing screen for SelectedKey (OpenEditing); onEditRequested,
    // when set (tests), runs instead.
    std::function<void()> onEditRequested;
    void RequestEdit();

    void LeaveLock();
    void ShowOperator();
    void OpenCaptions();
    void OpenGridViewSet();
    void OpenBirthdayReminder();
    void SaveGrid();
    void SaveTreeWidth();
    void ToggleBackground();
    void LoadGridView();
    // "合计：" under the first shown column, the row count under the second.
    void placeFooters();
    void LoadDataForDeptTree();
    // Tree and grid shown or hidden together (birthday screen).
    void ShowListArea(bool on);

    // --- widgets -------------------------------------------------------------
    QTreeWidget *tree() const { return TreeView1; }
    QLabel *backgroundImage() const { return Image1; }
    QString panelText(int panel) const;
    QToolBar *toolBar() const { return ToolBar1; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildPopups();
    void treeSelectionChanged();
    void treeItemExpanded(QTreeWidgetItem *item);
    void Timer1Timer();
    void runReminders();
    // The list's rows are all there, or the reading failed (error).
    void listEnded(const QString &error);

    DBGridEh *m_grid = nullptr;
    std::optional<PersonQuery> m_lastQuery;  // the selection shown
    QToolBar *ToolBar1 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QSplitter *m_splitter = nullptr;
    QLabel *Image1 = nullptr;
    QWidget *m_gridBox = nullptr;
    QList<QLabel *> m_panels;
    QTimer *Timer1 = nullptr;
    QHash<QString, QAction *> m_actions;
    bool m_startupDone = false;
    bool m_startupRunning = false;
    bool m_buildingTree = false;
    bool m_exitConfirmed = false;
    QMetaObject::Connection m_footerMoves;
};

extern TfrmMain *frmMain;
