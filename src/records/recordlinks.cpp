/*
 * Entry points that record screens use for dictionary lists, field captions, department picking,
 * the camera and card printing. Each forwards to the reference, caption, report or module helpers.
 */
#include "records/recordlinks.h"
#include "ground/modules.h"
#include "data/captions.h"
#include "output/reportservice.h"
#include "reference/departpicker.h"
#include "reference/dictionaries.h"
#include "data/hcdata.h"
#include <QSqlQuery>

namespace RecordLinks {

QStringList dictionaryValues(const QString &table)
{
    // operator is read from the operator table's user names in id order; every other name goes to
    // the dictionaries.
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
    // An empty caption and a DbError both yield fallback.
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
    using Take = bool (*)(QWidget *, QImage *);
    // The camera function is looked up at run time in libhccamera.so; when it is not found, false
    // is returned without calling anything.
    auto take = reinterpret_cast<Take>(Modules::function(parent, "libhccamera.so", "hcTakePicture"));
    return take && take(parent, picture);
}

void printCard(QWidget *parent, const QString &bid) { PrintCard(parent, bid); }
void designCard(QWidget *parent) { DesignCard(parent); }
}
