#include "output/xlsreader.h"
#include <QFile>
#include <QFileInfo>
#include <freexl.h>
#include <cmath>

namespace {
QString notWorkbook() { return QStringLiteral("所选文件不是Excel工作簿，或者文件已经损坏，无法读取！"); }
}

bool Xls::read(const QString &path, WorkSheet *out, QString *error, const WorkbookLimits &limits)
{
    auto fail = [error](const QString &m) {
        if (error)
            *error = m;
        return false;
    };
    if (QFileInfo(path).size() > limits.maxFileBytes)
        return fail(QStringLiteral("文件太大，不能读取！"));
    const void *handle = nullptr;
    const QByteArray native = QFile::encodeName(path);
    const int rc = freexl_open(native.constData(), &handle);
    struct Closer {
        const void *&h;
        ~Closer() { if (h) freexl_close(h); }
    } closer{handle};
    if (rc != FREEXL_OK)
        return fail(notWorkbook());
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return fail(QStringLiteral("工作簿中没有找到第一个工作表，文件可能已经损坏！"));
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
        return fail(notWorkbook());
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        return fail(notWorkbook());
    WorkSheet sheet;
    qint64 count = 0;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                continue;
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = Xlsx::numberText(v.value.double_value, QString());
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
                text = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
                text = v.value.text_value ? QString::fromUtf8(v.value.text_value).left(10) : QString();
                break;
            default:
                break;
            }
            if (text.isEmpty())
                continue;
            if (++count > limits.maxCells)
                return fail(QStringLiteral("Excel文件的内容太大，不能读取！"));
            if (text.size() > limits.maxTextChars)
                text.truncate(limits.maxTextChars);
            sheet.set(int(r) + 1, int(c) + 1, text);
        }
    }
    *out = std::move(sheet);
    return true;
}

bool Workbook::read(const QString &path, WorkSheet *out, QString *error, const WorkbookLimits &limits)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开文件“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString());
        return false;
    }
    if (f.size() > limits.maxFileBytes) {
        if (error)
            *error = QStringLiteral("文件太大，不能读取！");
        return false;
    }
    const QByteArray head = f.peek(8);
    if (head.startsWith("PK")) {
        const QByteArray all = f.readAll();
        return Xlsx::read(all, out, error, limits);
    }
    static const char ole[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (head == QByteArray(ole, 8)) {
        f.close();
        return Xls::read(path, out, error, limits);
    }
    if (error)
        *error = notWorkbook();
    return false;
}
