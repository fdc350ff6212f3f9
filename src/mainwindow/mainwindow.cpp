/*
 * Builds the program's main window: a department tree on the left and, on the right, the personnel
 * grid stacked over a background picture. Menus, a toolbar, a seven-panel status bar and pop-up
 * menus are all built from the command table. Every menu, toolbar and key command ends in
 * runCommand, which checks the operator's right and calls the command's handler. The first show
 * starts login through the host, then fills the status bar, loads the grid columns and the tree,
 * shows all active records and runs the reminders. Tree clicks and searches go through
 * ShowRecords, whose last query RefreshList repeats, and record screens report saved records back
 * through RecordList.
 */
#include "mainwindow/mainwindow.h"
#include "data/rights.h"
#include "grid/dbgrid.h"
#include "ground/listkeys.h"
#include "ground/msgbox.h"
#include "ground/toolicons.h"
#include "ground/paths.h"
#include "data/clock.h"
#include "data/hcdata.h"
#include "data/personquery.h"
#include "data/captions.h"
#include "mainwindow/depttree.h"
#include "mainwindow/dispatch.h"
#include "mainwindow/gridviewset.h"
#include "mainwindow/reminders.h"
#include "mainwindow/zdsz.h"
#include "reference/birthday.h"
#include "reference/settings.h"
#include "tools/festivals.h"
#include "tools/lunarcalendar.h"
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QSplitter>
#include <QSqlRecord>
#include <QStyle>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "access/likai.h"
#include "access/login.h"
#include "records/recordlist.h"
#include "records/records.h"
#include "ground/waitcursor.h"

// Points at the window while it exists; set by the constructor and cleared by the destructor.
TfrmMain *frmMain = nullptr;

bool MainWindowHost::login(QWidget *parent) { return RunLogin(parent); }

void MainWindowHost::beforeExit(QWidget *) {}

namespace {
MainWindowHost g_plainHost;
// The host in use; the plain one logs in with RunLogin and does nothing before exit.
MainWindowHost *g_host = &g_plainHost;
}

MainWindowHost *TfrmMain::setHost(MainWindowHost *host)
{
    // Returns the host set before, or null when the plain host was in use; passing null puts the
    // plain host back.
    MainWindowHost *before = g_host == &g_plainHost ? nullptr : g_host;
    g_host = host ? host : &g_plainHost;
    return before;
}

QString TfrmMain::caption() { return QStringLiteral("衡川人事档案管理系统  V4.1 网络版"); }

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(caption());
    frmMain = this;

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);
    TreeView1 = new QTreeWidget(m_splitter);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(QStringLiteral("鼠标左健拖动导航栏右边框调整宽度\n\n鼠标右键功能项保存左侧导航栏宽度"));

    auto *right = new QWidget(m_splitter);
    auto *rl = new QGridLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(right);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(1, 1);
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_grid = new DBGridEh(right);
    m_grid->setObjectName(QStringLiteral("DBGridEH"));
    m_grid->setToolTip(QStringLiteral("双击修改，点击列头进行排序\n\n鼠标右键可以设置表格属性"));
    m_gridBox = m_grid->container();
    rl->addWidget(Image1, 0, 0);
    // Image1 and the grid share cell (0,0); the grid is added last, so it covers the picture until
    // it is hidden.
    rl->addWidget(m_gridBox, 0, 0);
    m_splitter->addWidget(TreeView1);
    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({200, 800});
    setCentralWidget(m_splitter);

    // The built-in columns serve until LoadGridView reads the saved ones after login.
    m_grid->setColumns(GridColumns::builtIn());
    // The list holds the columns it shows; the rest of a record is read when asked for.
    m_grid->gridModel()->setRecordSource(QStringLiteral("baseinfo"), QStringLiteral("id"));

    buildMenus();
    buildToolBar();
    buildStatusBar();
    buildPopups();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1->start();
    // Called once straight away so the clock panel is not blank for the first second.
    Timer1Timer();

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TfrmMain::treeSelectionChanged);
    connect(TreeView1, &QTreeWidget::itemExpanded, this, &TfrmMain::treeItemExpanded);
    // A double-click on a data row runs the same command as the edit menu item, rights check
    // included.
    connect(m_grid, &DBGridEh::dataRowDoubleClicked, this, [this] { runCommand(QStringLiteral("修改")); });
    connect(m_grid, &DBGridEh::listEnded, this, &TfrmMain::listEnded);
    ListKeys::install(this, m_grid, [this](ListKeys::Command c) {
        using C = ListKeys::Command;
        static const QHash<C, QString> commands = {{C::New, QStringLiteral("档案登记")}, {C::Edit, QStringLiteral("修改")},
                                                   {C::Delete, QStringLiteral("删除")}, {C::Find, QStringLiteral("查询")},
                                                   {C::Print, QStringLiteral("打印选中行")}};
        // Refresh repeats the last query directly; the other keys go through runCommand like their
        // menu items.
        if (c == C::Refresh)
            RefreshList();
        else if (commands.contains(c))
            runCommand(commands.value(c));
    }, false);

    // The record screens walk this list and tell this window what they changed.
    RecordList::setList(m_grid);
    // Record screens call back into this window for a saved record, a new query, a refresh and the
    // full list.
    RecordList::setHost({[this](const QString &bid) { AfterRecordSaved(bid); },
                         [this](const PersonQuery &query) { ShowRecords(query); },
                         [this] { RefreshList(); }, [this] { ShowAll(); }});
}

