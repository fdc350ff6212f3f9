/*
 * Installs application-wide helpers that put Qt's standard dialogs into Chinese. Two event filters
 * on the application watch every Show event. One adds word joiners to a message box's text. The
 * other replaces a Qt file dialog's model with a proxy that rewrites the size, kind and date
 * columns, and it translates the filter names. The StandardUi functions do the formatting for
 * both. installStandardUi also sets the Chinese default locale and loads Qt's translation
 * catalogues.
 */
#include "app/standardui.h"
#include "ground/screenfit.h"
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTranslator>

namespace {
// Word joiners inside a short Latin term ("yyyy-mm-dd", "a@b.cn"), so a
// wrapped message breaks before or after it, not at its hyphen.
QString joinShortTerms(const QString &text)
{
    // A term is a run of letters or digits joined to more such runs by - . / @ : or _, so
    // "yyyy-mm-dd" matches but a lone word does not.
    static const QRegularExpression term(QStringLiteral("[A-Za-z0-9]+(?:[-./@:_][A-Za-z0-9]+)+"));
    QString out;
    qsizetype last = 0;
    for (auto it = term.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        QString t = m.captured(0);
        // Only terms of 24 characters or fewer are joined, so a long path can still wrap at its
        // separators.
        if (t.size() <= 24) {
            static const QRegularExpression sep(QStringLiteral("([-./@:_])"));
            t.replace(sep, QStringLiteral("\u2060\\1\u2060"));
        }
        out += t;
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

// Pieces of Qt's file dialog that its Chinese catalogue leaves in English:
// the kind of a folder, sizes in KiB, dates in the C locale's form.
class FileListText : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *fs = qobject_cast<QFileSystemModel *>(sourceModel());
        // Only display text from a file-system model is rewritten; other roles, such as icons,
        // pass through unchanged.
        if (role != Qt::DisplayRole || !fs || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex src = mapToSource(index);
        switch (index.column()) {
        // Columns follow QFileSystemModel: 1 is size, 2 is kind, 3 is modified time. A folder
        // shows no size.
        case 1:
            return fs->isDir(src) ? QString() : StandardUi::sizeText(fs->size(src));
        case 2: {
            const QString kind = QIdentityProxyModel::data(index, role).toString();
            return fs->isDir(src) ? QStringLiteral("文件夹") : StandardUi::chineseFilter(kind);
        }
        case 3:
            return StandardUi::dateTimeText(fs->lastModified(src));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// A file dialog about to show: Chinese file list and filter names.
void chineseFileDialog(QFileDialog *dlg)
{
    // Only Qt's own dialog (a native one speaks the desktop's language).
    if (dlg->property("hcChinese").toBool() || !dlg->findChild<QFileSystemModel *>())
        return;
    // The mark is set first, so every later Show of the same dialog returns at once instead of
    // stacking proxies.
    dlg->setProperty("hcChinese", true);
    dlg->setProxyModel(new FileListText(dlg));
    // The detail view's columns wide enough for a size, a kind and a time.
    if (auto *view = dlg->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        const QFontMetrics fm(view->font());
        // Widths come from sample texts plus 16 pixels of padding, so they follow the view's font.
        view->header()->resizeSection(1, fm.horizontalAdvance(QStringLiteral("1023.9 KB")) + 16);
        view->header()->resizeSection(2, fm.horizontalAdvance(QStringLiteral("Excel 2007 电子表格")) + 16);
        view->header()->resizeSection(3, fm.horizontalAdvance(QStringLiteral("2026-12-13 09:05")) + 16);
    }
    const QStringList filters = dlg->nameFilters();
    QStringList shown;
    for (const QString &f : filters)
        shown << StandardUi::chineseFilter(f);
    // Filters are replaced only when one changed. The selected filter is translated first and
    // selected again, because setNameFilters replaces the names it would have matched.
    if (shown != filters) {
        const QString selected = StandardUi::chineseFilter(dlg->selectedNameFilter());
        dlg->setNameFilters(shown);
        dlg->selectNameFilter(selected);
    }
}

class FileDialogText : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *dlg = qobject_cast<QFileDialog *>(o))
                chineseFileDialog(dlg);
        return false;
    }
};

class MessageBoxText : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType())
            if (auto *box = qobject_cast<QMessageBox *>(o))
                if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                    const QString joined = joinShortTerms(label->text());
                    // The label changes only if a term was joined and the text is plain or not
                    // detected as rich text, so HTML markup is not altered.
                    if (joined != label->text() && (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())))
                        label->setText(joined);
                }
        return false;
    }
};
}

