/*
 * Builds the stock report templates in code, with every position and size in millimetres. The
 * text, band and pageFooter helpers make the objects. card lays out the record card
 * (baseinfo.rmf), and list lays out each of the fourteen list printouts that buildList selects by
 * file name. build picks between the two by name, and writeAll saves every name in names() to a
 * folder. table builds a table for any shown columns and data: textWidth measures the texts with
 * font metrics, and fitWidths shares the page width among the columns.
 */
#include "output/reportstock.h"
#include <QDir>
#include <QFont>
#include <QFontMetricsF>

using namespace Report;

namespace {
// Values stored in ReportObject::hAlign: 0 left, 1 centre, 2 right.
enum Align { L = 0, C = 1, R = 2 };

// Every text object is vertically centred (vAlign 1) and word-wrapped. frame chooses FrameAll or
// FrameNone, and the 0.3 line width matters only when framed. family is read as Latin-1, so it
// must be a plain ASCII font name.
ReportObject text(const QString &name, double x, double y, double w, double h, const QString &t, double size = 9.5,
                  int align = C, bool frame = false, bool bold = false, const char *family = kDefaultFont)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.rect = QRectF(x, y, w, h);
    o.text = t;
    o.fontSize = size;
    o.hAlign = align;
    o.vAlign = 1;
    o.frame = frame ? FrameAll : FrameNone;
    o.lineWidth = 0.3;
    o.bold = bold;
    o.wordWrap = true;
    o.fontFamily = QString::fromLatin1(family);
    return o;
}

// stretch marks a band that may grow with its contents; the card and list data bands pass true.
ReportBand band(BandKind k, double h, bool stretch = false)
{
    ReportBand b;
    b.kind = k;
    b.height = h;
    b.stretch = stretch;
    return b;
}

// Page numbering is left as [PAGE] and [TOTALPAGES] placeholders, centred across the given width
// in an 8 mm band.
ReportBand pageFooter(double width)
{
    ReportBand f = band(BandKind::PageFooter, 8);
    f.objects << text(QStringLiteral("Meo_PageNo"), 0, 2, width, 5.5, QStringLiteral("第 [PAGE] 页 / 共 [TOTALPAGES] 页"), 9, C);
    return f;
}

// ------------------------------------------------------------ record card

struct Cell {
    const char *object;   // caption object
    const char *caption;  // default caption
    const char *value;    // value text
    // Widths in mm of the caption cell and the value cell that follows it; align applies to the
    // value only, since captions are always centred.
    double capW, valW;
    int align = C;
};

