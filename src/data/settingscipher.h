#pragma once
#include <QByteArray>
#include <QString>

// The value cipher of the connection settings file: CAST-128 keyed by the
// first 16 bytes of SHA-1(passphrase), IV = E(0), CFB-8, UTF-16LE, Base64.
// Every value is enciphered on its own from the reset feedback block.
class SettingsCipher {
public:
    explicit SettingsCipher(const QString &passphrase);
    QString encryptUnicodeString(const QString &text) const;
    QString decryptUnicodeString(const QString &stored) const;

    // Lenient Base64: whole groups of four only; invalid characters are skipped.
    static QByteArray decodeBase64Groups(const QString &stored);

private:
    QByteArray cfb8(const QByteArray &in, bool encrypt) const;
    QByteArray m_key;
};
