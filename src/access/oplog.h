#pragma once
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class DBGridEh;
class DateEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Reading the change log the server keeps: the entries as the clerk reads
// them (captions of tables and fields, old → new).
namespace OpLog {
struct Filter {
    QDate from, to;    // either may be null: no bound
    QString op;        // operator shown in the log; empty: all
    QString person;    // personnel number or name; empty: all
    QString kind;      // kind key ("update", "export", …); empty: all
    int pid = 0;       // one person's record (baseinfo.id); 0: all
    qint64 afterId = 0;  // entries written after this one only
};
struct Entry {
    QDateTime at;
    QString op, host, kind, table, bid, name, detail;
    QString account, json;  // the database account; the detail as the server wrote it
    qint64 rowId = 0;
    int pid = 0;
};
// Entries matching the filter, newest first, at most limit. Throws DbError.
QList<Entry> read(const Filter &f, int limit);
// Kind keys in the order the filter offers them, and their captions.
QStringList kinds();
QString kindCaption(const QString &kind);
QString tableCaption(const QString &table);
// Field captions of the record (zdsz), lower-case column -> caption. Throws DbError.
QHash<QString, QString> fieldCaptions();
// The entry's detail as text: "姓名：张三 → 李四；…" for a change, the
// values for a row added or deleted, the program's own entries by their items.
QString describe(const QString &kind, const QString &json, const QHash<QString, QString> &captions);
}

// 系统管理 ▸ 操作日志, and a record's 变更记录 (the same screen for one person).
class TfrmOplog : public QDialog {
    Q_OBJECT
public:
    // pid: one person's history (baseinfo.id), 0 for the whole log.
    explicit TfrmOplog(QWidget *parent = nullptr, int pid = 0, const QString &personText = {});

    DateEdit *FromDate;
    DateEdit *ToDate;
    QComboBox *OperatorBox;
    QLineEdit *PersonEdt;
    QComboBox *KindBox;
    QPushButton *SearchBtn;
    QPushButton *ExportBtn;
    QPushButton *CloseBtn;
    DBGridEh *DBGridEh1;
    QLabel *CountLbl;

    void SearchBtnClick();
    void ExportBtnClick();
    static constexpr int kLimit = 20000;

private:
    int m_pid;
};

void OpenOperationLog(QWidget *parent);
// The change history of the active record with personnel number bid.
void OpenRecordHistory(QWidget *parent, const QString &bid);
