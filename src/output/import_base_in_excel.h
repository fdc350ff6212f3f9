#pragma once
// The Excel import screen: personnel records from the first sheet of a workbook.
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
