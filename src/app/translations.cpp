/*
 * Sets the Chinese default locale and installs Qt's qtbase and qtmultimedia catalogues from Qt's
 * translations folder. Only a loaded qtbase makes the result true, and catalogues that fail to
 * load are deleted.
 */
#include "app/translations.h"
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTranslations(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const char *catalog : {"qtbase", "qtmultimedia"}) {
        auto *t = new QTranslator(&app);
        if (t->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder)) {
            app.installTranslator(t);
            any = any || QLatin1String(catalog) == QLatin1String("qtbase");
        } else {
            delete t;
        }
    }
    return any;
}
