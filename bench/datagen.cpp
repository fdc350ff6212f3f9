/*
 * Builds a repeatable synthetic personnel data set through DM. fill writes the department tree,
 * the employees and their sub-records. fillChanges then reads the employees back to add transfer,
 * resignation and reinstatement records, so it must run after fill. Both draw from fixed-seed
 * generators, so the same arguments give the same names and choices, while many dates hang on the
 * current day. Rows go in as multi-row inserts with bound values, inside one transaction per call;
 * dictionary values come from the lookup tables already in the database.
 */
#include "datagen.h"
#include "data/hcdata.h"
#include <QDate>
#include <QRandomGenerator>
#include <cstring>
#include <vector>

namespace {
const QStringList kTop = {"生产部", "销售部", "技术部", "财务部", "行政部", "质检部"};
const QStringList kMid = {"一车间", "二车间", "市场科", "研发科"};
const QStringList kLow = {"甲班", "乙班", "丙班"};
const QStringList kSur = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙"};
const QStringList kGiven = {"伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明", "超"};

// The list must not be empty, as bounded(0) gives no valid index.
QString pick(const QStringList &l, QRandomGenerator &r) { return l[r.bounded(l.size())]; }
// table and field are pasted into the SQL text, not bound.
QStringList dict(const char *table, const char *field)
{
    QStringList out;
    QSqlQuery q = DM->run(QStringLiteral("select %1 from %2").arg(QLatin1String(field), QLatin1String(table)));
    while (q.next())
        out << q.value(0).toString();
    return out;
}
}

// All 6 × 4 × 3 = 72 lowest-level paths, such as "生产部/一车间/甲班"; employees' departments are picked
// from these.
QStringList DataGen::departments()
{
    QStringList out;
    for (const QString &t : kTop)
        for (const QString &m : kMid)
            for (const QString &l : kLow)
                out << t + "/" + m + "/" + l;
    return out;
}

