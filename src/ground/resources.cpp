/*
 * Registers the built-in resources only once, however often it is called.
 */
#include "ground/resources.h"
#include <QtGlobal>

void ensureResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}
