/*
 * Loads a function from a shared library in the same folder as the library holding this code. That
 * folder is found by calling dladdr on one of this library's own functions. The second overload
 * shows the clerk a failure message with the loader's error text.
 */
#include "ground/modules.h"
#include "ground/msgbox.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <dlfcn.h>

void *Modules::function(const char *file, const char *name, QString *error)
{
    // Beside this library, wherever the program folder or the package put it.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(static_cast<void *(*)(const char *, const char *, QString *)>(&Modules::function)), &self)
        || !self.dli_fname) {
        *error = QStringLiteral("找不到程序库的位置");
        return nullptr;
    }
    const QString path = QFileInfo(QFile::decodeName(self.dli_fname)).absoluteDir().filePath(QString::fromLatin1(file));
    // RTLD_NOW resolves every symbol at load time, so a library with missing symbols fails here
    // instead of at a later call.
    void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    void *f = library ? dlsym(library, name) : nullptr;
    if (!f)
        *error = QString::fromLocal8Bit(dlerror());
    return f;
}

void *Modules::function(QWidget *parent, const char *file, const char *name)
{
    QString error;
    void *f = function(file, name, &error);
    if (!f)
        Msg::failure(parent, QStringLiteral("无法加载程序文件“%1”：%2").arg(QString::fromLatin1(file), error));
    return f;
}
