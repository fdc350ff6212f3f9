#pragma once
// Database work and texts of the lookup dictionaries, apart from the screens.
#include "data/rowedit.h"
#include "reference/dictkinds.h"

namespace DictStore {
enum class NameCheck { Ok, Empty, Quote };
// Trims the typed text into *name and checks it.
NameCheck checkName(const QString &text, QString *name);

// True when the table holds the name by the database's own comparison
// (the row exceptId itself left out). Throws DbError.
bool exists(const DictionaryKind &k, const QString &name, int exceptId = -1);
// Inserts a value; returns its id. Throws DbError.
int add(const DictionaryKind &k, const QString &name);

enum class RenameResult { Done, Duplicate, Cancelled };
// Renames row id, shown as oldValue, to the name screen.collect() gives
// ({name column: name}) in one transaction; the personnel records holding the
// stored name take the new one. A name changed elsewhere meanwhile is asked
// about through screen (Cancelled: the clerk did not save). *saved: the name
// the row holds afterwards. Throws DbError (everything rolled back).
RenameResult rename(const DictionaryKind &k, int id, const QString &oldValue, const RowEdit::Screen &screen,
                    QString *saved = nullptr);
// The same with newName as the screen's value.
RenameResult rename(const DictionaryKind &k, int id, const QString &oldValue, const QString &newName);
// Deletes row id; personnel records keep their text. Throws DbError.
void remove(const DictionaryKind &k, int id);
}

// The texts of a dictionary's screens and messages.
namespace DictTexts {
QString listCaption(const DictionaryKind &k);   // 工种类型设置
QString columnTitle(const DictionaryKind &k);   // 工种类型名称
QString addCaption(const DictionaryKind &k);    // 新增工种类型
QString renameCaption(const DictionaryKind &k); // 修改工种类型
QString label(const DictionaryKind &k);         // 工种类型：
QString empty(const DictionaryKind &k);
QString quote(const DictionaryKind &k);
QString addDuplicate(const DictionaryKind &k, const QString &name);
QString renameDuplicate(const DictionaryKind &k);
QString nothingToModify(const DictionaryKind &k);
QString nothingToDelete(const DictionaryKind &k);
QString nothingToExport(const DictionaryKind &k);
QString askDelete(const DictionaryKind &k, const QString &value);
QString footer(int rows);
}
