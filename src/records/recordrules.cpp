#include "records/recordrules.h"
#include "data/hcdata.h"
#include "ground/paths.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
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

int seniority(const QDate &start, const QDate &today)
{
    if (!start.isValid())
        return -1;
    return today.year() - start.year();
}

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

// The linked tables' updates as one compound statement: one round trip
// instead of one per table. Runs inside the caller's transaction.
void cascadeNumber(const QString &oldBid, const QString &newBid)
{
    QString sql = QStringLiteral("begin not atomic ");
    QVariantList binds;
    for (const QString &t : linkedTables()) {
        sql += QStringLiteral("update %1 set BID=? where BID=?; ").arg(t);
        binds << newBid << oldBid;
    }
    DM->exec(sql + QStringLiteral("end"), binds);
}

// --- photographs ------------------------------------------------------------

static QImage decode(const QByteArray &bytes, const char *format)
{
    QImage img;
    img.loadFromData(bytes, format);
    if (img.isNull())
        img.loadFromData(bytes);  // mislabelled older rows: let the reader guess
    return img;
}

Photo decodeStored(const QByteArray &bytes, const QString &pType)
{
    Photo p;
    const QString t = pType.trimmed().toLower();
    if (t.isEmpty() || bytes.isEmpty())
        return p;
    if (t == QLatin1String("bmp")) {
        p.image = decode(bytes, "BMP");
    } else {
        p.image = decode(bytes, "JPG");
        if (!p.image.isNull() && bytes.startsWith("\xFF\xD8"))
            p.jpeg = bytes;
    }
    return p;
}

Photo loadFile(const QString &path)
{
    Photo p;
    const QString name = path.trimmed().toLower();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return p;
    const QByteArray bytes = f.read(64 * 1024 * 1024);
    if (name.endsWith(QLatin1String("jpg")) || name.endsWith(QLatin1String("jpeg"))) {
        p.image = decode(bytes, "JPG");
        if (!p.image.isNull() && bytes.startsWith("\xFF\xD8"))
            p.jpeg = bytes;
    } else if (name.endsWith(QLatin1String("bmp"))) {
        p.image = decode(bytes, "BMP");
        if (!p.image.isNull())
            p.marker = QStringLiteral("select.bmp");
    }
    return p;
}

QByteArray jpegBytes(const Photo &p)
{
    if (p.image.isNull())
        return {};
    if (!p.jpeg.isEmpty())
        return p.jpeg;
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImage img = p.image;
    if (img.hasAlphaChannel())
        img = img.convertToFormat(QImage::Format_RGB32);
    QImageWriter w(&buf, "JPG");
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
            cascadeNumber(oldBid, newBid);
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
        // Linked rows go only when no remaining record (active or resigned) shares the number.
        QVariantList bids;
        for (const RecordKey &k : block)
            bids << k.bid;
        for (const QString &t : tables)
            DM->exec(QStringLiteral("delete from %1 where BID in (%2) and not exists "
                                    "(select 1 from baseinfo b where b.BID=%1.BID)")
                         .arg(t, marks(n, "?")),
                     bids);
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
    for (const char *f : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/MM/dd", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    throw RuleError(QStringLiteral("“%1”不是有效的日期：%2").arg(caption.simplified(), t));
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
