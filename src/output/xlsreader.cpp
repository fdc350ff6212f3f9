#include "output/xlsreader.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <freexl.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
QString notWorkbook() { return QStringLiteral("所选文件不是Excel工作簿，或者文件已经损坏，无法读取！"); }

quint16 u16(const QByteArray &b, qint64 at) { return quint16(uchar(b[at])) | quint16(uchar(b[at + 1])) << 8; }
quint32 u32(const QByteArray &b, qint64 at) { return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16; }
void put16(char *p, quint16 v) { p[0] = char(v & 0xff); p[1] = char(v >> 8); }
void put32(char *p, quint32 v) { put16(p, quint16(v & 0xffff)); put16(p + 2, quint16(v >> 16)); }

constexpr quint32 kEnd = 0xFFFFFFFE;    // end of a sector chain
constexpr quint32 kFree = 0xFFFFFFFF;   // unused sector or no entry
constexpr quint32 kFatSect = 0xFFFFFFFD;

// The compound file around an .xls: its "Workbook" stream, followed through
// the sector tables (or the mini stream for a small one). Every sector number
// and size is checked against the file; a chain that loops or leaves the file
// ends the reading.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray &file) : m_file(file) {}

    bool workbook(QByteArray *out)
    {
        if (m_file.size() < 512 || !m_file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            return false;
        const quint16 shift = u16(m_file, 0x1E);
        if (shift != 9 && shift != 12)
            return false;
        m_sector = qint64(1) << shift;
        // the header takes the first sector's room; a short last sector counts
        m_sectors = quint32((m_file.size() + m_sector - 1) / m_sector - 1);
        if (!readFat())
            return false;
        QByteArray dir;
        if (!chain(u32(m_file, 0x30), -1, &dir))
            return false;
        // the root entry comes first; the workbook is the stream named
        // "Workbook" (BIFF8) or else "Book" (BIFF5)
        if (dir.size() < 128 || dir[0x42] != 5)
            return false;
        const quint32 miniStart = u32(dir, 0x74);
        const qint64 miniSize = u32(dir, 0x78);
        qint64 found = -1;
        for (qint64 at = 0; at + 128 <= dir.size(); at += 128) {
            if (dir[at + 0x42] != 2)
                continue;
            const int len = std::min<int>(u16(dir, at + 0x40), 64) / 2 - 1;
            if (len <= 0)
                continue;
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(dir.constData() + at), len);
            if (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0) {
                found = at;
                break;
            }
            if (name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0 && found < 0)
                found = at;
        }
        if (found < 0)
            return false;
        const quint32 start = u32(dir, found + 0x74);
        const qint64 size = u32(dir, found + 0x78);  // a workbook stream is far below 4 GB
        if (size < 4096) {
            // kept in the mini stream, in blocks of 64 bytes
            QByteArray mini, miniFat;
            if (!chain(miniStart, miniSize, &mini) || !chain(u32(m_file, 0x3C), -1, &miniFat))
                return false;
            out->clear();
            quint32 s = start;
            for (qint64 n = 0; out->size() < size; ++n) {
                if (s == kEnd || n > mini.size() / 64 || qint64(s) * 64 + 64 > mini.size())
                    return false;
                out->append(mini.constData() + qint64(s) * 64, 64);
                s = qint64(s) * 4 + 4 <= miniFat.size() ? u32(miniFat, qint64(s) * 4) : kEnd;
            }
            out->truncate(size);
            return true;
        }
        return chain(start, size, out);
    }

