#pragma once
// The program's toolbar icons: a rounded tile in the command's colour with a
// character that names the command, drawn at 32 and 64 pixels.
#include <QColor>
#include <QIcon>
#include <QString>

namespace ToolIcons {
QIcon tile(const QString &glyph, const QColor &colour);
// The icon of a toolbar command by its caption ("新增", "导出Excel", "到期提醒", ...).
QIcon forCaption(const QString &caption);
// The character an icon shows for a caption.
QString glyphOf(const QString &caption);
}
