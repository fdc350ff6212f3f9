#pragma once
// What the record screens take from other modules, each in one function so
// the link is changed in one place.
#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;
class QLineEdit;

namespace RecordLinks {
// Values of a dictionary table (nation_set, ...) in list order; operator user names for "operator".
QStringList dictionaryValues(const QString &table);
// Caption of a baseinfo column: old_name while sg is true, otherwise zd_name; fallback when no row.
QString fieldCaption(const QString &column, const QString &fallback);
// The department screen in selection mode; the chosen path lands in target.
bool pickDepartment(QWidget *parent, QLineEdit *target);
// The camera screen: true with a picture taken.
bool takePicture(QWidget *parent, QImage *picture);
// Record card preview and its template in the designer.
void printCard(QWidget *parent, const QString &bid);
void designCard(QWidget *parent);
}
