/*
 * Keeps the list grid and the host callbacks in file-level state. Each forwarding function calls
 * its callback only when one is set, so without a host these calls do nothing.
 */
#include "records/recordlist.h"
#include "grid/dbgrid.h"
#include <QPointer>

namespace {
// QPointer becomes null when the grid is destroyed, so list() then returns null.
QPointer<DBGridEh> g_list;
RecordList::Host g_host;
}

void RecordList::setHost(Host host) { g_host = std::move(host); }

void RecordList::setList(DBGridEh *grid) { g_list = grid; }

DBGridEh *RecordList::list() { return g_list.data(); }

void RecordList::announceSaved(const QString &bid)
{
    if (g_host.saved)
        g_host.saved(bid);
}

void RecordList::showSelection(const PersonQuery &query)
{
    if (g_host.show)
        g_host.show(query);
}

void RecordList::refresh()
{
    if (g_host.refresh)
        g_host.refresh();
}

void RecordList::showAll()
{
    if (g_host.showAll)
        g_host.showAll();
}
