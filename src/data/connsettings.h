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
    // dk as a port number (1 to 65535); false with the same kind of message otherwise.
    bool portNumber(int *value, QString *error) const;
    // The message for a value that does not read as the number it must be.
    static QString notANumberText(const QString &value);
};
