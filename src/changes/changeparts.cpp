#include "changes/changeparts.h"
#include "ground/columnfit.h"
#include "data/hcdata.h"
#include "reference/dictionaries.h"
#include "subrecords/subkind.h"
#include <QComboBox>
#include "ground/dateedit.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QStringList &Changes::jobColumns()
{
    static const QStringList c{QStringLiteral("Department"), QStringLiteral("WorkType"), QStringLiteral("Business"),
                               QStringLiteral("Technical")};
    return c;
}

QString Changes::jobCaption(const QString &column)
{
    static const QStringList captions{QStringLiteral("部门"), QStringLiteral("工种"), QStringLiteral("职务"),
                                      QStringLiteral("职称")};
    const qsizetype i = jobColumns().indexOf(column);
    return i < 0 ? column : captions.at(i);
}

namespace {
// Reads id, BID, Name and the four job columns of the first row of q.
bool readPerson(QSqlQuery &q, Changes::Person *out)
{
    if (!q.next())
        return false;
    out->id = q.value(0).toInt();
    out->bid = q.value(1).toString();
    out->name = q.value(2).toString();
    out->stored.clear();
    for (int i = 0; i < Changes::jobColumns().size(); ++i)
        out->stored.insert(Changes::jobColumns().at(i), q.value(3 + i));
    out->department = q.value(3).toString();
    out->workType = q.value(4).toString();
    out->business = q.value(5).toString();
    out->technical = q.value(6).toString();
    return true;
}
}

bool Changes::readActive(const QString &bid, Person *out)
{
    QSqlQuery q = DM->run(QStringLiteral("select id,BID,Name,Department,WorkType,Business,Technical from baseinfo "
                                         "where BID=? and sflz=0 order by id limit 1"),
                          {bid});
    return readPerson(q, out);
}

bool Changes::lockActive(const Person &p, Person *now)
{
    QSqlQuery q = DM->run(QStringLiteral("select id,BID,Name,Department,WorkType,Business,Technical from baseinfo "
                                         "where id=? and BID=? and Name=? and sflz=0 for update"),
                          {p.id, p.bid, p.name});
    Person read;
    const bool found = readPerson(q, &read);
    if (found && now)
        *now = read;
    return found;
}

QString Changes::changedElsewhere()
{
    return QStringLiteral("该员工的档案已在其它工作站被修改、离职或删除，本次操作没有保存任何数据。\n请关闭本窗口，刷新人员列表后再试。");
}

QLineEdit *Changes::shownBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

QLineEdit *Changes::typedBox(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    ColumnFit::setLimit(e, maxLength);
    return e;
}

QComboBox *Changes::dictBox(QWidget *parent, const char *name, const char *table, int maxLength)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    ColumnFit::setLimit(c->lineEdit(), maxLength);
    try {
        c->addItems(DictionaryValues(QString::fromLatin1(table)));
    } catch (const DbError &) {
        // An empty list still takes typing.
    }
    c->setCurrentIndex(-1);
    return c;
}

QDateEdit *Changes::dateBox(QWidget *parent, const char *name)
{
    auto *d = new DateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setDate(Sub::today());
    return d;
}

void Changes::addRow(QGridLayout *g, const QString &label, QWidget *w, QWidget *extra)
{
    const int row = g->rowCount();
    auto *l = new QLabel(label, w->parentWidget());
    l->setTextFormat(Qt::PlainText);
    l->setBuddy(w);
    g->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (!extra) {
        g->addWidget(w, row, 1);
        return;
    }
    auto *h = new QHBoxLayout;
    h->setSpacing(2);
    h->addWidget(w, 1);
    h->addWidget(extra);
    g->addLayout(h, row, 1);
}

Changes::PersonView Changes::personView(QWidget *parent, const char *dateName, const QString &dateLabel,
                                        const QString &beforeTitle, const char *departmentName)
{
    PersonView v;
    v.top = new QGroupBox(parent);
    auto *tg = new QGridLayout(v.top);
    v.id = shownBox(v.top, "IDEdt");
    v.name = shownBox(v.top, "NameEdt");
    v.date = dateBox(v.top, dateName);
    v.operatorBox = shownBox(v.top, "OpreatorEdt");
    addRow(tg, QStringLiteral("编    号："), v.id);
    addRow(tg, QStringLiteral("姓    名："), v.name);
    addRow(tg, dateLabel, v.date);
    addRow(tg, QStringLiteral("登 记 人："), v.operatorBox);
    v.operatorBox->setText(CurrentOperator);

    v.before = new QGroupBox(beforeTitle, parent);
    auto *bg = new QGridLayout(v.before);
    v.department = shownBox(v.before, departmentName);
    v.workType = shownBox(v.before, "GongzongEdt");
    v.business = shownBox(v.before, "ZhiwuEdt");
    v.technical = shownBox(v.before, "ZhichengEdt");
    addRow(bg, QStringLiteral("部    门："), v.department);
    addRow(bg, QStringLiteral("工    种："), v.workType);
    addRow(bg, QStringLiteral("职    务："), v.business);
    addRow(bg, QStringLiteral("职    称："), v.technical);
    return v;
}

void Changes::PersonView::show(const Person &p) const
{
    id->setText(p.bid);
    name->setText(p.name);
    department->setText(p.department);
    workType->setText(p.workType);
    business->setText(p.business);
    technical->setText(p.technical);
}

QHBoxLayout *Changes::okCancel(QWidget *parent, QPushButton **ok, QPushButton **cancel, const char *cancelName)
{
    *ok = new QPushButton(QStringLiteral("确定(&O)"), parent);
    (*ok)->setObjectName(QStringLiteral("SureBtn"));
    *cancel = new QPushButton(QStringLiteral("取消(&C)"), parent);
    (*cancel)->setObjectName(QString::fromLatin1(cancelName));
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : {*ok, *cancel}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    return row;
}
