/*
 * Builds the fixed, ordered table of the nine lookup dictionaries and looks kinds up by table
 * name. make turns ten UTF-8 literals into a DictionaryKind and derives its export name. kinds
 * keeps them in a function-local static list, so the pointers and references handed out by kind
 * and held by the screens stay valid to program end. DictionaryValues reads one dictionary's
 * values through that lookup.
 */
#include "reference/dictkinds.h"
#include "data/hcdata.h"

namespace {
DictionaryKind make(const char *table, const char *column, const char *alias, const char *record, const char *word,
                    const char *rights, const char *listClass, const char *entryClass, const char *input,
                    const char *menu)
{
    DictionaryKind k;
    k.table = QString::fromUtf8(table);
    k.nameColumn = QString::fromUtf8(column);
    k.countAlias = QString::fromUtf8(alias);
    k.recordColumn = QString::fromUtf8(record);
    k.word = QString::fromUtf8(word);
    k.rightsColumn = QString::fromUtf8(rights);
    k.listClass = QString::fromUtf8(listClass);
    k.entryClass = QString::fromUtf8(entryClass);
    k.inputName = QString::fromUtf8(input);
    k.menuText = QString::fromUtf8(menu);
    // The export name is the word plus "名称"; for example, "民族类型" gives "民族类型名称", the same text as
    // the list's column title.
    k.exportName = k.word + QStringLiteral("名称");
    return k;
}
}

const QList<DictionaryKind> &Dictionaries::kinds()
{
    // Built once, on the first call. Arguments follow make's order: table, name column, count
    // alias, record column, word, rights column, list class, entry class, input name, menu text.
    // ligang_set passes an empty record column, so renames there touch no baseinfo records.
    static const QList<DictionaryKind> list{
        make("nation_set", "nation", "mz_sum", "Nation", "民族类型", "nationset", "TfrmMZSet", "Tfrmmzset_add",
             "Edtnation", "民族类型设置(&N)"),
        make("marriage_set", "hyzk", "zk_sum", "Marriage", "婚姻状况", "marrset", "TfrmHYZKSet", "Tfrmhyzkset_add",
             "Edthyzk", "婚姻状况设置(&M)"),
        make("polity_set", "polity", "zzmm_sum", "Polity", "政治面貌", "zhengset", "TfrmZZMMSet", "Tfrmzzmmset_add",
             "Edtzzmm", "政治面貌设置(&P)"),
        make("literacy_set", "literacy", "whcd_sum", "Literacy", "文化程度", "wengset", "TfrmWHCDSet",
             "Tfrmwhcdset_add", "Edtwhcd", "文化程度设置(&L)"),
        make("specialty_set", "specialty", "zy_sum", "Specialty", "所学专业", "zhuanyeset", "TfrmSXZYSet",
             "Tfrmsxzyset_add", "Edtzhuanye", "所学专业设置(&S)"),
        make("ligang_set", "ligang", "lz_sum", "", "离职原因", "lizhiset", "TfrmLGYYSet", "Tfrmlgyyset_add", "Edtlgyy",
             "离职原因设置(&R)"),
        make("technical_set", "technical", "zc_sum", "Technical", "职称类型", "techset", "TfrmZCSet", "Tfrmzcset_add",
             "Edtzc", "职称类型设置(&T)"),
        make("business_set", "business", "zw_sum", "Business", "职务类型", "bussset", "TfrmZWSet", "Tfrmzwset_add",
             "Edtzw", "职务类型设置(&B)"),
        make("worktype_set", "worktype", "gz_sum", "WorkType", "工种类型", "workset", "TfrmGZSet", "Tfrmgzset_add",
             "Edtgz", "工种类型设置(&W)"),
    };
    return list;
}

const DictionaryKind *Dictionaries::kind(const QString &table)
{
    // A linear search over the nine entries; the first match ignoring letter case wins, and the
    // address returned points into the static list.
    for (const DictionaryKind &k : kinds())
        if (k.table.compare(table, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QStringList DictionaryValues(const QString &table)
{
    QStringList out;
    const DictionaryKind *k = Dictionaries::kind(table);
    if (!k)
        return out;
    // The SQL uses the kind's own spelling of the table, not the caller's, and selects every
    // column, though only the name column is read.
    QSqlQuery q = DM->run(QStringLiteral("select * from %1 order by id").arg(k->table));
    while (q.next())
        out << q.value(k->nameColumn).toString();
    return out;
}
