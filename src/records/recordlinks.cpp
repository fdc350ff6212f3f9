#include "records/recordlinks.h"
#include "records/base_add_pz.h"
#include "mainwindow/captions.h"
#include "output/reportservice.h"
#include "reference/departpicker.h"
#include "reference/dictionaries.h"
#include "data/hcdata.h"
#include <QSqlQuery>

namespace RecordLinks {

QStringList dictionaryValues(const QString &table)
{
    if (table == QLatin1String("operator")) {
        QStringList out;
        QSqlQuery q = DM->run(QStringLiteral("select username from operator order by id"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    return DictionaryValues(table);
}

QString fieldCaption(const QString &column, const QString &fallback)
{
    try {
        const QString s = FieldCaption(column);
        return s.isEmpty() ? fallback : s;
    } catch (const DbError &) {
        return fallback;
    }
}

bool pickDepartment(QWidget *parent, QLineEdit *target) { return PickDepartment(parent, target); }

bool takePicture(QWidget *parent, QImage *picture)
{
    Tfrmbase_add_pz frm(parent);
    if (frm.exec() != QDialog::Accepted || frm.picture().isNull())
        return false;
    *picture = frm.picture();
    return true;
}

void printCard(QWidget *parent, const QString &bid) { PrintCard(parent, bid); }
void designCard(QWidget *parent) { DesignCard(parent); }
}