TfrmMain::~TfrmMain()
{
    // Child windows still open (the birthday screens) are destroyed with the
    // window; their signals must not reach this half-destroyed object.
    for (QObject *c : children())
        disconnect(c, nullptr, this, nullptr);
    // Only the registered window clears the global and the record host, so a window created later
    // is not unhooked.
    if (frmMain == this) {
        frmMain = nullptr;
        RecordList::setHost({});
    }
}

// --- layout -------------------------------------------------------------------

void TfrmMain::buildMenus()
{
    // Menus are found by caption and sub-menus by "menu/submenu", so commands with the same
    // captions share one menu wherever they stand in the table.
    QHash<QString, QMenu *> menus;
    for (const MainCommand &c : MainCommands()) {
        if (c.menu.isEmpty())
            continue;
        QMenu *top = menus.value(c.menu);
        if (!top) {
            top = menuBar()->addMenu(c.menu);
            menus.insert(c.menu, top);
        }
        QMenu *target = top;
        if (!c.submenu.isEmpty()) {
            const QString key = c.menu + QLatin1Char('/') + c.submenu;
            target = menus.value(key);
            if (!target) {
                // A sub-menu's separator is added only when the sub-menu is created;
                // separatorBefore on later commands of that sub-menu has no effect.
                if (c.separatorBefore)
                    top->addSeparator();
                target = top->addMenu(c.submenu);
                menus.insert(key, target);
            }
        } else if (c.separatorBefore) {
            top->addSeparator();
        }
        auto *a = new QAction(c.caption, this);
        a->setObjectName(QStringLiteral("N_") + c.id());
        // A command without a handler shows as disabled; runCommand would ignore it anyway.
        a->setEnabled(bool(c.run));
        const QString id = c.id();
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        target->addAction(a);
        // The map is keyed by id, so a later command with the same id replaces the earlier entry,
        // though both menu items remain.
        m_actions.insert(id, a);
    }
    // Commands without a menu item: actions for the toolbar and pop-ups.
    for (const MainCommand &c : MainCommands()) {
        if (!c.menu.isEmpty())
            continue;
        // These actions go into no menu. The toolbar and the pop-ups look them up in m_actions by
        // id, so both loops must run before buildToolBar and buildPopups.
        auto *a = new QAction(c.caption, this);
        a->setObjectName(QStringLiteral("N_") + c.id());
        a->setEnabled(bool(c.run));
        const QString id = c.id();
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        m_actions.insert(id, a);
    }
}

