#pragma once
// Windows with large libraries of their own (the camera, the charts) live in
// libraries beside this one, loaded when first opened: the start-up never
// loads them.
class QString;
class QWidget;

namespace Modules {
// The function name of the library file beside the program's own, loaded on
// first use; nullptr with *error set when it cannot be loaded.
void *function(const char *file, const char *name, QString *error);
// The same, telling the clerk when it cannot be loaded.
void *function(QWidget *parent, const char *file, const char *name);
}