// Portrait card in one stretching MasterData band. It has header texts, rows of framed
// caption/value pairs, the photograph to the right of the first five rows, and five growing résumé
// sections, followed by the page footer.
ReportTemplate card()
{
    ReportTemplate t;
    t.title = QStringLiteral("员工档案信息表");
    t.marginLeft = t.marginRight = 15;
    t.marginTop = 12;
    t.marginBottom = 10;
    const double W = t.printableWidth();  // 180
    // The 264 is only a start value; the height is reset from the final y once every row is
    // placed.
    ReportBand data = band(BandKind::MasterData, 264, true);
    auto &o = data.objects;
    o << text(QStringLiteral("Meo_Title"), 0, 0, W, 8, QStringLiteral("单位名称"), 13, C, false, false, kTitleFont);
    o << text(QStringLiteral("Memo6"), 0, 8, W, 12, QStringLiteral("员工档案信息表"), 20, C, false, true, kTitleFont);
    o << text(QStringLiteral("Meo_CardNo"), 0, 21, 90, 6, QStringLiteral("编号：[BID]"), 9.5, L);
    o << text(QStringLiteral("Meo_PrintDate"), 90, 21, 90, 6, QStringLiteral("打印日期：[DATE]"), 9.5, R);

    const double rh = 8.5;
    double y = 28;
    // Each cell adds a caption object named c.object, then a value object named "Val_" plus the
    // second underscore-separated part of that name ("Meo_Cym" gives "Val_Cym"). x advances by
    // capW and valW, and y by rh after the row. A caption of seven or more characters, such as
    // "住房公积金帐号", prints at 8.5 points instead of 10; "编    号" counts its spaces and is six
    // characters.
    auto row = [&](std::initializer_list<Cell> cells) {
        double x = 0;
        for (const Cell &c : cells) {
            const QString caption = QString::fromUtf8(c.caption);
            o << text(QString::fromLatin1(c.object), x, y, c.capW, rh, caption, caption.size() >= 7 ? 8.5 : 10, C, true, false, kTitleFont);
            x += c.capW;
            o << text(QStringLiteral("Val_") + QString::fromLatin1(c.object).section('_', 1), x, y, c.valW, rh,
                      QString::fromUtf8(c.value), 9.5, c.align, true);
            x += c.valW;
        }
        y += rh;
    };
    // Upper rows beside the photograph: caption 24 + value 26, three pairs.
    row({{"Cap_BID", "编    号", "[BID]", 24, 26}, {"Cap_Name", "姓    名", "[Name]", 24, 26}, {"Cap_Sex", "性    别", "[Sex]", 24, 26}});
    // These rows stop at 150 mm (three pairs of 24 + 26), leaving x 150 to 180 free for the
    // photograph.
    row({{"Meo_Cym", "曾 用 名", "[Cym]", 24, 26}, {"Meo_Csny", "出生日期", "[BirthDate]", 24, 26}, {"Meo_Nation", "民    族", "[Nation]", 24, 26}});
    row({{"Meo_NativePlace", "籍    贯", "[NativePlace]", 24, 26}, {"Meo_Marriage", "婚姻状况", "[Marriage]", 24, 26},
         {"Meo_Polity", "政治面貌", "[Polity]", 24, 26}});
    row({{"Meo_PolityDate", "入党团时间", "[PolityDate]", 24, 26}, {"Meo_Literacy", "文化程度", "[Literacy]", 24, 26},
         {"Meo_Specialty", "所学专业", "[Specialty]", 24, 26}});
    // 24 + 76 + 24 + 26 also ends at 150, so the school name gets the room of one pair.
    row({{"Meo_School", "毕业学校", "[School]", 24, 76, L}, {"Meo_Bysj", "毕业时间", "[Bysj]", 24, 26}});
    // The picture takes its image from the Photo field. At x 150, y 28 and 5 × 8.5 = 42.5 mm high,
    // it covers exactly the five upper rows.
    ReportObject photo;
    photo.kind = ObjectKind::Picture;
    photo.name = QStringLiteral("Pic_Photo");
    photo.field = QStringLiteral("Photo");
    photo.rect = QRectF(150, 28, 30, 5 * rh);
    photo.frame = FrameAll;
    photo.lineWidth = 0.3;
    o << photo;
    // Full-width rows: caption 24 + value 36, three pairs; a wide value spans 96.
    row({{"Meo_CodeID", "身份证号码", "[CodeID]", 24, 96}, {"Meo_Dah", "档 案 号", "[Dah]", 24, 36}});
    row({{"Meo_Phone", "联系电话", "[Phone1]", 24, 36}, {"Meo_Mobile", "手机号码", "[Mobile]", 24, 36}, {"Meo_Email", "电子邮件", "[Email]", 24, 36}});
    row({{"Meo_Address", "家庭住址", "[Address]", 24, 96, L}, {"Meo_Interest", "兴趣爱好", "[Interest]", 24, 36}});
    row({{"Meo_Hukou", "户口所在地", "[Hukou]", 24, 96, L}, {"Meo_Hkgk", "户口是否挂靠", "[Hkgk]", 24, 36}});
    row({{"Meo_Hkgksj", "户口挂靠时间", "[Hkgksj]", 24, 36}, {"Meo_Hkqcsj", "户口迁出时间", "[Hkqcsj]", 24, 36},
         {"Meo_JobDate", "参加工作时间", "[JobDate]", 24, 36}});
    row({{"Meo_EmployDate", "入本单位时间", "[EmployDate]", 24, 36}, {"Cap_gl", "工    龄", "[gl]", 24, 36},
         {"Cap_bdwgl", "本单位工龄", "[bdwgl]", 24, 36}});
    row({{"Meo_Department", "部    门", "[Department]", 24, 96, L}, {"Meo_WorkType", "工    种", "[WorkType]", 24, 36}});
    row({{"Meo_Technical", "职    称", "[Technical]", 24, 36}, {"Meo_TechnicalDate", "职称聘任时间", "[TechnicalDate]", 24, 36},
         {"Meo_Business", "职    务", "[Business]", 24, 36}});
    row({{"Meo_BusinessDate", "职务任职时间", "[BusinessDate]", 24, 36}, {"Meo_Zzdjqk", "转正定级情况", "[Zzdjqk]", 24, 96, L}});
    row({{"Meo_Jhsyqk", "计划生育情况", "[Jhsyqk]", 24, 36}, {"Meo_Ndkhqk", "年度考核情况", "[Ndkhqk]", 24, 96, L}});
    row({{"Meo_Gongzi", "工资银行帐号", "[Gongzi]", 24, 36}, {"Meo_Zhufang", "住房公积金帐号", "[Zhufang]", 24, 36},
         {"Meo_Yanglao", "养老保险帐号", "[Yanglao]", 24, 36}});
    row({{"Meo_Yiliao", "医疗保险帐号", "[Yiliao]", 24, 36}, {"Cap_regdate", "登记日期", "[regdate]", 24, 36},
         {"Cap_reguser", "登 记 人", "[reguser]", 24, 36}});
    // The five résumé sections grow with their text.
    const struct {
        const char *object, *caption, *field;
    } resume[] = {{"Meo_grjl", "个人简历", "[grjl]"},
                  {"Meo_jtcy", "家庭成员", "[jtcy]"},
                  {"Meo_xljy", "学历教育", "[xljy]"},
                  {"Meo_jckh", "奖惩考核", "[jckh]"},
                  {"Meo_gzjl", "工作经历", "[gzjl]"}};
    // Each section has an 18 mm caption cell and a value cell over the remaining W - 24 mm. The
    // value is top-aligned (vAlign 0) and set to stretch, so long text grows the row instead of
    // being clipped.
    for (const auto &r : resume) {
        o << text(QString::fromLatin1(r.object), 0, y, 24, 18, QString::fromUtf8(r.caption), 10, C, true, false, kTitleFont);
        ReportObject v = text(QStringLiteral("Val_") + QString::fromLatin1(r.object).section('_', 1), 24, y, W - 24, 18,
                              QString::fromUtf8(r.field), 9.5, L, true);
        v.vAlign = 0;
        v.stretch = true;
        o << v;
        y += 18;
    }
    // After 28 + 5 × 8.5 for the upper rows, 12 full-width rows of 8.5 and 5 sections of 18, y is
    // 262.5, so the band ends at 264.
    data.height = y + 1.5;
    t.bands << data << pageFooter(W);
    return t;
}

