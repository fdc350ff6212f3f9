#pragma once
// The postal and area code table ybqh, apart from its screens. No widgets here.
#include <QString>
#include <QStringList>

class QSqlQuery;

namespace YouBian {
struct Entry {
    QString province, city, tel_id, post_id;
    Entry trimmed() const { return {province.trimmed(), city.trimmed(), tel_id.trimmed(), post_id.trimmed()}; }
};
// Search columns in the order of the condition list: 省份, 城市, 区号, 邮编.
QStringList conditions();
// Rows with id; every row for an empty text (throws DbError).
QSqlQuery search(int condition, const QString &text);
QSqlQuery all();
// Rows holding the pair, not counting excludeId.
int countPair(const QString &province, const QString &city, int excludeId = -1);
int insert(const Entry &e);  // new id
enum class Saved { Done, Duplicate };
// Adds the entry unless its province and city pair is stored; *id: the new
// row's id. Throws DbError.
Saved add(const Entry &e, int *id);
// Changes row id (shown as oldProvince, oldCity) to the entry; a changed pair
// must not be held by another row. Throws DbError.
Saved change(int id, const QString &oldProvince, const QString &oldCity, const Entry &e);
void update(int id, const Entry &e);
void remove(int id);
Entry read(int id);
}