void TfrmMain::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Btn {
        const char *name, *caption, *hint, *command;
        bool sepBefore;
    };
    // The button table and the tile colours below are matched by position: the n-th button takes
    // the n-th colour, so both lists must keep the same length and order.
    static const Btn buttons[] = {
        {"TBtn_LiKai", "暂时离开", "暂时离开系统", "暂时离开", false},
        {"TBtn_AddNew", "档案登记", "新档案登记", "档案登记", true},
        {"TBtn_Edit", "修改", "修改档案资料", "修改", false},
        {"TBtn_Delete", "删除", "删除当前选定档案资料", "删除", false},
        {"TBtn_print", "打印", "打印档案信息资料", "", false},
        {"TBtn_Export", "导出", "档案资料导出", "导出EXCEL", false},
        {"TBtn_In_Excel", "导入", "档案资料Excel导入", "EXCEL导入", false},
        {"TBtn_Search", "查询", "按条件查询", "查询", true},
        {"TBtn_ShowAll", "全部", "显示所有档案资料", "全部", false},
        {"TBtn_Buckup", "数据备份", "数据备份", "数据备份", true},
        {"TBtn_Tongxulu", "通讯录", "通讯录", "通讯录", true},
        {"TBtn_Jishi", "日常记事", "日常记事", "日常记事", false},
        {"TBtn_GroundPic", "图片背景", "显示精美图片背景", "图片背景", true},
        {"TBtn_Exit", "退出", "退出系统", "退出系统", true},
    };
    // One icon set: a rounded tile per button, coloured by group, with a
    // character that names the button.
    static const QColor tiles[] = {QColor(0x6d, 0x5b, 0xa8), QColor(0x2e, 0x7d, 0x32), QColor(0x1f, 0x6f, 0xb5),
                                   QColor(0xc6, 0x28, 0x28), QColor(0x45, 0x5a, 0x64), QColor(0x00, 0x83, 0x8f),
                                   QColor(0x00, 0x83, 0x8f), QColor(0xef, 0x6c, 0x00), QColor(0xef, 0x6c, 0x00),
                                   QColor(0x5d, 0x40, 0x37), QColor(0xad, 0x14, 0x57), QColor(0xad, 0x14, 0x57),
                                   QColor(0x00, 0x79, 0x6b), QColor(0x61, 0x61, 0x61)};
    ToolBar1->setIconSize(QSize(32, 32));
    int i = 0;
    for (const Btn &b : buttons) {
        if (b.sepBefore)
            ToolBar1->addSeparator();
        auto *tb = new QToolButton(ToolBar1);
        tb->setObjectName(QString::fromLatin1(b.name));
        tb->setText(QString::fromUtf8(b.caption));
        tb->setToolTip(QString::fromUtf8(b.hint));
        tb->setIcon(ToolIcons::tile(ToolIcons::glyphOf(QString::fromUtf8(b.caption)), tiles[i++]));
        tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tb->setAutoRaise(true);
        const QString cmd = QString::fromUtf8(b.command);
        // The print button has no command of its own; its arrow opens a menu of the three print
        // actions, and no handler is connected to a plain click.
        if (cmd.isEmpty()) {
            auto *menu = new QMenu(tb);
            menu->addAction(m_actions.value(QStringLiteral("打印选中行")));
            menu->addAction(m_actions.value(QStringLiteral("打印全部行")));
            menu->addAction(m_actions.value(QStringLiteral("打印列表")));
            tb->setMenu(menu);
            tb->setPopupMode(QToolButton::MenuButtonPopup);
        } else {
            QAction *a = m_actions.value(cmd);
            // The enabled state is copied once here; a button whose command is unknown or has no
            // handler is disabled.
            tb->setEnabled(a && a->isEnabled());
            // The button runs the command by id rather than triggering the action, so it passes
            // through the rights check in runCommand.
            connect(tb, &QToolButton::clicked, this, [this, cmd] { runCommand(cmd); });
        }
        ToolBar1->addWidget(tb);
    }
}