QString StandardUi::sizeText(qint64 bytes)
{
    // Below 1024 the exact count is shown: 512 gives "512 字节".
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double v = double(bytes) / 1024.0;
    int u = 0;
    // Divides by 1024 until the value is under 1024 or the unit reaches TB, so larger sizes stay
    // in TB. For 15,000,000 bytes: 14648.4 KB, then 14.3 MB, shown as "14 MB".
    while (v >= 1024.0 && u < 3) {
        v /= 1024.0;
        ++u;
    }
    // One decimal below 10 and none above, in the default locale's number form: 1536 bytes gives
    // 1.5, shown as "1.5 KB".
    return QStringLiteral("%1 %2").arg(QLocale().toString(v, 'f', v < 10 ? 1 : 0), QLatin1String(units[u]));
}

QString StandardUi::dateTimeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
}

QString StandardUi::chineseFilter(const QString &filter)
{
    // English names of file kinds the program and Qt's dialog use.
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("Excel files"), QStringLiteral("Excel 文件")},
        {QStringLiteral("JPEG Image File"), QStringLiteral("JPEG 图片文件")},
        {QStringLiteral("JPEG Image"), QStringLiteral("JPEG 图片")},
        {QStringLiteral("Bitmaps"), QStringLiteral("位图文件")},
        {QStringLiteral("All Files"), QStringLiteral("所有文件")},
        {QStringLiteral("All files"), QStringLiteral("所有文件")},
        {QStringLiteral("All"), QStringLiteral("所有图片")},
        {QStringLiteral("Directories"), QStringLiteral("文件夹")},
        {QStringLiteral("Folder"), QStringLiteral("文件夹")},
        {QStringLiteral("File"), QStringLiteral("文件")},
    };
    // The name is the trimmed part before " (", and the rest keeps its pattern: "Excel files
    // (*.xlsx)" gives "Excel files" and " (*.xlsx)".
    const qsizetype open = filter.indexOf(QLatin1String(" ("));
    const QString name = (open < 0 ? filter : filter.left(open)).trimmed();
    const QString rest = open < 0 ? QString() : filter.mid(open);
    for (const auto &n : names)
        if (name.compare(n.first, Qt::CaseInsensitive) == 0)
            return n.second + rest;
    // "<suffix> File", the kind Qt gives a file it has no name for.
    if (name.endsWith(QLatin1String(" File")))
        return name.chopped(5) + QStringLiteral(" 文件") + rest;
    return filter;
}

bool installStandardUi(QApplication &app)
{
    // Both filters are children of app, which owns them.
    app.installEventFilter(new MessageBoxText(&app));
    app.installEventFilter(new FileDialogText(&app));
    ScreenFit::install(app);
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // The default locale is set before loading, so later QLocale() objects, such as the one in
    // sizeText, use the Chinese form.
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool found = false;
    for (const char *catalog : {"qtbase", "qtmultimedia"}) {
        auto *t = new QTranslator(&app);
        if (t->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder)) {
            app.installTranslator(t);
            // Only qtbase decides the result; a qtmultimedia catalogue that fails to load is
            // deleted and does not change it.
            found = found || QLatin1String(catalog) == QLatin1String("qtbase");
        } else {
            delete t;
        }
    }
    return found;
}
