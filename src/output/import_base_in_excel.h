#pragma once
// The Excel import screen: personnel records from the first sheet of a workbook.
#include "output/xlsxreader.h"
#include <QDateTime>
#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class Tfrmbase_in_excel : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbase_in_excel(QWidget *parent = nullptr);
    // True once a run stored records.
    bool imported() const { return m_imported; }

public slots:
    void BitBtn1Click();
    void BtnOpenClick();
    void BtnokClick();

private:
    // The workbook's sheet as last read, used again while the file is unchanged.
    struct Stamp {
        qint64 size = -1;
        QDateTime modified;
        size_t digest = 0;  // of the content
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampOf(const QString &path);
    struct Chosen {
        QString path;
        Stamp stamp;
        WorkSheet sheet;
    };
    // The sheet of path, read again only when the file changed since; null
    // with *error set when it cannot be read.
    const WorkSheet *sheetOf(const QString &path, QString *error);
    Chosen m_chosen;
    QLineEdit *m_path;
    QPushButton *m_choose;
    QLabel *m_hintCount;
    QLabel *m_count;
    QLabel *m_hint;
    QProgressBar *m_progress;
    bool m_imported = false;
};

// The main window's command (after its rights check on "fromexcel"); true
// when records were imported.
bool OpenImport(QWidget *parent);
