#pragma once
// The department picker: opens the department screen in selection mode for a
// calling screen's department box.
class QWidget;
class QLineEdit;

// Opens TfrmDepartSet in selection mode. When the operator chooses a
// department, its path (names from the top level down joined by "/") is
// written into target and true is returned; false when nothing was chosen.
bool PickDepartment(QWidget *parent, QLineEdit *target);

// Opens TfrmDepartSet in management mode (the caller has checked `depaset`).
void OpenDepartments(QWidget *parent);
