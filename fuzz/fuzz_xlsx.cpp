// libFuzzer target for the workbook readers: any bytes must give a sheet or
// a message, never a crash, a hang or unbounded memory. Bytes of a compound
// file go to the .xls stream finder and size check, all others to the .xlsx
// reader.
#include "output/xlsreader.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        QByteArray stream;
        if (Xls::workbookStream(bytes, &stream))
            (void)Xls::declaredCells(stream);
        return 0;
    }
    WorkbookLimits limits;
    limits.maxFileBytes = 4 * 1024 * 1024;
    limits.maxPartBytes = 8 * 1024 * 1024;
    limits.maxCells = 200000;
    WorkSheet sheet;
    QString error;
    if (Xlsx::read(bytes, &sheet, &error, limits)) {
        (void)sheet.lastRow();
        (void)sheet.lastColumn();
    }
    return 0;
}
