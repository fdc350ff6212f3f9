// libFuzzer target for the .xlsx reader: any bytes must give a sheet or a
// message, never a crash, a hang or unbounded memory.
#include "output/xlsxreader.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WorkbookLimits limits;
    limits.maxFileBytes = 4 * 1024 * 1024;
    limits.maxPartBytes = 8 * 1024 * 1024;
    limits.maxCells = 200000;
    WorkSheet sheet;
    QString error;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (Xlsx::read(bytes, &sheet, &error, limits)) {
        (void)sheet.lastRow();
        (void)sheet.lastColumn();
    }
    return 0;
}
