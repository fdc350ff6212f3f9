#pragma once
// One row as an edit screen shows it, and the save that writes back only the
// columns this clerk changed. A column the clerk changed that was also changed
// elsewhere since the row was shown is named to the clerk with both values;
// the clerk keeps theirs, takes the stored one or does not save. No widgets
// here: the screen lends its controls, its question and its hourglass through
// the callbacks of Screen (data/editscreen.h fills the last two).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class RowEdit {
public:
    // table and keyColumn come from the screens' fixed tables, never from input.
    explicit RowEdit(const QString &table, const QString &keyColumn = QStringLiteral("id"));

    // The screen shows the row key. stored: the columns the screen writes as
    // read from the table; shown: the same columns as the screen reads them
    // back from its controls (what a save of the untouched screen would write).
    void setOriginal(const QVariant &key, const QVariantMap &stored, const QVariantMap &shown);
    QVariant key() const { return m_key; }
    bool isSet() const { return m_set; }
    const QVariantMap &stored() const { return m_stored; }
    const QVariantMap &shown() const { return m_shown; }
    // The columns of mine whose value differs from what was shown.
    QStringList changedColumns(const QVariantMap &mine) const;

    // What a save's own work sees inside the transaction.
    struct Write {
        QVariantMap stored;  // each changed column's stored value, as read or as the update checked it
        QVariantMap values;  // the columns about to be written; the work may add columns derived from them
    };
    // The clerk's answer to the conflict question: keep theirs (Yes), take
    // the stored values (No), or not save (Cancel).
    enum class Answer { Mine, Stored, Cancel };
    struct Screen {
        // Asks the conflict question (text: question()); unset: Cancel.
        std::function<Answer(const QString &text)> ask;
        // Called with true before the save's statements and with false after them.
        std::function<void(bool)> busy;
        // The controls' values, every column the screen writes (may throw).
        std::function<QVariantMap()> collect;
        // The caption of a column's control; empty leaves the column out of the question.
        std::function<QString(const QString &column)> caption;
        // Puts a stored value of a column on the screen.
        std::function<void(const QString &column, const QVariant &stored)> show;
        // How a value reads in the question (stored: a stored value, else the
        // clerk's); default: dates as yyyy-MM-dd, other values as text.
        std::function<QString(const QString &column, const QVariant &value, bool stored)> text;
    };
    struct Work {
        // True when the write needs a transaction (given the columns about to
        // be written); default: always. Without one, a save that finds nothing
        // changed elsewhere is its one update statement.
        std::function<bool(const QVariantMap &values)> transaction;
        // Inside the transaction before the update; false refuses the save
        // (everything rolled back).
        std::function<bool(Write &)> before;
        // Inside the transaction after the update.
        std::function<void(const Write &)> after;
    };
    enum class Outcome { Saved, Missing, Cancelled, Refused };

    // Writes the changed columns (none changed: only the work runs). The
    // update carries the check in its where clause; when it finds the row
    // changed, the changed columns are read again with the row locked and
    // compared; a question is asked after the rollback, and the save runs
    // again with the answer. A conflicting commit is tried once more. After a
    // save the original is what was saved. Missing: the row is gone, nothing
    // written. Throws what the statements and the work throw.
    Outcome save(const Screen &screen, const Work &work = {});

    // Equal as values of one column, across the forms a driver and a screen
    // give (a date as text or date, a number as text or number, null).
    static bool same(const QVariant &a, const QVariant &b);
    // A value as the question shows it by default.
    static QString plainText(const QVariant &v);

    struct Conflict {
        QString column;
        QVariant mine;
        QVariant stored;
    };
    // The question's text for conflicts (captions and texts from screen).
    static QString question(const QList<Conflict> &conflicts, const Screen &screen);

private:
    enum class Try { Saved, Missing, Conflicts, Refused, Changed };
    Try attempt(const QVariantMap &mine, const Work &work, bool conditional, QList<Conflict> *conflicts,
                QVariantMap *read, QVariantMap *written);
    QString m_table;
    QString m_keyColumn;
    QVariant m_key;
    bool m_set = false;
    QVariantMap m_stored;
    QVariantMap m_shown;
};