// ------------------------------------------------------------ lists

struct Col {
    const char *field;
    const char *caption;
    double width;          // mm; 0 = the rest of the line
    int align = C;
    // When set, the caption cell takes this name instead of "Cap_" + field, so the program can set
    // that caption.
    const char *object = nullptr;  // caption object named by the program
};

// A list printout has a report title band of 25 mm (company, title, record count, print date), a
// page header of framed bold captions, and a stretching 7 mm data row. A summary band and the page
// footer follow. Margins are 10 mm; the printable width follows the landscape flag.
ReportTemplate list(const char *title, bool landscape, double size, std::initializer_list<Col> cols,
                    const char *countObject = nullptr, const char *countText = nullptr)
{
    ReportTemplate t;
    t.title = QString::fromUtf8(title);
    t.landscape = landscape;
    t.marginLeft = t.marginRight = 10;
    t.marginTop = 12;
    t.marginBottom = 10;
    const double W = t.printableWidth();

    ReportBand head = band(BandKind::ReportTitle, 25);
    head.objects << text(QStringLiteral("Meo_Company"), 0, 0, W, 7, QStringLiteral("单位名称"), 12, C, false, false, kTitleFont);
    head.objects << text(QStringLiteral("Meo_ReportTitle"), 0, 7, W, 11, t.title, 18, C, false, true, kTitleFont);
    head.objects << text(QStringLiteral("Meo_Records"), 0, 19, W / 2, 5.5, QStringLiteral("共 [COUNT] 条记录"), 9, L);
    head.objects << text(QStringLiteral("Meo_PrintDate"), W / 2, 19, W / 2, 5.5, QStringLiteral("打印日期：[DATE]"), 9, R);

    ReportBand header = band(BandKind::PageHeader, 11);
    ReportBand data = band(BandKind::MasterData, 7, true);
    // fixed starts with the 9 mm serial-number column and adds every given width; a width of 0
    // counts as nothing. For example, birthalert gives 9 + 26 + 28 + 18 + 30 = 111, so with a W of
    // 190 its Department column would get 79 mm.
    double fixed = 9;
    for (const Col &c : cols)
        fixed += c.width;
    double x = 0;
    // The caption goes into the page header and the value into the data band at the same x and
    // width. Both names share their part after the first underscore, so "Meo_Indate" pairs with
    // "Val_Indate" even though the value text is "[EmployDate]".
    auto addCol = [&](const QString &capName, const QString &caption, const QString &value, double w, int align) {
        header.objects << text(capName, x, 0, w, 11, caption, size, C, true, true);
        ReportObject v = text(QStringLiteral("Val_") + capName.section('_', 1), x, 0, w, 7, value, size, align, true);
        v.stretch = true;
        data.objects << v;
        x += w;
    };
    // The serial column always comes first and shows the [LINE] placeholder.
    addCol(QStringLiteral("Cap_Line"), QStringLiteral("序号"), QStringLiteral("[LINE]"), 9, C);
    for (const Col &c : cols) {
        const QString name = c.object ? QString::fromLatin1(c.object) : QStringLiteral("Cap_") + QString::fromLatin1(c.field);
        addCol(name, QString::fromUtf8(c.caption), QStringLiteral("[%1]").arg(QString::fromLatin1(c.field)),
               c.width > 0 ? c.width : qMax(10.0, W - fixed), c.align);
    }

    // A list that names a count object gets only its fixed text here, without a [COUNT]
    // placeholder, for the program to set. Other lists print the count through Meo_Summary.
    ReportBand summary = band(BandKind::ReportSummary, 9);
    if (countObject)
        summary.objects << text(QString::fromLatin1(countObject), 0, 1.5, W / 2, 6, QString::fromUtf8(countText), 10, L, false, true);
    else
        summary.objects << text(QStringLiteral("Meo_Summary"), 0, 1.5, W / 2, 6, QStringLiteral("合计：共 [COUNT] 条记录"), 10, L, false, true);
    t.bands << head << header << data << summary << pageFooter(W);
    return t;
}

