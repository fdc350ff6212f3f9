/*
 * Builds, once, the table of main-window commands: each command's menu, optional submenu, caption,
 * the right it needs, and the handler that runs it with the main window. Small factories make
 * handlers that share a pattern: open a dictionary, require a current record first, open a modal
 * screen, run a change screen and refresh the list, or open a chart from a library loaded at run
 * time. A command's id is its caption without the trailing accelerator. Callers read the table
 * through MainCommands and FindCommand, which hand out references and pointers into the same
 * static list.
 */
#include "mainwindow/dispatch.h"
#include "mainwindow/help.h"
#include "mainwindow/mainwindow.h"
#include "reference/dwmc.h"
#include <QTreeWidget>
#include "reference/qitacanshu.h"
#include "grid/dbgrid.h"
#include "ground/modules.h"
#include "output/exporttoexcel.h"
#include "output/import_base_in_excel.h"
#include "output/reportservice.h"
#include "records/records.h"
#include "records/shengfenidsearch.h"
#include "tools/wnl.h"
#include "tools/youbian.h"
#include "reference/departpicker.h"
#include "reference/dictionaries.h"
#include "subrecords/dangfei.h"
#include "subrecords/gangwei.h"
#include "subrecords/gongshang.h"
#include "subrecords/gongzi.h"
#include "subrecords/ldht.h"
#include "subrecords/peixun.h"
#include "subrecords/qingjia.h"
#include "subrecords/zhengjian.h"
#include "changes/diaodong.h"
#include "changes/fuzhi.h"
#include "changes/lizhi.h"
#include "changes/lizhi_history.h"
#include "data/hcdata.h"
#include "ground/msgbox.h"
#include "tools/rcjs.h"
#include "tools/txl.h"
#include <QCoreApplication>
#include <QRegularExpression>

#include "access/login.h"
#include "access/likai.h"
#include "access/passwordmodify.h"
#include "access/oplog.h"
#include "access/operators.h"
#include "access/quanxian.h"
#include "maintenance/backup.h"
#include "maintenance/datainit.h"
#include "maintenance/restore.h"

// Removes only an accelerator of the form (&X) at the very end, then trims: 修改口令(&P) gives 修改口令,
// while 添加或删除操作员 stays as it is.
QString StripAccelerator(const QString &caption)
{
    static const QRegularExpression acc(QStringLiteral("\\(&.\\)$"));
    QString s = caption;
    s.remove(acc);
    return s.trimmed();
}

// The id depends on the caption alone, so FindCommand matches on what a menu item reads without
// its accelerator.
QString MainCommand::id() const { return StripAccelerator(caption); }

