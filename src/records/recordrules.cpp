#include "records/recordrules.h"
#include "data/hcdata.h"
#include "ground/datetext.h"
#include "ground/paths.h"
#include "ground/seniority.h"
#include <QBuffer>
#include <QtEndian>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSqlQuery>
#include <QSet>
#include <QSqlRecord>

namespace RecordRules {

NumberCheck checkNumber(const QString &typed)
{
    const QString n = typed.trimmed();
    if (n.isEmpty())
        return NumberCheck::Empty;
    if (n.contains(QLatin1Char('\'')))
        return NumberCheck::Quote;
    return NumberCheck::Ok;
}

bool numberTaken(const QString &bid, int exceptId)
{
    return DM->scalar(QStringLiteral("select count(*) as PerCount from baseinfo where BID=? and sflz=0 and id<>?"),
                      {bid.trimmed(), exceptId})
               .toInt()
        > 0;
}

QString proposeNumber(int idLength, bool anyActive, const QString &lastBid)
{
    if (!anyActive) {
        if (idLength < 1 || idLength > 8)
            return {};
        return QStringLiteral("1").rightJustified(idLength, QLatin1Char('0'));
    }
    const QString last = lastBid;
    if (last.isEmpty() || last.size() > 18)
        return {};
    for (QChar c : last)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    const QString s = QString::number(last.toULongLong() + 1);
    const int d = idLength - int(s.size());
    if (d > 7)
        return {};
    if (d <= 0)
        return s;
    return QString(d, QLatin1Char('0')) + s;
}

QString proposeNextNumber()
{
    // The setting and the newest active number in one round trip.
    QSqlQuery q = DM->runAsText(QStringLiteral(
        "select s.isadd, s.id_length, b.id is not null, b.BID from baseset s left join "
        "(select id, BID from baseinfo where sflz=0 order by id desc limit 1) b on true order by s.id limit 1"));
    if (!q.next() || !q.value(0).toBool())
        return {};
    const int len = q.value(1).toInt();
    if (!q.value(2).toBool())
        return proposeNumber(len, false, {});
    return proposeNumber(len, true, q.value(3).toString());
}

int seniority(const QDate &start, const QDate &today) { return Seniority::years(start, today); }

int recalculateSeniority(const QDate &today)
{
    DbTransaction tx;
    const int y = today.year();
    int n = DM->exec(QStringLiteral("update baseinfo set gl=?-year(JobDate) where sflz=0 and JobDate is not null"), {y});
    n += DM->exec(QStringLiteral("update baseinfo set bdwgl=?-year(EmployDate) where sflz=0 and EmployDate is not null"),
                  {y});
    tx.commit();
    return n;
}

const QStringList &linkedTables()
{
    static const QStringList t = {"dfgl",  "fzda", "gangwei", "gongshang",   "gongzi",   "ldht",
                                  "lzda",  "peixun", "personchang", "qingjia", "zhengjian"};
    return t;
}

QString personJoin(const QString &table)
{
    return QStringLiteral("%1.BID=baseinfo.BID and (%1.pid is null or %1.pid=baseinfo.id)").arg(table);
}

QString activePerson() { return QStringLiteral("(select id from baseinfo where BID=? and sflz=0)"); }

// The linked tables' updates as one compound statement: one round trip
// instead of one per table. Runs inside the caller's transaction.
void cascadeNumber(const QString &oldBid, const QString &newBid, int personId)
{
    QString sql = QStringLiteral("begin not atomic ");
    QVariantList binds;
    for (const QString &t : linkedTables()) {
        if (personId < 0) {
            sql += QStringLiteral("update %1 set BID=? where BID=?; ").arg(t);
            binds << newBid << oldBid;
        } else {
            // Another record's rows under the same number stay; unlinked rows
            // moved with this record are linked to it.
            sql += QStringLiteral("update %1 set BID=?, pid=? where BID=? and (pid is null or pid=?); ").arg(t);
            binds << newBid << personId << oldBid << personId;
        }
    }
    DM->exec(sql + QStringLiteral("end"), binds);
}

// --- photographs ------------------------------------------------------------

// A stored photograph is a JPEG of at most kPhotoSide pixels on its long side;
// a JPEG already within that and kKeepBytes is stored as it is.
static constexpr int kPhotoSide = 1000;
static constexpr qint64 kKeepBytes = 512 * 1024;
static constexpr int kJpegQuality = 90;

static bool withinSide(const QSize &s) { return s.width() <= kPhotoSide && s.height() <= kPhotoSide; }

// Reads a picture, shrunk while it is read when it is larger than a stored
// photograph needs (JPEG decodes straight to the smaller size).
static QImage readImage(QIODevice *dev, const char *format)
{
    for (const bool guess : {false, true}) {  // mislabelled files: let the reader guess
        if (!dev->seek(0))
            return {};
        QImageReader r(dev, guess ? QByteArray() : QByteArray(format));
        r.setDecideFormatFromContent(guess);
        const QSize size = r.size();
        if (size.isValid() && !withinSide(size))
            r.setScaledSize(size.scaled(kPhotoSide, kPhotoSide, Qt::KeepAspectRatio));
        QImage img = r.read();
        if (!img.isNull())
            return withinSide(img.size()) ? img : img.scaled(kPhotoSide, kPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return {};
}

// True when JPEG bytes run through their segments and scans to the end
// marker. A file cut short still decodes, its missing part grey.
static bool jpegComplete(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype i = 2;
    for (;;) {
        while (i < n && p[i] != 0xFF)  // stray bytes between segments, as decoders skip them
            ++i;
        while (i < n && p[i] == 0xFF)
            ++i;
        if (i >= n)
            return false;
        const uchar m = p[i++];
        if (m == 0xD9)
            return true;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;
        if (i + 2 > n)
            return false;
        const qsizetype len = (qsizetype(p[i]) << 8) | p[i + 1];
        if (len < 2 || i + len > n)
            return false;
        i += len;
        if (m != 0xDA)
            continue;
        // The scan's coded data end at the first marker that is neither a
        // stuffed 0xFF nor a restart marker.
        for (;; ++i) {
            if (i + 1 >= n)
                return false;
            if (p[i] == 0xFF && p[i + 1] != 0x00 && p[i + 1] != 0xFF && !(p[i + 1] >= 0xD0 && p[i + 1] <= 0xD7))
                break;
        }
    }
}

// True when a bitmap holds the pixel rows its header declares. A file cut
// short still decodes, its missing rows empty.
static bool bmpComplete(const QByteArray &bytes)
{
    const auto u16 = [&bytes](int at) { return qint64(qFromLittleEndian<quint16>(bytes.constData() + at)); };
    const auto u32 = [&bytes](int at) { return qint64(qFromLittleEndian<quint32>(bytes.constData() + at)); };
    if (bytes.size() < 26)
        return false;
    const qint64 headerSize = u32(14);
    qint64 width, height, bpp, compression = 0, declared = 0;
    if (headerSize == 12) {
        width = u16(18);
        height = u16(20);
        bpp = u16(24);
    } else {
        if (bytes.size() < 38)
            return false;
        width = qAbs(qint32(u32(18)));
        height = qAbs(qint32(u32(22)));
        bpp = u16(28);
        compression = u32(30);
        declared = u32(34);
    }
    // Plain and bit-field rows have a known length; packed data the length declared.
    const bool rows = compression == 0 || compression == 3 || compression == 6;
    const qint64 data = rows ? (width * bpp + 31) / 32 * 4 * height : declared;
    return u32(10) + data <= bytes.size();
}

// A picture file that holds all its picture: a decoder shows what a damaged
// file still has without a word.
static bool pictureComplete(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return jpegComplete(bytes);
    if (bytes.startsWith("BM"))
        return bmpComplete(bytes);
    return true;
}

// The source's JPEG bytes, when they can be stored unchanged.
static QByteArray keptJpeg(const QByteArray &bytes, const QImage &img, const QSize &sourceSize)
{
    if (img.isNull() || bytes.size() > kKeepBytes || !bytes.startsWith("\xFF\xD8") || !withinSide(sourceSize))
        return {};
    return bytes;
}

Photo decodeStored(const QByteArray &bytes, const QString &pType)
{
    Photo p;
    const QString t = pType.trimmed().toLower();
    if (t.isEmpty() || bytes.isEmpty())
        return p;
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    const QSize source = QImageReader(&buf).size();
    p.image = readImage(&buf, t == QLatin1String("bmp") ? "BMP" : "JPG");
    if (t != QLatin1String("bmp"))
        p.jpeg = keptJpeg(bytes, p.image, source.isValid() ? source : p.image.size());
    return p;
}

Photo loadFile(const QString &path, bool *damaged)
{
    Photo p;
    if (damaged)
        *damaged = false;
    const QString name = path.trimmed().toLower();
    const bool jpeg = name.endsWith(QLatin1String("jpg")) || name.endsWith(QLatin1String("jpeg"));
    const bool bmp = name.endsWith(QLatin1String("bmp"));
    if (!jpeg && !bmp)
        return p;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return p;
    const QSize source = QImageReader(&f).size();
    p.image = readImage(&f, jpeg ? "JPG" : "BMP");
    if (p.image.isNull())
        return p;
    if (!f.seek(0) || !pictureComplete(f.readAll())) {
        if (damaged)
            *damaged = true;
        return {};
    }
    if (jpeg && f.size() <= kKeepBytes && f.seek(0))
        p.jpeg = keptJpeg(f.readAll(), p.image, source.isValid() ? source : p.image.size());
    if (bmp)
        p.marker = QStringLiteral("select.bmp");
    return p;
}

QByteArray jpegBytes(const Photo &p)
{
    if (p.image.isNull())
        return {};
    if (!p.jpeg.isEmpty() && p.jpeg.size() <= kKeepBytes && withinSide(p.image.size()))
        return p.jpeg;
    QImage img = withinSide(p.image.size())
        ? p.image
        : p.image.scaled(kPhotoSide, kPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (img.hasAlphaChannel()) {  // transparent parts on white, as shown
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, img);
        painter.end();
        img = flat;
    }
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "JPG");
    w.setQuality(kJpegQuality);
    if (!w.write(img))
        throw RuleError(QStringLiteral("照片转换为JPEG格式失败！"));
    return out;
}

QString cameraTempFile() { return AppPaths::file(QStringLiteral("pic/pztemp.bmp")); }

static void dropCameraFile(const Photo &photo)
{
    if (photo.marker == QLatin1String("pz.bmp"))
        QFile::remove(cameraTempFile());
}

// --- saving -------------------------------------------------------------------

static bool isDuplicateKey(const DbError &e)
{
    return e.isDuplicateKey() && e.key().contains(QLatin1String("bid_active"), Qt::CaseInsensitive);
}

static void addPhoto(QVariantMap &v, const Photo &photo)
{
    if (photo.isNull()) {
        v.insert(QStringLiteral("p_type"), QVariant(QMetaType::fromType<QString>()));
        v.insert(QStringLiteral("photo"), QVariant(QMetaType::fromType<QByteArray>()));
    } else {
        v.insert(QStringLiteral("p_type"), QStringLiteral("jpg"));
        v.insert(QStringLiteral("photo"), jpegBytes(photo));
    }
}

// Column names come only from the record screens' fixed tables; anything
// else is refused.
static void checkColumns(const QVariantMap &v)
{
    for (auto it = v.begin(); it != v.end(); ++it)
        for (QChar c : it.key())
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
                throw RuleError(QStringLiteral("无效的字段名：") + it.key());
}

int insertRecord(const QVariantMap &values, const Photo &photo)
{
    QVariantMap v = values;
    addPhoto(v, photo);
    checkColumns(v);
    QStringList cols, marks;
    QVariantList binds;
    for (auto it = v.begin(); it != v.end(); ++it) {
        cols << it.key();
        marks << QStringLiteral("?");
        binds << it.value();
    }
    try {
        // One statement: atomic on its own, or part of the caller's transaction.
        QSqlQuery q = DM->runAsText(
            QStringLiteral("insert into baseinfo (%1) values (%2)").arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            binds);
        const int id = q.lastInsertId().toInt();
        dropCameraFile(photo);
        return id;
    } catch (const DbError &e) {
        if (isDuplicateKey(e))
            throw DuplicateNumber();
        throw;
    }
}

void updateRecord(int id, const QString &oldBid, const QVariantMap &values, const Photo &photo)
{
    QVariantMap v = values;
    addPhoto(v, photo);
    checkColumns(v);
    QStringList sets;
    QVariantList binds;
    for (auto it = v.begin(); it != v.end(); ++it) {
        sets << it.key() + QStringLiteral("=?");
        binds << it.value();
    }
    binds << id;
    const QString update = QStringLiteral("update baseinfo set %1 where id=?").arg(sets.join(QLatin1Char(',')));
    const QString newBid = v.value(QStringLiteral("BID")).toString();
    try {
        if (newBid == oldBid) {
            DM->exec(update, binds);
        } else {
            // The linked rows follow the number; all or nothing.
            DbTransaction tx;
            cascadeNumber(oldBid, newBid, id);
            DM->exec(update, binds);
            tx.commit();
        }
        dropCameraFile(photo);
    } catch (const DbError &e) {
        if (isDuplicateKey(e))
            throw DuplicateNumber();
        throw;
    }
}

QVariantMap withPhoto(const QVariantMap &values, const Photo &photo)
{
    QVariantMap v = values;
    addPhoto(v, photo);
    return v;
}

RowEdit::Outcome updateChanged(RowEdit &row, const RowEdit::Screen &screen, const Photo &photo)
{
    RowEdit::Screen s = screen;
    s.collect = [&screen] {
        const QVariantMap v = screen.collect();
        checkColumns(v);
        return v;
    };
    const QString bidColumn = QStringLiteral("BID");
    RowEdit::Work work;
    // Only a number change needs more than the one update.
    work.transaction = [bidColumn](const QVariantMap &v) { return v.contains(bidColumn); };
    work.before = [bidColumn](RowEdit::Write &w) {
        if (w.values.contains(bidColumn)) {
            const QString from = w.stored.value(bidColumn).toString();
            const QString to = w.values.value(bidColumn).toString();
            if (from != to)
                cascadeNumber(from, to);
        }
        return true;
    };
    try {
        const RowEdit::Outcome r = row.save(s, work);
        if (r == RowEdit::Outcome::Saved)
            dropCameraFile(photo);
        return r;
    } catch (const DbError &e) {
        if (isDuplicateKey(e))
            throw DuplicateNumber();
        throw;
    }
}

// --- deletion -----------------------------------------------------------------

namespace {
// Records are checked and deleted a block at a time: one statement per block
// and table instead of one per record.
constexpr int kDeleteBlock = 500;

QString marks(int n, const QString &one)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << one;
    return m.join(QLatin1Char(','));
}

// "id in (…) and (id, BID) in ((…),…)": the key finds the rows, the pair
// compares the number as the column does.
QString keyFilter(int n) { return QStringLiteral("id in (%1) and (id, BID) in (%2)").arg(marks(n, "?"), marks(n, "(?,?)")); }
QVariantList keyBinds(const QList<RecordKey> &keys)
{
    QVariantList b;
    for (const RecordKey &k : keys)
        b << k.id;
    for (const RecordKey &k : keys)
        b << k.id << k.bid;
    return b;
}

int firstMissingIn(const QList<RecordKey> &keys, bool lock)
{
    for (int from = 0; from < keys.size(); from += kDeleteBlock) {
        const QList<RecordKey> block = keys.mid(from, kDeleteBlock);
        QSqlQuery q = DM->run(QStringLiteral("select id from baseinfo where ") + keyFilter(int(block.size())) +
                                  (lock ? QStringLiteral(" for update") : QString()),
                              keyBinds(block));
        QSet<int> found;
        while (q.next())
            found.insert(q.value(0).toInt());
        for (int i = 0; i < block.size(); ++i)
            if (!found.contains(block[i].id))
                return from + i;
    }
    return -1;
}
}

int firstMissing(const QList<RecordKey> &keys) { return firstMissingIn(keys, false); }

void deleteRecords(const QList<RecordKey> &keys) { deleteRecordsChecked(keys, {}); }

int deleteRecordsChecked(const QList<RecordKey> &keys, const std::function<void(int, int)> &progress)
{
    DbTransaction tx;
    // Checked again inside the transaction, the rows locked: all or nothing.
    const int missing = firstMissingIn(keys, true);
    if (missing >= 0)
        return missing;
    const QStringList &tables = linkedTables();
    for (int from = 0; from < keys.size(); from += kDeleteBlock) {
        const QList<RecordKey> block = keys.mid(from, kDeleteBlock);
        const int n = int(block.size());
        DM->exec(QStringLiteral("delete from baseinfo where ") + keyFilter(n), keyBinds(block));
        // Linked rows go by their link to the deleted record; rows without a
        // link only when no remaining record (active or resigned) shares the
        // number. Every table in one compound statement, each delete on its index.
        QVariantList ids, bids, binds;
        for (const RecordKey &k : block) {
            ids << k.id;
            bids << k.bid;
        }
        QString sql = QStringLiteral("begin not atomic ");
        for (const QString &t : tables) {
            sql += QStringLiteral("delete from %1 where pid in (%2); "
                                  "delete from %1 where pid is null and BID in (%2) and not exists "
                                  "(select 1 from baseinfo b where b.BID=%1.BID); ")
                       .arg(t, marks(n, "?"));
            binds += ids;
            binds += bids;
        }
        DM->exec(sql + QStringLiteral("end"), binds);
        if (progress)
            progress(from + n, int(keys.size()));
    }
    tx.commit();
    return -1;
}

QVariant typedDate(const QString &text, const QString &caption)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant(QMetaType::fromType<QDate>());
    const QDate d = DateText::parse(t);
    if (d.isValid())
        return d;
    throw RuleError(QStringLiteral("“%1”不是有效的日期：%2").arg(caption.simplified(), t));
}

DateFault checkLifeDates(const QDate &birth, const QDate &job, const QDate &employ, bool birthRequired, const QDate &today)
{
    if (!birth.isValid())
        return birthRequired ? DateFault::BirthMissing : DateFault::None;
    if (birth >= today)
        return DateFault::BirthNotPast;
    if (job.isValid() && job < birth)
        return DateFault::JobBeforeBirth;
    if (employ.isValid() && employ < birth)
        return DateFault::EmployBeforeBirth;
    return DateFault::None;
}

int typedWhole(const QString &text, const QString &caption)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok)
        throw RuleError(QStringLiteral("“%1”不是有效的整数：%2").arg(caption.simplified(), t));
    return n;
}
}