private:
    // Sector s (a short last one filled with zeros); false beyond the file.
    bool sector(quint32 s, QByteArray *out) const
    {
        const qint64 at = (qint64(s) + 1) * m_sector;
        if (s >= m_sectors || at >= m_file.size())
            return false;
        const qint64 n = std::min(m_sector, m_file.size() - at);
        out->append(m_file.constData() + at, n);
        if (n < m_sector)
            out->append(QByteArray(m_sector - n, '\0'));
        return true;
    }
    bool readFat()
    {
        // the sector table's own sectors: 109 listed in the header, the rest
        // in a chain of further lists
        std::vector<quint32> fatSectors;
        const quint32 fatCount = u32(m_file, 0x2C);
        for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(m_file, 0x4C + i * 4));
        quint32 next = u32(m_file, 0x44);
        const qint64 perList = m_sector / 4 - 1;
        if (fatCount > m_sectors)
            return false;
        for (quint32 lists = 0; fatSectors.size() < fatCount && lists <= m_sectors; ++lists) {
            QByteArray list;
            if (!sector(next, &list))
                return false;
            for (qint64 i = 0; i < perList && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32(list, i * 4));
            next = u32(list, perList * 4);
        }
        if (fatSectors.size() < fatCount)
            return false;
        m_fat.clear();
        for (const quint32 s : fatSectors)
            if (!sector(s, &m_fat))
                return false;
        return true;
    }
    // The sectors of the chain from start, cut to size (-1: the whole chain).
    bool chain(quint32 start, qint64 size, QByteArray *out) const
    {
        out->clear();
        quint32 s = start;
        for (quint32 n = 0; size < 0 ? s != kEnd : out->size() < size; ++n) {
            if (n > m_sectors || qint64(s) * 4 + 4 > m_fat.size() || !sector(s, out))
                return false;
            s = u32(m_fat, qint64(s) * 4);
        }
        if (size >= 0)
            out->truncate(size);
        return true;
    }

    const QByteArray &m_file;
    qint64 m_sector = 512;
    quint32 m_sectors = 0;
    QByteArray m_fat;
};

}

bool Xls::workbookStream(const QByteArray &file, QByteArray *stream)
{
    return CompoundFile(file).workbook(stream);
}

// Every sheet's declared size (DIMENSION), or for a sheet without one the
// extent of its cells.
qint64 Xls::declaredCells(const QByteArray &stream)
{
    qint64 total = 0;
    bool biff8 = false;
    int substreams = 0;
    bool declared = false;  // the current substream has a DIMENSION
    qint64 maxRow = -1, maxCol = -1;
    for (qint64 at = 0; at + 4 <= stream.size();) {
        const quint16 type = u16(stream, at), len = u16(stream, at + 2);
        const qint64 body = at + 4;
        if (type == 0 && len == 0)
            break;  // the library's end of the stream too
        if (body + len > stream.size())
            break;
        if (substreams == 0 && type != 0x0809)
            return -1;
        switch (type) {
        case 0x0809:  // BOF
            if (len < 4)
                return -1;
            if (substreams++ == 0) {
                const quint16 version = u16(stream, body);
                if (version != 0x0600 && version != 0x0500)
                    return -1;
                biff8 = version == 0x0600;
            }
            declared = false;
            maxRow = maxCol = -1;
            break;
        case 0x000A:  // EOF: a sheet without DIMENSION is sized by its cells
            if (!declared)
                total += (maxRow + 1) * (maxCol + 1);
            declared = true;
            break;
        case 0x0200:  // DIMENSION: each one the library meets takes its room
            if (biff8 && len >= 12)
                total += qint64(u32(stream, body + 4)) * u16(stream, body + 10);
            else if (!biff8 && len >= 8)
                total += qint64(u16(stream, body + 2)) * u16(stream, body + 6);
            declared = true;
            break;
        case 0x0006: case 0x00BD: case 0x00BE: case 0x00D6: case 0x00FD:
        case 0x0201: case 0x0203: case 0x0204: case 0x0205: case 0x027E:
            // cells: row and first column; the multi-cell records end with their last column
            if (len >= 4) {
                maxRow = std::max<qint64>(maxRow, u16(stream, body));
                qint64 col = u16(stream, body + 2);
                if ((type == 0x00BD || type == 0x00BE) && len >= 6)
                    col = std::max<qint64>(col, u16(stream, body + len - 2));
                maxCol = std::max(maxCol, col);
            }
            break;
        default:
            break;
        }
        at = body + len;
        total = std::min(total, qint64(1) << 60);  // many huge declarations stay huge
    }
    if (!declared)  // a stream that ends inside a sheet
        total += (maxRow + 1) * (maxCol + 1);
    return substreams > 0 ? total : -1;
}

