#pragma once
// Pieces shared by the transfer, resignation and reinstatement screens.
#include "changes/changestore.h"
#include <QString>
#include <QVariantMap>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Changes {
// A read-only box, an editable box, a drop-down of a dictionary that also takes typing,
// and a date picker (today).
QLineEdit *shownBox(QWidget *parent, const char *name);
QLineEdit *typedBox(QWidget *parent, const char *name, int maxLength);
QComboBox *dictBox(QWidget *parent, const char *name, const char *table, int maxLength);
QDateEdit *dateBox(QWidget *parent, const char *name);
// Puts a label and a control (or a layout of them) on the next row of g.
void addRow(QGridLayout *g, const QString &label, QWidget *w, QWidget *extra = nullptr);

// The upper part of the transfer and resignation screens: the employee
// (number, name, the change's date, operator) and, read-only, the values
// before the change (department, work type, post, title).
struct PersonView {
    QGroupBox *top = nullptr, *before = nullptr;
    QLineEdit *id = nullptr, *name = nullptr, *operatorBox = nullptr;
    QDateEdit *date = nullptr;
    QLineEdit *department = nullptr, *workType = nullptr, *business = nullptr, *technical = nullptr;
    void show(const Person &p) const;
};
// The operator box holds the current operator.
PersonView personView(QWidget *parent, const char *dateName, const QString &dateLabel, const QString &beforeTitle,
                      const char *departmentName);
// "确定" and the cancel button on the right of a row.
QHBoxLayout *okCancel(QWidget *parent, QPushButton **ok, QPushButton **cancel, const char *cancelName);
}