// Matches the file name exactly; any other name, including "baseinfo.rmf", falls through to an
// empty default template.
ReportTemplate buildList(const QString &name)
{
    if (name == QLatin1String("ldht.rmf"))
        return list("劳动合同信息表", true, 7.5,
                    {{"BID", "编号", 14}, {"Name", "姓名", 14}, {"EmployDate", "入本单位时间", 17, C, "Meo_Indate"},
                     {"StartDate", "签订劳动合同时间", 17}, {"EndDate", "劳动合同终止时间", 17},
                     {"Start1", "第一次续签时间", 17}, {"End1", "第一次续签终止时间", 17},
                     {"Start2", "第二次续签时间", 17}, {"End2", "第二次续签终止时间", 17},
                     {"Start3", "第三次续签时间", 17}, {"End3", "第三次续签终止时间", 17},
                     {"Start4", "第四次续签时间", 17}, {"End4", "第四次续签终止时间", 17},
                     {"Start5", "第五次续签时间", 17}, {"End5", "第五次续签终止时间", 17}, {"Cizhi", "辞职说明", 0, L}});
    if (name == QLatin1String("gongzi.rmf"))
        return list("工资收入信息表", true, 7.5,
                    {{"BID", "编号", 13}, {"Name", "姓名", 13}, {"Department", "部门", 0, L, "Meo_Dept1"},
                     {"EmployDate", "入本单位时间", 17, C, "Meo_Indate"}, {"Gz1", "1月份工资", 15, R}, {"Gz2", "2月份工资", 15, R},
                     {"Gz3", "3月份工资", 15, R}, {"Gz4", "4月份工资", 15, R}, {"Gz5", "5月份工资", 15, R},
                     {"Gz6", "6月份工资", 15, R}, {"Gz7", "7月份工资", 15, R}, {"Gz8", "8月份工资", 15, R},
                     {"Gz9", "9月份工资", 15, R}, {"Gz10", "10月份工资", 15, R}, {"Gz11", "11月份工资", 15, R},
                     {"Gz12", "12月份工资", 15, R}});
    if (name == QLatin1String("qingjia.rmf"))
        return list("请销假信息表", true, 9,
                    {{"Zt", "是否销假", 18}, {"BID", "编号", 18}, {"Name", "姓名", 18}, {"Department", "部门", 45, L, "Meo_Dept1"},
                     {"EmployDate", "入本单位时间", 22, C, "Meo_Rbdwsj"}, {"Qjrq", "请假日期", 22}, {"Qjts", "请假天数", 16},
                     {"Yuanyin", "请假原因", 0, L}, {"Pizhunren", "批准领导", 20}, {"Xjrq", "销假日期", 22}});
    if (name == QLatin1String("dangfei.rmf"))
        return list("党费缴纳信息表", true, 9,
                    {{"BID", "编号", 18}, {"Name", "姓名", 18}, {"Department", "部门", 45, L, "Meo_Dept1"},
                     {"EmployDate", "入本单位时间", 22, C, "Meo_Indate"}, {"JF_StartDate", "缴费起始时间", 22},
                     {"JF_EndDate", "缴费截止时间", 22}, {"JF_Money", "缴费金额", 20, R}, {"Pre_Jfsj", "上次缴费时间", 22},
                     {"Ljjfcs", "累计缴费次数", 18}, {"Bz", "备注", 0, L}});
    if (name == QLatin1String("peixun.rmf"))
        return list("日常培训信息表", true, 9,
                    {{"BID", "编号", 18}, {"Name", "姓名", 18}, {"Department", "部门", 42, L, "Meo_Dept1"},
                     {"EmployDate", "入本单位时间", 22, C, "Meo_rbdwsj"}, {"Px_Name", "培训名称", 40, L},
                     {"Px_StartDate", "起始时间", 22}, {"Px_EndDate", "结束时间", 22}, {"Px_Score", "培训成绩", 18},
                     {"Px_Money", "培训费用", 18, R}, {"Px_Memo", "备注", 0, L}});
    if (name == QLatin1String("zhengjian.rmf"))
        return list("证件信息表", true, 8.5,
                    {{"BID", "编号", 16}, {"Name", "姓名", 16}, {"Z_Name", "证件名称", 28}, {"Z_ID", "证件编号", 30},
                     {"Z_Limit", "有效期", 18}, {"Z_Fa", "发放部门", 32, L}, {"Z_Fu1", "第一次复审时间", 21},
                     {"Z_Fu2", "第二次复审时间", 21}, {"Z_Fu3", "第三次复审时间", 21}, {"Z_Fu4", "第四次复审时间", 21},
                     {"Z_GL", "复审说明", 0, L}});
    if (name == QLatin1String("gangwei.rmf"))
        return list("岗位情况信息表", false, 9,
                    {{"BID", "编号", 16}, {"Name", "姓名", 16}, {"EmployDate", "入本单位时间", 22, C, "Meo_Indate"},
                     {"G_XinZhi", "岗位性质", 28}, {"G_Date", "从事本岗位时间", 24}, {"G_Shuming", "岗位说明", 0, L},
                     {"G_Memo", "备注", 36, L}});
    if (name == QLatin1String("gongshang.rmf"))
        return list("工伤情况信息表", true, 9,
                    {{"BID", "编号", 18}, {"Name", "姓名", 18}, {"Department", "部门", 0, L, "Meo_Dept1"},
                     {"EmployDate", "入本单位时间", 22, C, "Meo_Indate"}, {"Shang_Date", "受伤时间", 22},
                     {"Shang_Degree", "受伤程度", 32}, {"Xiuyang_Date", "休养时间", 32}, {"Hui_Degree", "恢复程度", 32},
                     {"SG_Date", "上岗时间", 22}});
    if (name == QLatin1String("diaodong.rmf"))
        return list("员工调动信息表", true, 8,
                    {{"BID", "编号", 15}, {"Name", "姓名", 15}, {"ChangDate", "调动日期", 19}, {"OldDeaPart", "原部门", 34, L},
                     {"NewDeaPart", "现部门", 34, L}, {"OldWorkType", "原工种", 17}, {"NewWorkType", "现工种", 17},
                     {"OldTech", "原职称", 17}, {"NewTech", "现职称", 17}, {"OldBuss", "原职务", 17}, {"NewBuss", "现职务", 17},
                     {"Operator", "登记人", 16}, {"Memo", "说明", 0, L}});
    if (name == QLatin1String("lizhi.rmf"))
        return list("员工离职信息表", true, 9,
                    {{"BID", "编号", 18}, {"Name", "姓名", 18}, {"LZ_Date", "离职日期", 22}, {"LZ_Dept1", "离职前部门", 50, L},
                     {"LZ_GZ", "离职前工种", 25}, {"LZ_ZW", "离职前职务", 25}, {"LZ_ZC", "离职前职称", 25},
                     {"LZ_Reg", "登记人", 20}, {"LZ_YY", "离职原因", 0, L}});
    if (name == QLatin1String("fuzhi.rmf"))
        return list("员工复职信息表", true, 7,
                    {{"BID", "编号", 13}, {"Name", "姓名", 13}, {"Lz_Date", "离职日期", 16}, {"Lz_Dept1", "离职前部门", 24, L},
                     {"Lz_WorkType", "离职前工种", 14}, {"Lz_Zw", "离职前职务", 14}, {"Lz_Zc", "离职前职称", 14},
                     {"Lz_Reg", "登记人", 13}, {"Lz_Reson", "离职原因", 20, L}, {"Fz_Dept1", "复职后部门", 24, L},
                     {"Fz_WorkType", "复职后工种", 14}, {"Fz_Zc", "复职后职称", 14}, {"Fz_Zw", "复职后职务", 14},
                     {"Fz_Date", "复职日期", 16}, {"Fz_Reg", "登记人", 13}, {"Fz_Reson", "复职原因", 0, L}});
    if (name == QLatin1String("birthalert.rmf"))
        return list("员工生日提醒表", false, 10,
                    {{"BID", "编号", 26}, {"Name", "姓名", 28}, {"Sex", "性别", 18}, {"BirthDate", "出生日期", 30},
                     {"Department", "部门", 0, L}},
                    "Meo_hj", "生日提醒人员数：");
    if (name == QLatin1String("txl.rmf"))
        return list("人员通讯录", true, 9.5,
                    {{"Name", "姓名", 24}, {"Sex", "性别", 14}, {"OfficePhone", "办公电话", 32}, {"HomePhone", "住宅电话", 32},
                     {"MobilePhone", "手机号码", 32}, {"OICQ", "QQ号码", 26}, {"Email", "电子邮箱", 45, L}, {"Memo", "备注", 0, L}},
                    "Meo_hj", "人员数：");
    if (name == QLatin1String("rcjs.rmf"))
        return list("日常记事表", false, 9.5,
                    {{"DailyDate", "记事日期", 24}, {"DailyType", "类别", 28}, {"DailyTitle", "标题", 40, L}, {"Memo", "内容", 0, L}},
                    "Meo_hj", "记录数：");
    return {};
}
}  // namespace