void DataGen::fill(int n, int photoBytes, int resignedPercent)
{
    // Every draw below comes from this one sequence, so adding, removing or reordering a draw
    // changes all later values.
    QRandomGenerator r(42);
    // Department tree, three levels.
    int id = 1;
    DbTransaction tx;
    for (const QString &t : kTop) {
        const int tid = id++;
        DM->exec("insert into department_set (id, department, pid, department_bak, haschild) values (?,?,0,?,1)", {tid, t, t});
        for (const QString &m : kMid) {
            const int mid = id++;
            DM->exec("insert into department_set (id, department, pid, department_bak, haschild) values (?,?,?,?,1)",
                     {mid, m, tid, t + "/" + m});
            for (const QString &l : kLow)
                DM->exec("insert into department_set (id, department, pid, department_bak, haschild) values (?,?,?,?,0)",
                         {id++, l, mid, m + "/" + l});
        }
    }
    const QStringList depts = departments();
    const QStringList nations = dict("nation_set", "nation"), lit = dict("literacy_set", "literacy"),
                      tech = dict("technical_set", "technical"), bus = dict("business_set", "business"),
                      work = dict("worktype_set", "worktype"), pol = dict("polity_set", "polity"),
                      mar = dict("marriage_set", "hyzk"), major = dict("specialty_set", "specialty");
    const QString resume = QString("1998年至2002年就读于某大学，毕业后进入本公司工作，历任技术员、助理工程师、工程师。").repeated(6);
    // A photograph: a JPEG header and bytes that do not compress, a little different per employee.
    QByteArray photo;
    if (photoBytes > 0) {
        // The 10-byte JPEG marker, cut to photoBytes when that is smaller, then bytes from a
        // separate seed so the main sequence is untouched.
        photo = QByteArray::fromHex("ffd8ffe000104a464946").left(photoBytes);
        QRandomGenerator pr(7);
        while (photo.size() < photoBytes)
            photo.append(char(pr.bounded(256)));
    }
    // Fewer rows per statement when each row carries a photo keeps each insert smaller.
    const int batch = photoBytes > 0 ? 200 : 500;
    for (int start = 0; start < n; start += batch) {
        const int m = qMin(batch, n - start);
        QString sql = "insert into baseinfo (BID,Name,Sex,BirthDate,Nation,Polity,Marriage,Literacy,Specialty,Department,"
                      "Technical,Business,WorkType,EmployDate,JobDate,gl,bdwgl,Hkgk,Address,Mobile,CodeID,grjl,gzjl,sflz,p_type,photo) values ";
        QVariantList b;
        for (int i = 0; i < m; ++i) {
            const int k = start + i;
            // 26 markers, one per column listed; each row must add exactly 26 binds in that order.
            sql += (i ? ",(" : "(") + QString("?").repeated(26).split("", Qt::SkipEmptyParts).join(",") + ")";
            const QDate birth = QDate(1960, 1, 1).addDays(r.bounded(365 * 40));
            const QDate employ = birth.addYears(20 + r.bounded(15));
            // BID is k+1 zero-padded to six digits (k = 0 gives "000001"), the key the sub-record
            // loops rebuild. gl and bdwgl count years to 2024 with and without the hire year:
            // hired 1990 gives 35 and 34. Nation comes only from the first five entries. The ID
            // number is "110101" plus k padded to twelve digits.
            b << QString("%1").arg(k + 1, 6, 10, QChar('0')) << pick(kSur, r) + pick(kGiven, r) + pick(kGiven, r)
              << (r.bounded(2) ? "男" : "女") << birth << pick(nations.mid(0, 5), r) << pick(pol, r) << pick(mar, r)
              << pick(lit, r) << pick(major, r) << pick(depts, r) << pick(tech, r) << pick(bus, r) << pick(work, r)
              << employ << employ.addYears(-1) << 2024 - employ.year() + 1 << 2024 - employ.year()
              << (r.bounded(5) ? "否" : "是") << "某省某市某区某路" + QString::number(r.bounded(999)) + "号"
              << "13" + QString::number(100000000 + r.bounded(899999999)) << QString("110101%1").arg(k, 12, 10, QChar('0'))
              << resume << resume << (r.bounded(100) < resignedPercent ? 1 : 0);
            // Typed nulls keep the row at 26 values.
            if (photo.isEmpty()) {
                b << QVariant(QMetaType(QMetaType::QString)) << QVariant(QMetaType(QMetaType::QByteArray));
            } else {
                QByteArray p = photo;
                // The employee's number after the header, as much of it as fits.
                const qsizetype at = qMin<qsizetype>(10, p.size());
                std::memcpy(p.data() + at, &k, size_t(qMin<qsizetype>(qsizetype(sizeof k), p.size() - at)));
                b << QString("jpg") << p;
            }
        }
        DM->exec(sql, b);
        // Sub-records for each employee of the batch.
        QString l = "insert into ldht (BID, StartDate, EndDate, End1) values ", q = "insert into qingjia (BID, Qjrq, Qjts, Yuanyin, Xjrq, Zt) values ",
                z = "insert into zhengjian (BID, Z_Name, Z_ID, Z_Fu1, Z_Fu2) values ";
        QVariantList lb, qb, zb;
        const QDate today = QDate::currentDate();
        for (int i = 0; i < m; ++i) {
            // Must equal the BID given to employee start + i above.
            const QString bid = QString("%1").arg(start + i + 1, 6, 10, QChar('0'));
            l += i ? ",(?,?,?,?)" : "(?,?,?,?)";
            lb << bid << today.addYears(-2) << today.addDays(r.bounded(800)) << QVariant(QMetaType(QMetaType::QDate));
            q += i ? ",(?,?,?,?,?,?)" : "(?,?,?,?,?,?)";
            qb << bid << today.addDays(-r.bounded(30)) << 3 << "事假" << today.addDays(r.bounded(20)) << (r.bounded(2) ? "未销假" : "已销假");
            z += i ? ",(?,?,?,?,?)" : "(?,?,?,?,?)";
            zb << bid << "上岗证" << QString::number(r.bounded(1000000)) << today.addDays(r.bounded(400)) << today.addDays(400 + r.bounded(400));
        }
        DM->exec(l, lb);
        DM->exec(q, qb);
        DM->exec(z, zb);
        // One wage, course, post, injury and party-dues row per employee.
        QString g = "insert into gongzi (BID,Gz1,Gz2,Gz3,Gz4,Gz5,Gz6,Gz7,Gz8,Gz9,Gz10,Gz11,Gz12) values ",
                p = "insert into peixun (BID, Px_Name, Px_StartDate, Px_EndDate, Px_Score, Px_Money, Px_Memo) values ",
                w = "insert into gangwei (BID, G_XinZhi, G_Date, G_Shuming, G_Memo) values ",
                s = "insert into gongshang (BID, Shang_Date, Shang_Degree, Xiuyang_Date, Hui_Degree, SG_Date) values ",
                d = "insert into dfgl (BID, JF_StartDate, JF_EndDate, JF_Money, Pre_Jfsj, Ljjfcs, Bz) values ";
        QVariantList gb, pb, wb, sb, db;
        for (int i = 0; i < m; ++i) {
            const QString bid = QString("%1").arg(start + i + 1, 6, 10, QChar('0'));
            g += i ? ",(?,?,?,?,?,?,?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?,?,?,?,?,?,?)";
            gb << bid;
            // One base from 3000 to 9999 per employee, each month up to 499 above it, as text
            // ending in ".50".
            const int base = 3000 + r.bounded(7000);
            for (int month = 0; month < 12; ++month)
                gb << QString::number(base + r.bounded(500)) + ".50";
            const QDate course = today.addDays(-r.bounded(1000));
            p += i ? ",(?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?)";
            pb << bid << (r.bounded(2) ? "安全生产培训" : "岗位技能培训") << course << course.addDays(r.bounded(5))
               << (r.bounded(3) ? "合格" : "优秀") << QString::number(r.bounded(2000)) + ".00" << "单位组织";
            w += i ? ",(?,?,?,?,?)" : "(?,?,?,?,?)";
            wb << bid << pick(work, r) << QString::number(2000 + r.bounded(25)) + "年起" << "负责本岗位的日常工作" << "";
            s += i ? ",(?,?,?,?,?,?)" : "(?,?,?,?,?,?)";
            const QDate hurt = today.addDays(-r.bounded(2000));
            sb << bid << hurt << (r.bounded(4) ? "轻伤" : "重伤") << QString::number(7 + r.bounded(90)) + "天" << "痊愈"
               << (r.bounded(3) ? QVariant(hurt.addDays(30)) : QVariant(QMetaType(QMetaType::QDate)));
            d += i ? ",(?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?)";
            // Identical for every employee but the BID.
            db << bid << today.addMonths(-12) << today << "120.00" << today.addMonths(-1) << 12 << "";
        }
        DM->exec(g, gb);
        DM->exec(p, pb);
        DM->exec(w, wb);
        DM->exec(s, sb);
        DM->exec(d, db);
    }
    tx.commit();
}