void TfrmMain::buildStatusBar()
{
    QStatusBar *sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar1"));
    // Panels by index: 0 operator, 1 filter note, 2 head count, 3 date, 4 weekday, 5 clock, 6
    // lunar date and feast. The other methods address them by these numbers.
    static const int widths[] = {150, 400, 90, 90, 90, 80, 300};
    for (int i = 0; i < 7; ++i) {
        auto *l = new QLabel(sb);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setTextFormat(Qt::PlainText);  // operator and company names
        l->setFixedWidth(widths[i]);
        // The first and last panels are left-aligned since their text length varies; the rest are
        // centred.
        l->setAlignment((i == 0 || i == 6) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(i == 0 ? QFrame::Raised : QFrame::Sunken);
        sb->addWidget(l);
        m_panels.append(l);
    }
}

void TfrmMain::buildPopups()
{
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *treePop = new QMenu(this);
    treePop->setObjectName(QStringLiteral("TreePopup"));
    treePop->addAction(m_actions.value(QStringLiteral("保存左侧导航栏的宽度")));
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this, treePop](const QPoint &p) { treePop->popup(TreeView1->viewport()->mapToGlobal(p)); });

    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *gridPop = new QMenu(this);
    gridPop->setObjectName(QStringLiteral("GridPopup"));
    // An empty id stands for a separator.
    for (const char *id : {"打印选中行", "打印全部行", "打印列表", "", "员工调动", "员工离职", "变更记录", "", "设置表格列显示", "保存表格的属性"}) {
        if (!*id)
            gridPop->addSeparator();
        else
            gridPop->addAction(m_actions.value(QString::fromUtf8(id)));
    }
    // The position arrives in viewport coordinates, hence the mapping through the viewport.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, gridPop](const QPoint &p) { gridPop->popup(m_grid->viewport()->mapToGlobal(p)); });
}

// Out-of-range panel numbers give an empty string.
QString TfrmMain::panelText(int panel) const { return m_panels.value(panel) ? m_panels[panel]->text() : QString(); }

void TfrmMain::Timer1Timer() { m_panels[5]->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); }

void TfrmMain::ShowOperator() { m_panels[0]->setText(QStringLiteral("当前操作员：") + CurrentOperator); }

// --- start-up -------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Skipped when LeaveReleased is set, after a finished start-up, or while one is under way, so
    // later show events do not ask for a login again.
    if (LeaveReleased || m_startupDone || m_startupRunning)
        return;
    m_startupRunning = true;
    // The login is deferred to the event loop so the window is on screen before the dialog opens.
    // A login that does not succeed ends the program without a question.
    QTimer::singleShot(0, this, [this] {
        if (!FormShow())
            EndWithoutQuestion();
    });
}

bool TfrmMain::FormShow()
{
    m_startupRunning = true;
    // Reset first so that only a login that sets LoginDone again counts; the host's return value
    // alone is not enough.
    LoginDone = false;
    const bool ok = g_host->login(this);
    if (!ok || !LoginDone) {
        m_startupRunning = false;
        return false;
    }
    m_startupDone = true;
    m_startupRunning = false;

    const QDate today = Clock::today();
    static const char *const weekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    ShowOperator();
    m_panels[3]->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    // QDate::dayOfWeek gives 1 for Monday to 7 for Sunday. "% 7" turns Sunday into 0, the first
    // entry, and leaves Monday to Saturday at 1 to 6.
    m_panels[4]->setText(QString::fromUtf8(weekdays[today.dayOfWeek() % 7]));
    m_panels[6]->setText(QStringLiteral("  农历：") + Lunar::lunarDateToStr(today) + QStringLiteral("      ") + Lunar::feast(today));

    // The columns are loaded before ShowAll, since the list reads the fields of the shown columns.
    LoadGridView();
    LoadDataForDeptTree();
    ShowAll();
    runReminders();
    return true;
}

void TfrmMain::runReminders()
{
    const QDate today = Clock::today();
    try {
        const Settings::Shared s = Settings::readShared();
        // A saved tree width widens the splitter's total when needed. With a splitter width of
        // 1000 and a saved 250, the sizes become 250 and 750; with a width of 300 they become 250
        // and 100.
        if (s.left_width > 0) {
            const int total = qMax(m_splitter->width(), s.left_width + 100);
            m_splitter->setSizes({s.left_width, total - s.left_width});
        }
        // The birthday screen opens only when the count for the days from today to AlerDays later
        // is above zero.
        if (s.IsBirth) {
            const Birthday::Window w = Birthday::window(today, today.addDays(s.AlerDays));
            if (Birthday::count(w) > 0)
                OpenBirthdayReminder();
        }
        // A kind's reminders only for who may read its list (the server refuses the others).
        if (s.ishetong && Rights::has(QStringLiteral("hetong"))) {
            // The message is shown only when at least one of the counts is above zero.
            const QList<int> c = Reminders::contractCounts(today, s.alerhetong);
            if (std::any_of(c.begin(), c.end(), [](int n) { return n > 0; }))
                Msg::info(this, QStringLiteral("劳动合同到期提醒"), Reminders::contractMessage(c));
        }
        if (s.iszhen && Rights::has(QStringLiteral("zhengjian"))) {
            const QList<int> c = Reminders::certificateCounts(today, s.alerzhen);
            if (std::any_of(c.begin(), c.end(), [](int n) { return n > 0; }))
                Msg::info(this, QStringLiteral("证件复审到期提醒"), Reminders::certificateMessage(c));
        }
        if (s.isjia && Rights::has(QStringLiteral("qingjia"))) {
            const int n = Reminders::leaveCount(today, s.alerjia);
            if (n > 0)
                Msg::info(this, QStringLiteral("销假到期提醒"), Reminders::leaveMessage(n));
        }
    } catch (const DbError &e) {
        // A failed read skips the remaining reminders, but the list stays shown.
        Msg::failure(this, e.message());
    }
}