namespace {

// A plain compound file holding only the workbook stream, as the reading
// library handles it best: 4 KB sectors, the stream first (padded past the
// mini-stream size), then the directory and the sector table.
QByteArray plainCompoundFile(const QByteArray &stream)
{
    constexpr qint64 sector = 4096;
    const qint64 streamSectors = std::max<qint64>(2, (stream.size() + sector - 1) / sector);
    qint64 fatSectors = 1;
    while (fatSectors * 1024 < streamSectors + 1 + fatSectors)
        ++fatSectors;
    QByteArray out((1 + streamSectors + 1 + fatSectors) * sector, '\0');
    char *p = out.data();
    // header
    std::memcpy(p, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(p + 0x18, 0x003E);
    put16(p + 0x1A, 4);
    put16(p + 0x1C, 0xFFFE);
    put16(p + 0x1E, 12);
    put16(p + 0x20, 6);
    put32(p + 0x28, 1);
    put32(p + 0x2C, quint32(fatSectors));
    put32(p + 0x30, quint32(streamSectors));
    put32(p + 0x38, 4096);
    put32(p + 0x3C, kEnd);
    put32(p + 0x44, kEnd);
    for (int i = 0; i < 109; ++i)
        put32(p + 0x4C + i * 4, i < fatSectors ? quint32(streamSectors + 1 + i) : kFree);
    // the stream
    std::memcpy(p + sector, stream.constData(), size_t(stream.size()));
    // the directory: the root and the workbook
    char *dir = p + (1 + streamSectors) * sector;
    for (int e = 0; e < 32; ++e) {
        put32(dir + e * 128 + 0x44, kFree);
        put32(dir + e * 128 + 0x48, kFree);
        put32(dir + e * 128 + 0x4C, kFree);
    }
    auto entry = [](char *e, const char *name, quint8 type, quint32 child, quint32 start, quint32 size) {
        const int n = int(std::strlen(name));
        for (int i = 0; i < n; ++i)
            put16(e + i * 2, quint16(uchar(name[i])));
        put16(e + 0x40, quint16((n + 1) * 2));
        e[0x42] = char(type);
        e[0x43] = 1;  // black
        put32(e + 0x4C, child);
        put32(e + 0x74, start);
        put32(e + 0x78, size);
    };
    entry(dir, "Root Entry", 5, 1, kEnd, 0);
    entry(dir + 128, "Workbook", 2, kFree, 0, quint32(streamSectors * sector));
    // the sector table
    char *fat = p + (1 + streamSectors + 1) * sector;
    for (qint64 i = 0; i < fatSectors * 1024; ++i)
        put32(fat + i * 4, kFree);
    for (qint64 i = 0; i < streamSectors; ++i)
        put32(fat + i * 4, i + 1 < streamSectors ? quint32(i + 1) : kEnd);
    put32(fat + streamSectors * 4, kEnd);
    for (qint64 i = 0; i < fatSectors; ++i)
        put32(fat + (streamSectors + 1 + i) * 4, kFatSect);
    return out;
}
}

bool Xls::read(const QString &path, WorkSheet *out, QString *error, const WorkbookLimits &limits)
{
    auto fail = [error](const QString &m) {
        if (error)
            *error = m;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开文件“%1”：%2").arg(QFileInfo(path).fileName(), file.errorString()));
    if (file.size() > limits.maxFileBytes)
        return fail(QStringLiteral("文件太大，不能读取！"));
    // The workbook stream is taken out of its compound file here and checked
    // before the reading library sees it: the library keeps room for every
    // cell a sheet declares, whatever the file holds, and finds the stream
    // only in the simplest compound files, so it is handed a plain one.
    QTemporaryFile plain;
    {
        QByteArray stream;
        {
            const QByteArray bytes = file.readAll();
            file.close();
            if (!workbookStream(bytes, &stream))
                return fail(notWorkbook());
        }
        const qint64 cells = declaredCells(stream);
        if (cells < 0)
            return fail(notWorkbook());
        if (cells > limits.maxDeclaredCells)
            return fail(QStringLiteral("Excel文件中工作表声明的大小超出了可以读取的范围，文件可能已经损坏，不能读取！"));
        if (!plain.open() || plain.write(plainCompoundFile(stream)) < 0 || !plain.flush())
            return fail(QStringLiteral("无法写入临时文件：%1").arg(plain.errorString()));
        plain.close();
    }

    const void *handle = nullptr;
    const QByteArray native = QFile::encodeName(plain.fileName());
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
