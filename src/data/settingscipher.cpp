/*
 * Enciphers and deciphers single values of the connection settings file. The constructor derives a
 * 16-byte CAST-128 key once. Each call runs cfb8 from the same starting feedback block, so equal
 * texts give equal stored strings. Text goes in as UTF-16LE bytes and comes out as Base64.
 * Decryption reads the Base64 with its own lenient decoder before the same cfb8 pass.
 */
#include "data/settingscipher.h"
#include <nettle/cast128.h>
#include <nettle/sha1.h>
#include <cstring>

SettingsCipher::SettingsCipher(const QString &passphrase)
{
    // Only the Latin-1 form of the passphrase feeds the hash, so characters outside Latin-1 do not
    // keep their own value.
    const QByteArray pass = passphrase.toLatin1();
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, pass.size(), reinterpret_cast<const uint8_t *>(pass.constData()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&sha, sizeof digest, digest);
    // SHA-1 gives 20 bytes; the first 16 form the 128-bit CAST-128 key.
    m_key = QByteArray(reinterpret_cast<const char *>(digest), 16);
}

QByteArray SettingsCipher::cfb8(const QByteArray &in, bool encrypt) const
{
    cast128_ctx ctx;
    cast128_set_key(&ctx, reinterpret_cast<const uint8_t *>(m_key.constData()));
    uint8_t feedback[CAST128_BLOCK_SIZE] = {};
    // The starting feedback is eight zero bytes enciphered under the key. It is computed anew for
    // every value, so no IV is stored with the text.
    cast128_encrypt(&ctx, CAST128_BLOCK_SIZE, feedback, feedback); // IV = E(0)
    QByteArray out(in.size(), '\0');
    uint8_t block[CAST128_BLOCK_SIZE];
    // For each byte, the first byte of E(feedback) is XORed in. The feedback then shifts left by
    // one and takes in the ciphertext byte. When encrypting that byte is outByte, when decrypting
    // it is inByte, which is why one routine serves both directions.
    for (qsizetype i = 0; i < in.size(); ++i) {
        cast128_encrypt(&ctx, CAST128_BLOCK_SIZE, block, feedback);
        const uint8_t inByte = static_cast<uint8_t>(in[i]);
        const uint8_t outByte = inByte ^ block[0];
        out[i] = static_cast<char>(outByte);
        std::memmove(feedback, feedback + 1, CAST128_BLOCK_SIZE - 1);
        feedback[CAST128_BLOCK_SIZE - 1] = encrypt ? outByte : inByte;
    }
    return out;
}

QString SettingsCipher::encryptUnicodeString(const QString &text) const
{
    // An empty text is stored as an empty string, with no enciphered bytes.
    if (text.isEmpty())
        return {};
    QByteArray bytes;
    // Each UTF-16 unit becomes two bytes, low byte first; e.g. 'A' (0x0041) becomes 41 00. A
    // surrogate pair passes as two separate units.
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        const ushort u = c.unicode();
        bytes.append(static_cast<char>(u & 0xff));
        bytes.append(static_cast<char>(u >> 8));
    }
    return QString::fromLatin1(cfb8(bytes, true).toBase64());
}

QByteArray SettingsCipher::decodeBase64Groups(const QString &stored)
{
    static const QByteArray alphabet =
        QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QByteArray out;
    QByteArray group;
    for (QChar c : stored) {
        if (c.unicode() > 127)
            continue;
        const char ch = static_cast<char>(c.unicode());
        if (ch != '=' && alphabet.indexOf(ch) < 0)
            continue;
        group.append(ch);
        // Only a full group of four decodes, so one to three characters left at the end are
        // dropped.
        if (group.size() < 4)
            continue;
        int vals[4];
        int pad = 0;
        for (int i = 0; i < 4; ++i) {
            if (group[i] == '=') {
                vals[i] = 0;
                ++pad;
            } else {
                vals[i] = alphabet.indexOf(group[i]);
            }
        }
        // Six bits per character. E.g. "TWE=" gives 19, 22, 4 and one pad, so n = 0x4D6100 and the
        // bytes 4D 61 are appended.
        const quint32 n = (vals[0] << 18) | (vals[1] << 12) | (vals[2] << 6) | vals[3];
        out.append(static_cast<char>((n >> 16) & 0xff));
        if (pad < 2)
            out.append(static_cast<char>((n >> 8) & 0xff));
        if (pad < 1)
            out.append(static_cast<char>(n & 0xff));
        group.clear();
    }
    return out;
}

QString SettingsCipher::decryptUnicodeString(const QString &stored) const
{
    QByteArray bytes = decodeBase64Groups(stored);
    // An odd byte count cannot be whole UTF-16 units, so the last byte is dropped. CFB-8 works
    // byte by byte, so the bytes before it still decipher correctly.
    if (bytes.size() % 2)
        bytes.chop(1);
    if (bytes.isEmpty())
        return {};
    const QByteArray clear = cfb8(bytes, false);
    QString text;
    text.reserve(clear.size() / 2);
    // Bytes are paired low byte first, the reverse of encryptUnicodeString.
    for (qsizetype i = 0; i + 1 < clear.size(); i += 2)
        text.append(QChar(static_cast<ushort>(static_cast<uint8_t>(clear[i]) |
                                              (static_cast<uint8_t>(clear[i + 1]) << 8))));
    return text;
}
