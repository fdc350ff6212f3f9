#pragma once
#include <QString>

// Texts of the database tools, the server log and the file system, which
// come in English, said in Chinese for the clerk; the original text follows
// only as detail.
namespace SystemText {
// The Chinese explanation of original, followed by the original as detail.
// what names the file, folder or port concerned (may be empty). A text with
// no known cause comes back unchanged.
QString explain(const QString &original, const QString &what = {});
// The Chinese sentence alone, or empty when the text has no known cause.
QString reason(const QString &original, const QString &what = {});
// Why a file could not be made in folder, which exists: a full disk, or else
// the folder cannot be written (whatever the system's own word for it).
QString notWritable(const QString &original, const QString &folder);
// The text says the connection to the database server was lost.
bool connectionLost(const QString &text);
}
