#pragma once
// The personnel export: the operator ticks the columns of the main list to export.
#include "output/exportservice.h"
#include <QDialog>
#include <QList>

class DBGridEh;
class QCheckBox;
class QPushButton;
class QRadioButton;

// One exportable column of the personnel record.
struct PersonnelExportColumn {
    const char *field;
    const char *checkBox;
    const char *caption;  // default caption
    int constant;         // width = characters of the caption + this
};
const QList<PersonnelExportColumn> &personnelExportColumns();

// Captions of baseinfo fields from zdsz: the custom one where sg is false,
// keyed by lower-case column name.
QHash<QString, QString> customCaptions();

class Tfrmexporttoexcel : public QDialog {
    Q_OBJECT
public:
    Tfrmexporttoexcel(const DBGridEh *mainGrid, QWidget *parent = nullptr);

    // The ticked columns in export order with captions and widths.
    QList<ExportColumn> chosenColumns() const;
    // Writes the main list's rows with the chosen columns.
    bool writeWorkbook(const QString &path, QString *error) const;

public slots:
    void ExportBtnClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    void setAll(bool on);

    const DBGridEh *m_grid;
    QList<QCheckBox *> m_boxes;
    QRadioButton *m_rad1;
    QRadioButton *m_rad2;
    bool m_shown = false;
};

// The main window's command (after its rights check on "export").
void OpenPersonnelExport(QWidget *parent, const DBGridEh *mainGrid);