void TfrmMain::LoadGridView()
{
    try {
        // If the saved columns cannot be read, the grid keeps the columns it had.
        m_grid->setColumns(GridColumns::load());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    // Columns shown now that the list did not read: read them for its rows.
    QStringList missing;
    // Fields of visible columns that the loaded rows lack are read for those rows; with no rows
    // there is nothing to fill.
    for (const GridColumn &c : m_grid->gridModel()->columns())
        if (c.visible && !m_grid->gridModel()->holds(c.field))
            missing << c.field;
    if (m_grid->gridModel()->rowCount() > 0 && !missing.isEmpty()) {
        try {
            WaitCursor wait;
            m_grid->gridModel()->ensureFields(missing);
        } catch (const DbError &e) {
            Msg::failure(this, e.message());
        }
    }
    placeFooters();
    // The footer keeps to the first two places when columns are moved.
    disconnect(m_footerMoves);
    // The previous connection is dropped first, so calling LoadGridView again does not run
    // placeFooters twice per move.
    m_footerMoves = connect(m_grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { placeFooters(); });
}

void TfrmMain::placeFooters()
{
    // The first shown column gets the "合计：" label and the second the row count; with shown columns
    // BID, Name, Dept, BID carries the label and Name the count.
    m_grid->clearFooters();
    const QList<GridColumn> shown = m_grid->shownColumns();
    if (!shown.isEmpty())
        m_grid->setFooter(shown[0].field, FooterKind::Text, QStringLiteral("合计："));
    if (shown.size() > 1)
        m_grid->setFooter(shown[1].field, FooterKind::Count);
}

void TfrmMain::LoadDataForDeptTree()
{
    // While the flag is set, the tree's selection and expansion signals are ignored, so selecting
    // the department node here neither queries the list nor loads children.
    m_buildingTree = true;
    try {
        QTreeWidgetItem *dept = DeptTree::build(TreeView1);
        if (dept) {
            TreeView1->setCurrentItem(dept);
            dept->setExpanded(true);
        }
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    // Cleared after a failure too; otherwise the tree would stop responding to clicks.
    m_buildingTree = false;
}

void TfrmMain::ReloadTree()
{
    LoadDataForDeptTree();
    ShowAll();
}

void TfrmMain::RefreshDepartmentTree()
{
    // A node is identified by its captions from the top down, since the items are rebuilt and old
    // pointers become invalid.
    auto pathOf = [](const QTreeWidgetItem *it) {
        QStringList p;
        for (; it; it = it->parent())
            p.prepend(it->text(0));
        return p;
    };
    auto find = [this](const QStringList &path) -> QTreeWidgetItem * {
        QTreeWidgetItem *at = nullptr;
        for (const QString &name : path) {
            QTreeWidgetItem *next = nullptr;
            const int n = at ? at->childCount() : TreeView1->topLevelItemCount();
            for (int i = 0; i < n && !next; ++i) {
                QTreeWidgetItem *c = at ? at->child(i) : TreeView1->topLevelItem(i);
                // Among siblings with the same caption, the first one is taken.
                if (c->text(0) == name)
                    next = c;
            }
            if (!next)
                return nullptr;
            at = next;
        }
        return at;
    };
    // The iterator visits a parent before its children, so reopening in this order loads each
    // parent before its children are looked up.
    QList<QStringList> open;  // parents before their children
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->isExpanded())
            open << pathOf(*it);
    const QStringList current = pathOf(TreeView1->currentItem());
    bool keptCurrent = false;
    m_buildingTree = true;
    try {
        QTreeWidgetItem *dept = DeptTree::build(TreeView1);
        for (const QStringList &p : open)
            if (QTreeWidgetItem *it = find(p)) {
                // Children are loaded explicitly because expanding while m_buildingTree is set
                // skips treeItemExpanded.
                DeptTree::loadChildren(it);
                it->setExpanded(true);
            }
        // No current item gives an empty path, which falls back to the department node.
        QTreeWidgetItem *cur = current.isEmpty() ? nullptr : find(current);
        keptCurrent = cur != nullptr;
        if (!cur && dept)
            dept->setExpanded(true);
        TreeView1->setCurrentItem(cur ? cur : dept);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    m_buildingTree = false;
    // The list is read again only when the old current node is gone; otherwise its rows still
    // match the reselected node.
    if (!keptCurrent)
        ShowAll();
}

void TfrmMain::treeSelectionChanged()
{
    if (m_buildingTree)
        return;
    // Each tree selection replaces the list with that node's query, which also becomes the one
    // RefreshList repeats.
    ShowRecords(DeptTree::selectionQuery(TreeView1->currentItem()));
}

void TfrmMain::treeItemExpanded(QTreeWidgetItem *item)
{
    if (m_buildingTree)
        return;
    try {
        WaitCursor wait;
        // Painting is held off during the load and turned back on in both outcomes.
        TreeView1->setUpdatesEnabled(false);
        DeptTree::loadChildren(item);
    } catch (const DbError &e) {
        TreeView1->setUpdatesEnabled(true);
        Msg::failure(this, e.message());
        return;
    }
    TreeView1->setUpdatesEnabled(true);
}

// --- the main list -----------------------------------------------------------------

DBGridEh *TfrmMain::grid() const { return m_grid; }

bool TfrmMain::listReading() const { return m_grid->listReading(); }

// Returns id, BID and Name first, then each visible column whose field is in the built-in table,
// under the table's spelling. Fields are compared ignoring case and taken once. Visible columns
// name, dept and extra, where only dept is built in, give id, BID, Name and the built-in spelling
// of dept.
QStringList TfrmMain::listFields() const
{
    // Names only from the fixed column table; the key, number and name always.
    static const QHash<QString, QString> known = [] {
        QHash<QString, QString> h;
        for (const GridColumn &c : GridColumns::builtIn())
            h.insert(c.field.toLower(), c.field);
        return h;
    }();
    QStringList cols{QStringLiteral("id"), QStringLiteral("BID"), QStringLiteral("Name")};
    QSet<QString> have{QStringLiteral("id"), QStringLiteral("bid"), QStringLiteral("name")};
    for (const GridColumn &c : m_grid->gridModel()->columns()) {
        const QString f = c.field.toLower();
        const auto it = known.constFind(f);
        // Hidden, unknown and repeated fields are skipped, so only names from the built-in table
        // reach the query.
        if (!c.visible || it == known.cend() || have.contains(f))
            continue;
        have.insert(f);
        cols << *it;
    }
    return cols;
}

QString TfrmMain::listColumns() const { return PersonQuery::columnList(listFields()); }

void TfrmMain::ShowRecords(const PersonQuery &query)
{
    // Kept before the read, so RefreshList repeats it even when this read fails.
    m_lastQuery = query;
    // A list narrowed by a tree node or a search says so.
    m_panels[1]->setText(query.isAll() ? QString() : QStringLiteral("列表已筛选，“全部”显示所有在职人员"));
    try {
        WaitCursor wait;
        // The list reads the columns it shows; the rest of a record when asked for.
        m_grid->readList(query.sql(listFields()), query.binds(), QStringLiteral("id"));
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    // While rows are still coming in, the panel shows a counting note until listEnded updates it.
    UpdateHeadCount();
}

// Called when the grid finishes reading; an empty error means the read succeeded.
void TfrmMain::listEnded(const QString &error)
{
    UpdateHeadCount();
    if (!error.isEmpty())
        Msg::failure(this, error);
}

void TfrmMain::completeList()
{
    // A list still reading is finished here under a wait cursor; a finished list returns at once.
    if (!m_grid->listReading())
        return;
    WaitCursor wait;
    m_grid->completeList();
}

void TfrmMain::ShowAll()
{
    // Asking for the whole list always shows the tree and the list.
    ShowListArea(true);
    ShowRecords(PersonQuery());
}

void TfrmMain::RefreshList()
{
    // With no query run yet, a refresh falls back to the full list.
    if (!m_lastQuery)
        ShowAll();
    else
        ShowRecords(*m_lastQuery);
}

void TfrmMain::AfterRecordSaved(const QString &bid)
{
    // The full list is read first so the row search below sees every row.
    completeList();
    GridModel *m = m_grid->gridModel();
    // With no fields loaded yet there is no row to patch, so the whole list is read instead.
    if (m->fieldNames().isEmpty()) {
        RefreshList();
        return;
    }
    try {
        // Only active records (sflz=0) are read, so a record that no longer qualifies is taken out
        // of the list below.
        QSqlQuery q = DM->run(QStringLiteral("select * from baseinfo where BID=? and sflz=0"), {bid});
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->value(r, QStringLiteral("BID")).toString() == bid) {
                row = r;
                break;
            }
        // If the record is found, the existing row is updated, or a new row is appended at the
        // end, and that row is selected. If it is not found but listed, its row is removed.
        if (q.next()) {
            QVariantMap values;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                values.insert(rec.fieldName(i), q.value(i));
            if (row >= 0) {
                m->updateRow(row, values);
            } else {
                m->appendRow(values);
                row = m->rowCount() - 1;
            }
            m_grid->selectRow(row);
        } else if (row >= 0) {
            m->removeRow(row);
        }
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    UpdateHeadCount();
}

void TfrmMain::UpdateHeadCount()
{
    // While the list is still reading, the count would be partial, so a waiting note is shown
    // instead.
    if (m_grid->listReading()) {
        m_panels[2]->setText(QStringLiteral("人数统计中…"));
        return;
    }
    m_panels[2]->setText(QStringLiteral("人数") + QString::number(m_grid->gridModel()->rowCount()) + QStringLiteral("人"));
}

QString TfrmMain::currentKey() const { return m_grid->currentValue(QStringLiteral("BID")).toString(); }

// --- commands -----------------------------------------------------------------------

QAction *TfrmMain::commandAction(const QString &id) const { return m_actions.value(id); }

void TfrmMain::runCommand(const QString &id)
{
    // Finished first so that handlers working on the rows see all of them.
    completeList();
    const MainCommand *c = FindCommand(id);
    // Unknown ids and commands without a handler are ignored silently.
    if (!c || !c->run)
        return;
    // The right is checked on every run, with this window as parent for any refusal message.
    if (!c->right.isEmpty() && !Rights::check(c->right, this))
        return;
    c->run(this);
}

bool TfrmMain::requireRows(const QString &emptyMessage)
{
    if (m_grid->gridModel()->rowCount() > 0)
        return true;
    Msg::info(this, QStringLiteral("提示"), emptyMessage);
    return false;
}

bool TfrmMain::takeCurrentKey(const QString &emptyMessage)
{
    if (!requireRows(emptyMessage))
        return false;
    // With rows but no current row, the first row is taken and selected, so the next screen has a
    // record to open.
    int row = m_grid->currentRow();
    if (row < 0) {
        row = 0;
        m_grid->selectRow(0);
    }
    // The key goes into the shared SelectedKey for the screen that runs next.
    SelectedKey = m_grid->gridModel()->value(row, QStringLiteral("BID")).toString();
    return true;
}

void TfrmMain::RequestEdit()
{
    // A set hook replaces the default editing screen.
    if (onEditRequested)
        onEditRequested();
    else
        OpenEditing(this);
}

void TfrmMain::LeaveLock()
{
    // If the lock is not released, the program ends without asking, as after a failed login.
    if (!RunLeaveLock(this))
        EndWithoutQuestion();
}

void TfrmMain::OpenCaptions()
{
    {
        // The dialog is scoped so it is destroyed before the tree is rebuilt.
        Tfrmzdsz dlg(this);
        dlg.exec();
    }
    // The tree and the list are rebuilt however the dialog was closed, in case captions changed.
    ReloadTree();
}

void TfrmMain::OpenGridViewSet()
{
    Tfrmgridviewset dlg(this);
    dlg.exec();
}

void TfrmMain::OpenBirthdayReminder()
{
    // The tree and the list are hidden while the birthday screen is up.
    ShowListArea(false);
    // With a screen already open, nothing new is created or connected.
    if (!frmBithSearch) {
        TfrmBirthSearch *b = OpenBirthdayScreen(this);
        // However the screen goes (its button, Escape, the title bar, hidden
        // or destroyed), the tree and the list come back.
        connect(b, &QDialog::finished, this, [this] { ShowListArea(true); });
        connect(b, &QObject::destroyed, this, [this] { ShowListArea(true); });
        b->installEventFilter(this);
    }
}

bool TfrmMain::eventFilter(QObject *obj, QEvent *ev)
{
    // The check is deferred because a close may still be refused during the event. The list comes
    // back only if the screen is gone or hidden by then.
    if (obj == frmBithSearch.data() && (ev->type() == QEvent::Hide || ev->type() == QEvent::Close))
        QTimer::singleShot(0, this, [this] {
            if (!frmBithSearch || frmBithSearch->isHidden())
                ShowListArea(true);
        });
    return QMainWindow::eventFilter(obj, ev);
}

void TfrmMain::ShowListArea(bool on)
{
    // Tree and grid are shown or hidden together; when the grid is hidden the picture behind it
    // shows.
    TreeView1->setVisible(on);
    m_gridBox->setVisible(on);
}

void TfrmMain::SaveGrid()
{
    try {
        WaitCursor wait;
        GridColumns::save(m_grid->placedColumns());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("档案管理表格属性保存成功！"));
}

void TfrmMain::SaveTreeWidth()
{
    try {
        // The tree's current pixel width is saved; runReminders applies it at the next start.
        Settings::saveLeftWidth(TreeView1->width());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    Msg::info(this, QStringLiteral("提醒"), QStringLiteral("左侧导航树宽度保存成功！"));
}

void TfrmMain::ToggleBackground()
{
    auto *btn = ToolBar1->findChild<QToolButton *>(QStringLiteral("TBtn_GroundPic"));
    // Hiding the grid uncovers Image1, which lies in the same layout cell.
    if (m_gridBox->isVisible()) {
        m_gridBox->hide();
        if (btn)
            btn->setToolTip(QStringLiteral("关闭图片背景，显示表格"));
    } else {
        m_gridBox->show();
        if (btn)
            btn->setToolTip(QStringLiteral("显示精美图片背景"));
    }
    // The tree is flipped on its own, so it ends opposite to its previous state rather than
    // matched to the grid.
    TreeView1->setVisible(!TreeView1->isVisible());
    QString file;
    try {
        const Settings::Local l = Settings::readLocal();
        file = l.picpath.trimmed();
    } catch (const DbError &e) {
        // On failure the visibility has already changed; only the picture is left as it was.
        Msg::failure(this, e.message());
        return;
    }
    // An empty or unset path falls back to background.jpg in the program folder.
    if (file.isEmpty() || file == Settings::notSet())
        file = AppPaths::file(QStringLiteral("background.jpg"));
    QImageReader reader(file);
    const QImage img = reader.read();
    if (img.isNull()) {
        Msg::failure(this, QStringLiteral("无法载入图片“%1”：%2").arg(file, reader.errorString()));
        return;
    }
    // The picture is read again on every toggle, including when the grid comes back.
    Image1->setPixmap(QPixmap::fromImage(img));
}

// --- closing ------------------------------------------------------------------------

void TfrmMain::EndWithoutQuestion()
{
    // No login or no release of the lock: the program ends; nothing may ask
    // whether to stay, since staying would open the program to anybody.
    m_exitConfirmed = true;
    // Hidden first so nothing stays on screen while the queued exit waits.
    hide();
    // The exit is queued so the current call, such as the login or lock step, returns before the
    // event loop ends.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    // Set by EndWithoutQuestion or by an earlier confirmed close, so the question is asked at most
    // once.
    if (m_exitConfirmed) {
        e->accept();
        return;
    }
    const QString text = QStringLiteral("确定要退出 衡川人事档案管理系统 网络版 吗？");
    // A refused question keeps the window open and the program running.
    if (!Msg::ask(this, QStringLiteral("提示"), text)) {
        e->ignore();
        return;
    }
    // The backup offer runs here.
    g_host->beforeExit(this);
    m_exitConfirmed = true;
    e->accept();
    // Queued so the close event finishes before the application quits.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
