#pragma once
#include <QString>

// Dedaduruzove.ini: section Ser_PersonSet with Server, dk, Stage, each
// value enciphered on its own.
struct ConnSettings {
    QString server;
    QString port;
    QString stage;

    static QString fileName() { return QStringLiteral("Dedaduruzove.ini"); }
    static QString filePath();  // in the program folder
    static bool exists();
    // Reads dk, Server, Stage (missing keys read as empty text).
    static ConnSettings read(const QString &path);
    // Writes Server, dk, Stage in that order; returns false with an error text on failure.
    static bool write(const QString &path, const ConnSettings &s, QString *error = nullptr);

    // Stage as an integer; false when it is not one (error gets the conversion message).
    bool stageNumber(int *value, QString *error) const;
};