namespace ReportStock {

// The record card first, then the fourteen lists; writeAll saves them in this order.
QStringList names()
{
    return {QStringLiteral("baseinfo.rmf"), QStringLiteral("ldht.rmf"), QStringLiteral("gongzi.rmf"),
            QStringLiteral("qingjia.rmf"), QStringLiteral("dangfei.rmf"), QStringLiteral("peixun.rmf"),
            QStringLiteral("zhengjian.rmf"), QStringLiteral("gangwei.rmf"), QStringLiteral("gongshang.rmf"),
            QStringLiteral("diaodong.rmf"), QStringLiteral("lizhi.rmf"), QStringLiteral("fuzhi.rmf"),
            QStringLiteral("birthalert.rmf"), QStringLiteral("txl.rmf"), QStringLiteral("rcjs.rmf")};
}

// Routes the card by name and leaves every other name to buildList, so unknown names also yield an
// empty template.
ReportTemplate build(const QString &name)
{
    if (name == QLatin1String("baseinfo.rmf"))
        return card();
    return buildList(name);
}

namespace {
// Text is measured at ten pixels per millimetre so that rounding the pixel size loses little
// precision.
constexpr double kPxPerMm = 10;  // measuring scale

// Width in mm of the widest line of a text at a size in points.
double textWidth(const QString &text, double pt, bool bold)
{
    QFont f(QString::fromLatin1(kDefaultFont));
    // Points to mm is pt × 25.4 / 72, then × 10 px. For example, 9 pt gives 3.175 mm, which is
    // 31.75 and rounds to 32 px; the size is never below 1 px.
    f.setPixelSize(qMax(1, qRound(pt * 25.4 / 72.0 * kPxPerMm)));
    f.setBold(bold);
    const QFontMetricsF fm(f);
    double w = 0;
    // Multi-line texts are as wide as their widest line; the width is divided back into mm on
    // return.
    for (const QString &line : text.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line));
    return w / kPxPerMm;
}

// Fits the natural widths into the room: long columns (wider than a cap)
// take what short ones leave; when even the least widths do not fit, the
// caller prints smaller. Returns the widths.
QList<double> fitWidths(const QList<double> &natural, const QList<double> &least, double room)
{
    // The 60 mm text cap plus the 2.4 mm padding that table adds to each natural width.
    constexpr double cap = 60 + 2.4;
    QList<double> w;
    double sum = 0;
    for (double n : natural) {
        w << qMin(n, cap);
        sum += w.last();
    }
    if (sum <= room) {
        // The room left goes to the columns cut by the cap, then to all.
        double extra = room - sum, want = 0;
        for (int i = 0; i < w.size(); ++i)
            want += natural[i] - w[i];
        if (want > 0) {
            const double give = qMin(extra, want);
            for (int i = 0; i < w.size(); ++i)
                w[i] += give * (natural[i] - w[i]) / want;
            extra -= give;
        }
        // sum > 0 keeps total from being zero when there are no columns or all widths are zero.
        if (extra > 0.01 && sum > 0) {
            const double total = room - extra;
            for (double &x : w)
                x += extra * x / total;
        }
        return w;
    }
    // Too wide: each column gives up what it has above its least width.
    double spare = 0, leastSum = 0;
    for (int i = 0; i < w.size(); ++i) {
        spare += qMax(0.0, w[i] - least[i]);
        leastSum += least[i];
    }
    // When even the least widths overflow, they are scaled down together to fill the room exactly;
    // the smaller font size is left to the caller.
    if (leastSum >= room) {
        for (int i = 0; i < w.size(); ++i)
            w[i] = least[i] * room / leastSum;
        return w;
    }
    // The overflow is taken from each column in proportion to its width above its least. Example:
    // w {50, 30}, least {10, 10}, room 60: cut 20 and spare 60, giving {36.67, 23.33}. Here spare
    // is positive, since sum exceeds room and room exceeds leastSum.
    const double cut = sum - room;
    for (int i = 0; i < w.size(); ++i)
        w[i] -= cut * qMax(0.0, w[i] - least[i]) / spare;
    return w;
}
}  // namespace

