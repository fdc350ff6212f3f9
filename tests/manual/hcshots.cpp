// The pictures of the manual, taken from the program itself: starts a
// private database server with a few sample records, opens every screen the
// manual shows and saves it as <folder>/<name>.png.
//   usage: hcshots <folder>   (scripts/shots.sh writes dist/help/images)
#include "access/login.h"
#include "app/loginnetset.h"
#include "app/standardui.h"
#include "data/hcdata.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "mainwindow/mainwindow.h"
#include "output/reportpreview.h"
#include "reference/birthday.h"
#include "output/reportservice.h"
#include "testenv.h"
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
// Folder the pictures are written to; it is set once from the first argument, before anything is
// saved.
QString g_folder;
// Number of pictures written, printed at the end; a failed save is reported on stderr and not
// counted.
int g_saved = 0;

// Lets the event loop run for a while.
void pump(int ms)
{
    // A local event loop rather than a sleep, so timers, layouts and paints of the shown widgets
    // keep running while waiting; the single shot ends it after ms milliseconds.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget *w, const QString &name)
{
    // repaint paints at once and processEvents drains pending work, so the grab shows the finished
    // state rather than a frame still being laid out.
    w->repaint();
    QApplication::processEvents();
    // Writes <folder>/<name>.png; only a successful write raises g_saved.
    if (w->grab().save(QDir(g_folder).filePath(name + QStringLiteral(".png"))))
        ++g_saved;
    else
        std::fprintf(stderr, "cannot save %s\n", qPrintable(name));
}

// Runs a command of the main window; the first modal window it opens is
// saved under name once it has painted, then it and any later one close.
void shotOfCommand(TfrmMain &main, const QString &name, const QString &command)
{
    // Tick counter shared with the lambda by value: 0 and up counts the ticks a modal window was
    // seen, and -1 marks the picture as taken.
    auto seen = std::make_shared<int>(0);
    QTimer timer;
    // Fires every 150 ms even while runCommand blocks inside the modal window's own event loop;
    // ticks with no modal window do nothing.
    QObject::connect(&timer, &QTimer::timeout, [&, seen] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Trace: seen goes 0→1 and 1→2 and returns each time; on the third tick 2→3 is not below
        // 3, so the save happens about 300 ms after the window first showed.
        if (*seen >= 0 && ++*seen < 3)  // a few ticks to lay out and fill
            return;
        if (*seen >= 0) {
            save(w, name);
            *seen = -1;
        }
        // Closing ends the modal loop so runCommand can return; after the save, seen is -1, so
        // each later modal window is closed on its first tick without a picture.
        w->close();
    });
    timer.start(150);
    std::fprintf(stderr, "%s\n", qPrintable(name));
    // Returns only when every window the command opened has closed.
    main.runCommand(command);
    timer.stop();
    // A count still at 0 or more means nothing was saved: the command opened no modal window, or
    // returned before the third tick.
    if (*seen >= 0)
        std::fprintf(stderr, "%s: no window for %s\n", qPrintable(name), qPrintable(command));
}

