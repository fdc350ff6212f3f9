#pragma once

class QCoreApplication;

// Loads Qt's own Chinese translations (standard buttons, file, print and page
// setup dialogs) from the system's Qt translation folder; false when none is found.
bool installQtTranslations(QCoreApplication &app);
