#pragma once
// Resident identity numbers (15 or 18 characters) and the region table of
// "regioncode.dat", apart from any screen.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

namespace IdNumber {

enum TIDNumType { idnum15, idnum18 };
enum TSex { sexUnknown, sexMale, sexFemale };
enum TChecksumRst { csNoChecksum, csChecksumCorrect };

struct TIDNumInfo {
    TIDNumType IDNumType = idnum18;
    QString RegionCode;
    QString RegionStr;
    QDate BirthDay;
    TSex Sex = sexUnknown;
    TChecksumRst ChecksumRst = csNoChecksum;
};

// The check character of 17 digits (GB 11643): '0'..'9' or 'X'; a null
// QChar when the text is not 17 digits.
QChar checkCharacter(const QString &first17);
// Parses a number; false (and a cleared info) when it is invalid. RegionStr
// stays empty: the region table fills it.
bool parse(const QString &text, TIDNumInfo *info);

struct TRegionCodeTransRec {
    QString RegionCode;  // six digits
    QString RegionStr;
};
using TRegionCodeTransArray = QVector<TRegionCodeTransRec>;

struct TSepRegionCode {
    QString ProvinceCode;  // characters 1-2
    QString CityCode;      // 3-4
    QString CountyCode;    // 5-6
};
TSepRegionCode separate(const QString &code);

class RegionTable {
public:
    // Replaces the table with the entries of the file; returns their count
    // (0 for a missing or unreadable file).
    int load(const QString &path);
    // The same from the file's bytes.
    int loadBytes(const QByteArray &bytes);
    // Decodes the file's text: by its byte-order mark, otherwise as UTF-8
    // and, when that is not valid, as GB18030 (files written on a Chinese
    // Windows system).
    static QString decode(const QByteArray &bytes);

    // "广东省广州市越秀区"; empty when the code has no region.
    QString lookup(const QString &code) const;
    const TRegionCodeTransArray &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    // Binary search by the code's numeric value; -1 when absent.
    int find(const QString &code) const;
    TRegionCodeTransArray m_entries;
};

// The folder file of the program: AppPaths::file("regioncode.dat").
QString regionFilePath();

}