// Gives the screens something to show: departments, eight people, and rows for contracts, leave,
// pay, contacts and diary entries that refer to the people's BIDs.
void sampleData()
{
    const char *depts[] = {"办公室", "生产部", "销售部", "技术部"};
    // Ids run 1 to 4, and department_bak holds the department name behind a fixed prefix.
    for (int i = 0; i < 4; ++i)
        DM->exec(QStringLiteral("insert into department_set (id, department, pid, department_bak, haschild) values (?,?,0,?,0)"),
                 {i + 1, QString::fromUtf8(depts[i]), QStringLiteral("部门列表/") + QString::fromUtf8(depts[i])});
    struct P {
        const char *bid, *name, *sex, *birth, *dept, *polity, *literacy, *business, *phone;
    } people[] = {
        {"0001", "张明", "男", "1978-04-12", "办公室", "中共党员", "大学本科", "主任", "13807310001"},
        {"0002", "李芳", "女", "1985-09-03", "办公室", "群众", "大学专科", "文员", "13807310002"},
        {"0003", "王建国", "男", "1972-11-25", "生产部", "中共党员", "高中", "车间主任", "13807310003"},
        {"0004", "赵丽", "女", "1990-02-18", "生产部", "共青团员", "中专", "质检员", "13807310004"},
        {"0005", "陈伟", "男", "1988-07-30", "销售部", "群众", "大学本科", "销售经理", "13807310005"},
        {"0006", "刘洋", "男", "1993-12-08", "技术部", "共青团员", "硕士研究生", "工程师", "13807310006"},
        {"0007", "周静", "女", "1982-05-21", "技术部", "中共党员", "大学本科", "高级工程师", "13807310007"},
        {"0008", "孙强", "男", "1995-03-14", "销售部", "群众", "大学专科", "业务员", "13807310008"},
    };
    // CodeID is 14 fixed digits followed by the four-character BID, 18 characters in all, so each
    // record gets a different value.
    for (const P &p : people)
        DM->exec(QStringLiteral("insert into baseinfo (BID, Name, Sex, BirthDate, Department, Polity, Literacy, Business, "
                                "Mobile, Nation, Marriage, EmployDate, JobDate, gl, bdwgl, sflz, CodeID) "
                                "values (?,?,?,?,?,?,?,?,?,'汉族','已婚','2012-03-01','2010-07-01',15,12,0,?)"),
                 {QString::fromUtf8(p.bid), QString::fromUtf8(p.name), QString::fromUtf8(p.sex),
                  QDate::fromString(QString::fromLatin1(p.birth), Qt::ISODate), QString::fromUtf8(p.dept),
                  QString::fromUtf8(p.polity), QString::fromUtf8(p.literacy), QString::fromUtf8(p.business),
                  QString::fromUtf8(p.phone), QStringLiteral("43010219800101%1").arg(QString::fromLatin1(p.bid))});
    DM->exec(QStringLiteral("insert into ldht (BID, StartDate, EndDate) values ('0001','2021-03-01','2026-02-28')"));
    DM->exec(QStringLiteral("insert into ldht (BID, StartDate, EndDate, Start1, End1) "
                            "values ('0003','2015-01-01','2019-12-31','2020-01-01','2029-12-31')"));
    DM->exec(QStringLiteral("insert into qingjia (BID, Qjrq, Qjts, Yuanyin, Pizhunren, Xjrq, Zt) "
                            "values ('0002','2026-03-02',3,'事假','张明','2026-03-05','已销假'),"
                            "('0006','2026-04-10',5,'婚假','周静','2026-04-15','未销假')"));
    DM->exec(QStringLiteral("insert into gongzi (BID, Gz1, Gz2, Gz3) values ('0001',6800,6800,7200),"
                            "('0004',4200,4200,4500),('0005',5600,6100,5900)"));
    DM->exec(QStringLiteral("insert into address (Name, Sex, OfficePhone, MobilePhone, Email, Memo) values "
                            "('黄海','男','0731-84561234','13907311234','huanghai@example.com','供应商联系人'),"
                            "('林晓','女','0731-84565678','13907315678','linxiao@example.com','社保局经办人')"));
    DM->exec(QStringLiteral("insert into daily (DailyDate, DailyType, DailyTitle, Memo) values "
                            "('2026-03-01','会议','季度工作会','布置第二季度招聘和培训计划。'),"
                            "('2026-03-08','活动','三八节慰问','向全体女职工发放节日慰问品。')"));
}
}  // namespace

// The screens of the manual: picture name, command of the main window.
static const char *const kCommands[][2] = {
    {"baseadd", "档案登记"},        {"baseedit", "修改"},           {"basesearch", "查询"},
    {"export", "导出EXCEL"},        {"import", "EXCEL导入"},
    {"ldht", "劳动合同"},           {"qingjia", "请销假情况"},      {"gongzi", "工资收入"},
    {"diaodong", "员工调动"},       {"lizhi", "员工离职"},          {"lizhi_history", "离职员工历史档案"},
    {"fuzhi", "员工复职"},          {"dict", "民族类型设置"},       {"departset", "部门类型设置"},
    {"dwmc", "单位信息修改"},       {"qitacanshu", "其它参数设置"}, {"zdsz", "自定义项目名称"},
    {"gridviewset", "设置表格列显示"}, {"oprator", "添加或删除操作员"}, {"quanxian", "设置操作员权限"},
    {"password", "修改口令"},       {"chart", "按部门类型统计"},    {"backup", "数据备份"},
    {"restore", "数据恢复"},        {"txl", "通讯录"},              {"rcjs", "日常记事"},
    {"youbian", "邮编区号查询"},    {"shengfenid", "身份证号查询"}, {"wnl", "万年历"},
};

