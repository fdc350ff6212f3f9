#pragma once
#include "data/personquery.h"
#include <QString>
#include <functional>

class DBGridEh;

// What the record screens use of the window that shows the personnel list:
// the list itself, and what that window does when a record is saved or
// deleted or a search is made. The main window sets them; without them the
// screens do their own work and tell nobody.
namespace RecordList {
struct Host {
    std::function<void(const QString &bid)> saved;  // a record was added or changed
    std::function<void(const PersonQuery &query)> show;  // a search's selection
    std::function<void()> refresh;  // records deleted: the shown selection read again
    std::function<void()> showAll;  // every active record (after the seniority recalculation)
};
void setHost(Host host);
// The personnel list (null: none shown).
void setList(DBGridEh *grid);
DBGridEh *list();

void announceSaved(const QString &bid);
void showSelection(const PersonQuery &query);
void refresh();
void showAll();
}