namespace {
using Run = std::function<void(TfrmMain *)>;

// menu, caption and submenu are UTF-8 literals, while right is read as Latin-1, so it holds plain
// ASCII right names; sep sets separatorBefore.
MainCommand cmd(const char *menu, const char *caption, const char *right, Run run, bool sep = false,
                const char *sub = "")
{
    MainCommand c;
    c.menu = QString::fromUtf8(menu);
    c.submenu = QString::fromUtf8(sub);
    c.caption = QString::fromUtf8(caption);
    c.right = QString::fromLatin1(right);
    c.run = std::move(run);
    c.separatorBefore = sep;
    return c;
}

// A dictionary screen; the rights check runs before, from the command's row.
Run dict(const char *table)
{
    // The table name is converted once and captured by value, so each call opens the same
    // dictionary.
    const QString t = QString::fromLatin1(table);
    return [t](TfrmMain *m) { OpenDictionary(t, m); };
}

// Shared commands of the record screens: the current BID is handed over in
// SelectedKey, an empty list gives the command's message.
Run withCurrent(const char *emptyMessage, Run then)
{
    const QString msg = QString::fromUtf8(emptyMessage);
    return [msg, then](TfrmMain *m) {
        // then runs only when takeCurrentKey accepts; msg is handed to takeCurrentKey for the
        // empty-list case, and a null then makes the command a check alone.
        if (m->takeCurrentKey(msg) && then)
            then(m);
    };
}

// A modal screen created for the command and destroyed when it closes.
template <class Screen>
Run modal()
{
    return [](TfrmMain *m) {
        // Created on the stack with the main window as parent; exec blocks until the screen
        // closes, and the screen is destroyed as the lambda returns.
        Screen f(m);
        f.exec();
    };
}

// A change screen for the current employee; the main list is fetched again after a save.
template <class Screen>
Run changeOfCurrent(const char *emptyMessage)
{
    return withCurrent(emptyMessage, [](TfrmMain *m) {
        Screen f(SelectedKey, m);
        // When the screen cannot find the record for SelectedKey, the warning shows and the list
        // is fetched again instead of the screen opening.
        if (!f.found()) {
            Msg::warn(m, QStringLiteral("提示"), Changes::changedElsewhere());
            m->RefreshList();
            return;
        }
        // Only an accepted screen refreshes the list; a cancel leaves it as it was.
        if (f.exec() == QDialog::Accepted)
            m->RefreshList();
    });
}

// ---------------------------------------------------------------------------
// The command table. Screens of other modules are wired here: put the call
// into the handler of their row (a row without a handler shows as a disabled item).
// ---------------------------------------------------------------------------
QList<MainCommand> buildCommands()
{
    // Menu titles with their accelerators; every row below names one of them, or an empty menu for
    // toolbar and pop-up commands.
    const char *S = "系统管理(&S)", *B = "基本设置(&B)", *M = "档案管理(&M)", *C = "档案变动(&C)", *T = "数据统计(&T)",
               *D = "数据维护(&D)", *L = "常用工具(&L)", *H = "帮助(&H)";
    QList<MainCommand> c;
    // 系统管理
    c << cmd(S, "暂时离开(&L)", "likai", [](TfrmMain *m) { m->LeaveLock(); });
    c << cmd(S, "重新登陆(&G)", "relogin", [](TfrmMain *m) {
        if (RunRelogin(m))
            m->ShowOperator();
    });
    c << cmd(S, "修改口令(&P)", "modifypass", [](TfrmMain *m) { OpenPasswordChange(m); });
    c << cmd(S, "添加或删除操作员", "addordeloper", [](TfrmMain *m) { OpenOperatorScreen(m); }, false, "操作员管理(&M)");
    c << cmd(S, "设置操作员权限", "quanxianset", [](TfrmMain *m) { OpenRightsScreen(m); }, false, "操作员管理(&M)");
    // OpenCompanyInfo returns the new name, and an empty result leaves the tree alone; item 0 is
    // the root that DeptTree::build made with the company name.
    c << cmd(S, "单位信息修改(&D)", "infoset", [](TfrmMain *m) {
          // A new company name shows at the root of the tree at once.
          const QString name = OpenCompanyInfo(m);
          if (!name.isEmpty() && m->tree()->topLevelItemCount() > 0)
              m->tree()->topLevelItem(0)->setText(0, name);
      }, true)
      << cmd(S, "自定义项目名称(&Z)", "zidingyiset", [](TfrmMain *m) { m->OpenCaptions(); })
      << cmd(S, "其它参数设置(&Q)", "qitaset", [](TfrmMain *m) { OpenOtherParameters(m); })
      << cmd(S, "生日提醒(&B)", "birthalert", [](TfrmMain *m) { m->OpenBirthdayReminder(); }, true)
      << cmd(S, "操作日志(&O)", "oplog", [](TfrmMain *m) { OpenOperationLog(m); })
      << cmd(S, "退出系统(&X)", "", [](TfrmMain *m) { m->close(); }, true);
    // 基本设置: dictionaries (TfrmMZSet … TfrmGZSet) and departments (TfrmDepartSet)
    c << cmd(B, "民族类型设置(&N)", "nationset", dict("nation_set")) << cmd(B, "婚姻状况设置(&M)", "marrset", dict("marriage_set"))
      << cmd(B, "政治面貌设置(&P)", "zhengset", dict("polity_set")) << cmd(B, "文化程度设置(&L)", "wengset", dict("literacy_set"))
      << cmd(B, "所学专业设置(&S)", "zhuanyeset", dict("specialty_set")) << cmd(B, "离职原因设置(&R)", "lizhiset", dict("ligang_set"))
      << cmd(B, "职称类型设置(&T)", "techset", dict("technical_set")) << cmd(B, "职务类型设置(&B)", "bussset", dict("business_set"))
      << cmd(B, "工种类型设置(&W)", "workset", dict("worktype_set"))
      << cmd(B, "部门类型设置(&D)", "depaset", [](TfrmMain *m) {
          OpenDepartments(m);
          // The main tree shows what the screen changed.
          m->RefreshDepartmentTree();
      }, true);
    // 档案管理
    c << cmd(M, "档案登记(&N)", "addnew", [](TfrmMain *m) { OpenRegistration(m); })
      << cmd(M, "修改(&M)", "modify", withCurrent("没有要修改的档案数据！", [](TfrmMain *m) { m->RequestEdit(); }))
      << cmd(M, "删除(&D)", "", [](TfrmMain *m) { DeleteSelectedRecords(m); })
      << cmd(M, "变更记录(&V)", "oplog",
             withCurrent("没有要查看的档案数据！", [](TfrmMain *m) { OpenRecordHistory(m, SelectedKey); }))
      << cmd(M, "打印选中行", "", [](TfrmMain *m) { PrintSelectedRows(m, m->grid()); }, false, "打印(&P)")
      << cmd(M, "打印全部行", "", [](TfrmMain *m) { PrintAllRows(m, m->grid()); }, false, "打印(&P)")
      << cmd(M, "打印列表", "", [](TfrmMain *m) { PrintShownList(m, m->grid()); }, false, "打印(&P)")
      << cmd(M, "查询(&S)", "searchinfo", [](TfrmMain *m) { OpenSearch(m); }, true)
      << cmd(M, "导出EXCEL(&E)", "export", [](TfrmMain *m) {
          // The export screen opens only when the grid has rows; otherwise requireRows is given
          // the message to show.
          if (m->requireRows(QStringLiteral("表格内没有要导出的数据！")))
              OpenPersonnelExport(m, m->grid());
      }, true)
      << cmd(M, "EXCEL导入(&I)", "fromexcel", [](TfrmMain *m) {
          // Only a true result from OpenImport fetches the list again.
          if (OpenImport(m))
              m->RefreshList();
      })
      << cmd(M, "重新计算工龄", "", [](TfrmMain *m) { RecalculateSeniority(m); }, true)
      << cmd(M, "劳动合同(&H)", "hetong", modal<Tfrmldht>(), true) << cmd(M, "日常培训(&X)", "pexun", modal<Tfrmpeixun>())
      << cmd(M, "证件资料(&Z)", "zhengjian", modal<Tfrmzhengjian>()) << cmd(M, "岗位情况(&G)", "gangwei", modal<Tfrmgangwei>())
      << cmd(M, "工资收入(&R)", "gongzi", modal<Tfrmgongzi>()) << cmd(M, "工伤情况(&K)", "gongshang", modal<Tfrmgongshang>())
      << cmd(M, "请销假情况(&J)", "qingjia", modal<Tfrmqingjia>()) << cmd(M, "党费管理(&F)", "dangfei", modal<Tfrmdangfeimanage>());
    // 档案变动: transfer and resignation take the current BID first
    c << cmd(C, "员工调动(&D)", "diaodong", changeOfCurrent<Tfrmdiaodong>("没有要调动的人员数据！"))
      << cmd(C, "员工调动查询(&S)", "diaodongsearch", modal<Tfrmdiaodongsearch>())
      << cmd(C, "员工离职(&L)", "lizhi", changeOfCurrent<Tfrmlizhi>("没有要离职的人员数据！"), true)
      << cmd(C, "员工离职查询(&X)", "lizhisearch", modal<Tfrmlizhisearch>())
      << cmd(C, "离职员工历史档案(&B)", "lizhihistory", modal<Tfrmlizhi_history>(), true)
      << cmd(C, "员工复职(&F)", "fuzhi", [](TfrmMain *m) {
             // The list is refetched through onSaved, not from the result of exec, so the refresh
             // does not depend on how the screen is closed.
             Tfrmfuzhi f(m);
             f.onSaved = [m] { m->RefreshList(); };
             f.exec();
         }, true)
      << cmd(C, "员工复职查询(&Y)", "fuzhisearch", modal<Tfrmfuzhisearch>());
    // 数据统计: TfrmDB_Chart with the category preselected
    auto chart = [](int index) -> Run {
        return [index](TfrmMain *m) {
            using Open = void (*)(QWidget *, int);
            // The chart function is looked up at each call in libhcchart.so under hcOpenDBChart
            // and cast to take the parent and an index; a null result leaves the command doing
            // nothing. The index picks the category, as the rows below show: 7 for departments, 0
            // for sex.
            if (auto open = reinterpret_cast<Open>(Modules::function(m, "libhcchart.so", "hcOpenDBChart")))
                open(m, index);
        };
    };
    c << cmd(T, "按部门类型统计(&D)", "depatong", chart(7)) << cmd(T, "按职称类型统计(&T)", "techtong", chart(8))
      << cmd(T, "按职务类型统计(&B)", "busstong", chart(9)) << cmd(T, "按工种类型统计(&W)", "worktong", chart(10))
      << cmd(T, "按政治面貌统计(&P)", "zhengtong", chart(2)) << cmd(T, "按婚姻状况统计(&M)", "marrtong", chart(3))
      << cmd(T, "按文化程度统计(&L)", "wengtong", chart(4)) << cmd(T, "按所学专业统计(&Z)", "zhuanyetong", chart(5))
      << cmd(T, "按性别类型统计(&S)", "sextong", chart(0)) << cmd(T, "按民族类型统计(&N)", "nationtong", chart(1))
      << cmd(T, "按人员年龄统计(&A)", "agetong", chart(12), true) << cmd(T, "按本单位工龄统计(&J)", "gonglintong", chart(11))
      << cmd(T, "按总工龄统计(&G)", "zonggonglintong", chart(6));
    // 数据维护
    c << cmd(D, "数据备份(&B)", "databuckup", [](TfrmMain *m) { OpenBackup(m); })
      << cmd(D, "数据恢复(&R)", "datarestore", [](TfrmMain *m) {
          // This row's right is datarestore, the check OpenRestore leaves to its caller. Its two
          // callbacks fetch the list again and end the program without asking.
          OpenRestore(m, [m] { m->RefreshList(); }, [m] { m->EndWithoutQuestion(); });
      })
      << cmd(D, "数据初始化(&D)", "datastart",
             [](TfrmMain *m) { RunDataInitialisation(m, [m] { m->RefreshList(); }); }, true)
      << cmd(D, "临时文件修复(&C)", "datacomp", [](TfrmMain *m) { RepairTempFile(m); });
    // 常用工具
    c << cmd(L, "通讯录(&A)", "tongxunlu", modal<TfrmTXL>()) << cmd(L, "日常记事(&D)", "richangjishi", modal<TfrmRCJS>())
      << cmd(L, "邮编区号查询(&P)", "", [](TfrmMain *m) { OpenPostalCodes(m); }, true)
      << cmd(L, "身份证号查询(&S)", "", [](TfrmMain *m) { OpenIdNumberLookup(m); })
      << cmd(L, "万年历(&W)", "", [](TfrmMain *m) { OpenPerpetualCalendar(m); }, true)
      << cmd(L, "计算器(&C)", "", [](TfrmMain *m) { DeskTools::startCalculator(m); }, true)
      << cmd(L, "记事本(&N)", "", [](TfrmMain *m) { DeskTools::startEditor(m); });
    // 帮助
    c << cmd(H, "使用说明", "", [](TfrmMain *m) { ShowHelp(m); })
      << cmd(H, "关于(&A)", "", [](TfrmMain *m) { ShowAbout(m); }, true);
    // Toolbar and pop-up commands without a menu item of their own
    c << cmd("", "全部", "", [](TfrmMain *m) { m->ShowAll(); })
      << cmd("", "图片背景", "", [](TfrmMain *m) { m->ToggleBackground(); })
      << cmd("", "设置表格列显示", "grid_set", [](TfrmMain *m) { m->OpenGridViewSet(); })
      << cmd("", "保存表格的属性", "grid_save", [](TfrmMain *m) { m->SaveGrid(); })
      << cmd("", "保存左侧导航栏的宽度", "", [](TfrmMain *m) { m->SaveTreeWidth(); });
    // The rows keep this order, and MainCommands hands them out in it.
    return c;
}
}

const QList<MainCommand> &MainCommands()
{
    // Built on the first call and kept for the program's life, so pointers from FindCommand stay
    // valid; C++ runs this initialisation once, even with concurrent first callers.
    static const QList<MainCommand> commands = buildCommands();
    return commands;
}

const MainCommand *FindCommand(const QString &id)
{
    // Linear search by id: FindCommand("数据恢复") finds the row captioned 数据恢复(&R). The first match
    // wins, and nullptr means no row has that id.
    for (const MainCommand &c : MainCommands())
        if (c.id() == id)
            return &c;
    return nullptr;
}