int main(int argc, char *argv[])
{
    // Set before QApplication is built, because the platform is chosen then; offscreen lets the
    // program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installStandardUi(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: hcshots <folder>\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates missing parent folders; its result is not checked, so a folder that
    // cannot be made shows up as failed saves.
    QDir().mkpath(g_folder);
    if (!TestEnv::start() || !TestEnv::freshDatabase()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(TestEnv::lastError()));
        return 1;
    }
    // If an insert throws, the rows written before it stay, and the pictures are still taken.
    try {
        sampleData();
    } catch (const DbError &e) {
        std::fprintf(stderr, "sample data: %s\n", qPrintable(e.message()));
    }
    // The four baseset switches are cleared before the main window is built, so they are off when
    // it starts.
    DM->exec(QStringLiteral("update baseset set IsBirth=0, ishetong=0, iszhen=0, isjia=0"));

    {
        // Each screen shown before login lives in its own block, so it is destroyed before the
        // next one opens.
        Tfrmlogin login;
        login.show();
        pump(400);
        save(&login, QStringLiteral("login"));
    }
    {
        Tfrmlogin_net_set net;
        net.show();
        pump(400);
        save(&net, QStringLiteral("netset"));
    }

    // Logs in through the test environment before TfrmMain is constructed.
    TestEnv::scriptLogin();
    TfrmMain main;
    main.resize(1280, 720);
    main.show();
    // Waits at most 100 × 100 ms = 10 s for startup, then 400 ms more for painting.
    for (int i = 0; i < 100 && !main.startupDone(); ++i)
        pump(100);
    pump(400);
    save(&main, QStringLiteral("main"));
    // Marks the first record as current before the commands run.
    main.grid()->selectRow(0);
    for (const auto &c : kCommands)
        shotOfCommand(main, QString::fromUtf8(c[0]), QString::fromUtf8(c[1]));
    // The preview is not shown while messages are scripted: open it here,
    // for a list of the columns a clerk would choose.
    QList<GridColumn> chosen;
    // Keeps only the listed fields, matched case-insensitively and kept in the grid's own order.
    for (const GridColumn &c : main.grid()->shownColumns())
        if (QStringList{"BID", "Name", "Sex", "BirthDate", "Department", "Polity", "Literacy", "Business", "Mobile",
                        "CodeID", "EmployDate"}.contains(c.field, Qt::CaseInsensitive))
            chosen << c;
    const QList<GridColumn> all = main.grid()->shownColumns();
    // The print command prepares its report from the grid's columns at call time; the full column
    // set is put back right after.
    main.grid()->setColumns(chosen);
    main.runCommand(QStringLiteral("打印列表"));
    main.grid()->setColumns(all);
    {
        // Shows the report the print command prepared last, with the main window as parent.
        TRMPreviewForm preview(Reports::lastPrepared(), &main);
        preview.resize(1100, 720);
        preview.show();
        pump(600);
        save(&preview, QStringLiteral("preview"));
    }
    // The birthday reminder is the one screen that does not wait.
    main.runCommand(QStringLiteral("生日提醒"));
    pump(600);
    // The window pointer is checked first, because the command may have opened no window.
    if (frmBithSearch)
        save(frmBithSearch.data(), QStringLiteral("birthday"));
    else
        std::fprintf(stderr, "birthday: no window\n");
    // The exit code is 0 even when some saves failed; only the count shows how many pictures were
    // written.
    std::printf("%d pictures in %s\n", g_saved, qPrintable(g_folder));
    TestEnv::stop();
    return 0;
}