void DataGen::fillChanges(int transferPercent, int reinstatedPercent)
{
    // A separate seed; the records still depend on what fill wrote, read back in id order.
    QRandomGenerator r(43);
    const QStringList depts = departments();
    const QStringList reasons = dict("ligang_set", "ligang"), tech = dict("technical_set", "technical"),
                      bus = dict("business_set", "business"), work = dict("worktype_set", "worktype");
    struct Person {
        QString bid, dept, work, tech, bus;
        bool resigned;
    };
    std::vector<Person> people;
    QSqlQuery q = DM->run(QStringLiteral("select BID,Department,WorkType,Technical,Business,sflz from baseinfo order by id"));
    while (q.next())
        people.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString(), q.value(5).toInt() != 0});
    const QDate today = QDate::currentDate();
    const QString op = QStringLiteral("管理员");
    // Rows are written in batches of one multi-row insert per table.
    struct Batch {
        QString head, row;
        QString sql;
        QVariantList binds;
        int rows = 0;
        void add(const QVariantList &v)
        {
            // The comma precedes every row but the first.
            sql += rows++ ? QLatin1Char(',') + row : row;
            binds += v;
            if (rows == 500)
                flush();
        }
        void flush()
        {
            // An empty batch sends nothing, so flush can always be called at the end.
            if (rows)
                DM->exec(head + sql, binds);
            sql.clear();
            binds.clear();
            rows = 0;
        }
    };
    // n = 3 gives "(?,?,?)".
    auto marks = [](int n) { return QLatin1Char('(') + QString("?,").repeated(n).chopped(1) + QLatin1Char(')'); };
    Batch pc{"insert into personchang (BID,ChangDate,Operator,OldDeaPart,NewDeaPart,OldWorkType,NewWorkType,OldTech,"
             "NewTech,OldBuss,NewBuss,Memo) values ",
             marks(12)};
    Batch lz{"insert into lzda (BID,LZ_Date,LZ_Dept1,LZ_GZ,LZ_ZW,LZ_ZC,LZ_YY,LZ_Reg) values ", marks(8)};
    Batch fz{"insert into fzda (BID,Lz_Date,Lz_Dept1,Lz_WorkType,Lz_Zc,Lz_Zw,Lz_Reson,Lz_Reg,Fz_Dept1,Fz_WorkType,Fz_Zc,"
             "Fz_Zw,Fz_Date,Fz_Reson,Fz_Reg) values ",
             marks(15)};
    DbTransaction tx;
    for (const Person &p : people) {
        const QDate when = today.addDays(-r.bounded(3650));
        // A transfer moves the employee from random values into the current ones, so the record
        // ends where baseinfo stands.
        if (r.bounded(100) < transferPercent)
            pc.add({p.bid, when, op, pick(depts, r), p.dept, pick(work, r), p.work, pick(tech, r), p.tech, pick(bus, r), p.bus,
                    QStringLiteral("工作需要")});
        // Resigned employees always get a resignation record and never a reinstatement. The
        // reinstatement draw happens only for active ones, so the draw sequence depends on who
        // resigned. A reinstatement puts the leave 400 days before the return, into the current
        // posts.
        if (p.resigned)
            lz.add({p.bid, when, p.dept, p.work, p.bus, p.tech, pick(reasons, r), op});
        else if (r.bounded(100) < reinstatedPercent)
            fz.add({p.bid, when.addDays(-400), pick(depts, r), pick(work, r), pick(tech, r), pick(bus, r), pick(reasons, r), op,
                    p.dept, p.work, p.tech, p.bus, when, QStringLiteral("本人申请，经批准复职"), op});
    }
    // Rows left below 500 are written only by these calls, before the commit.
    pc.flush();
    lz.flush();
    fz.flush();
    tx.commit();
}
