#pragma once

#include <QString>

class QApplication;
class QDateTime;

// What every standard dialog needs at start: Qt's own Chinese translations
// (standard buttons, file, print and page setup dialogs), and message boxes
// that do not break a line inside a short Latin term such as “yyyy-mm-dd”.
// File dialogs list sizes, kinds, dates and filters in Chinese, and every
// window fits its screen. Returns false when Qt's translations are not found.
bool installStandardUi(QApplication &app);

namespace StandardUi {
// A file size as the file dialog shows it: "512 字节", "2.0 KB", "14 MB".
QString sizeText(qint64 bytes);
// A file's time: "2026-12-13 09:05".
QString dateTimeText(const QDateTime &t);
// A filter or kind name in Chinese: "Excel files (*.xlsx)" → "Excel 文件 (*.xlsx)".
QString chineseFilter(const QString &filter);
}