// Builds a one-band table from the given columns and rows. Widths are measured from the texts, the
// orientation and font size are chosen from them, and every caption sits in the page header.
ReportTemplate table(const QString &title, const QList<TableColumn> &cols, const ReportData &data)
{
    ReportTemplate t;
    t.title = title;
    t.marginLeft = t.marginRight = 10;
    t.marginTop = 12;
    t.marginBottom = 10;
    const double pad = 2.4;  // inside a cell's frame, both sides
    const double lineW = 10;
    const double cap = 60;   // mm of text; longer texts wrap
    // Text widths at 9 points: the caption and the widest value of (at most) the first 500 rows.
    QList<double> natural, least;
    double capped = 0;
    for (const TableColumn &c : cols) {
        double n = textWidth(c.caption, 9, true);
        // A field missing from the data gives a negative index, so only its caption is measured.
        const int f = data.fieldIndex(c.field);
        for (int r = 0; f >= 0 && r < qMin(500, data.count()); ++r)
            n = qMax(n, textWidth(formatValue(data.rows[r].value(f)), 9, false));
        natural << n;
        capped += qMin(n, cap);
    }
    // Landscape is chosen when the capped text widths, the padding and the serial column overflow
    // the width printableWidth gives before the flag is set.
    t.landscape = capped + cols.size() * pad + lineW > t.printableWidth() + 0.01;
    const double W = t.printableWidth();
    // Many columns print smaller rather than wrap, down to 6 points.
    const double room = W - lineW - cols.size() * pad;
    // Scales 9 points by how far the capped widths overflow the room, bounded to 6–9. For example,
    // a room of 250 mm and capped widths of 300 mm print at 7.5 points.
    const double size = capped <= 0 ? 9 : qBound(6.0, 9 * room / capped, 9.0);
    const double four = textWidth(QStringLiteral("四个汉字"), 9, false);
    for (double &n : natural) {
        // Both widths are rescaled to the chosen size before padding. A column may shrink to the
        // width of four CJK characters, or to its whole text when that is shorter.
        least << qMin(n, four) * size / 9 + pad;  // at least four characters, or the whole value
        n = n * size / 9 + pad;
    }
    const QList<double> widths = fitWidths(natural, least, W - lineW);

    ReportBand header = band(BandKind::PageHeader, 33);
    // The company text starts empty, unlike the list templates' placeholder caption.
    header.objects << text(QStringLiteral("Meo_Company"), 0, 0, W, 7, QString(), 12, C, false, false, kTitleFont);
    header.objects << text(QStringLiteral("Meo_ReportTitle"), 0, 7, W, 10, title, 16, C, false, true, kTitleFont);
    header.objects << text(QStringLiteral("Meo_Records"), 0, 18, W / 2, 5.5, QStringLiteral("共 [COUNT] 人"), 9, L);
    header.objects << text(QStringLiteral("Meo_PrintDate"), W / 2, 18, W / 2, 5.5, QStringLiteral("打印日期：[DATE]"), 9, R);
    ReportBand data_ = band(BandKind::MasterData, 7, true);
    double x = 0;
    auto addCol = [&](const QString &field, const QString &caption, const QString &value, double w, int align) {
        // Captions sit at y 24, under the title block, inside the 33 mm page header. Objects are
        // named "Cap_"/"Val_" + the field, with "Line" for the serial column.
        header.objects << text(QStringLiteral("Cap_") + field, x, 24, w, 9, caption, size, C, true, true);
        ReportObject v = text(QStringLiteral("Val_") + field, x, 0, w, 7, value, size, align, true);
        v.stretch = true;
        data_.objects << v;
        x += w;
    };
    addCol(QStringLiteral("Line"), QStringLiteral("序号"), QStringLiteral("[LINE]"), lineW, C);
    for (int i = 0; i < cols.size(); ++i)
        addCol(cols[i].field, cols[i].caption, QStringLiteral("[%1]").arg(cols[i].field), widths[i], cols[i].align);
    t.bands << header << data_ << pageFooter(W);
    return t;
}

// Creates the folder, then saves each stock template under its own file name. It stops at the
// first save that fails, returning false with error passed through to that save.
bool writeAll(const QString &folder, QString *error)
{
    QDir().mkpath(folder);
    for (const QString &n : names())
        if (!build(n).save(QDir(folder).filePath(n), error))
            return false;
    return true;
}

}  // namespace ReportStock
