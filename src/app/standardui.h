#pragma once

class QApplication;

// What every standard dialog needs at start: Qt's own Chinese translations
// (standard buttons, file, print and page setup dialogs), and message boxes
// that do not break a line inside a short Latin term such as “yyyy-mm-dd”.
// Returns false when Qt's translations are not found.
bool installStandardUi(QApplication &app);
