/*
 * Builds the widgets the change screens share: boxes, a dictionary drop-down, a date picker,
 * labelled grid rows, the employee and before-change groups, and the OK and cancel row. Each
 * widget gets the caller's parent and object name. PersonView::show later fills the read-only
 * boxes from a Person.
 */
#include "changes/changeparts.h"
#include "ground/columnfit.h"
#include "data/clock.h"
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
    // NoInsert keeps typed text out of the list, but the text can still be read from the box.
    c->setInsertPolicy(QComboBox::NoInsert);
    ColumnFit::setLimit(c->lineEdit(), maxLength);
    // A DbError from the dictionary read leaves the list empty.
    try {
        c->addItems(DictionaryValues(QString::fromLatin1(table)));
    } catch (const DbError &) {
        // An empty list still takes typing.
    }
    // Index -1 leaves the box blank, so no dictionary entry is preselected.
    c->setCurrentIndex(-1);
    return c;
}

QDateEdit *Changes::dateBox(QWidget *parent, const char *name)
{
    auto *d = new DateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Starts at Clock::today(), so an untouched picker holds today's date.
    d->setDate(Clock::today());
    return d;
}

void Changes::addRow(QGridLayout *g, const QString &label, QWidget *w, QWidget *extra)
{
    const int row = g->rowCount();
    // The label shares w's parent and is w's buddy, so its mnemonic moves focus to w; plain text
    // keeps label strings from being read as HTML.
    auto *l = new QLabel(label, w->parentWidget());
    l->setTextFormat(Qt::PlainText);
    l->setBuddy(w);
    g->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (!extra) {
        g->addWidget(w, row, 1);
        return;
    }
    // With an extra widget, w takes the stretch and extra keeps its own width beside it.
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
    // Only the operator box is filled here. Number, name and the before group stay empty until
    // show() is called, and show() does not touch the date or the operator.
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
    // The stretch pushes both buttons to the right of the row.
    row->addStretch();
    for (QPushButton *b : {*ok, *cancel}) {
        // Auto-default is off on both, so neither becomes the default button that Enter presses.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    return row;
}
