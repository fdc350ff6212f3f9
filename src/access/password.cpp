/*
 * Checks, sets and changes operators' passwords through the server's stored procedures, where each
 * operator connects as a database account of its own. info reads an operator's account, key
 * prefix, known and locked flags, and precheck turns these into a refusal before any key is tried.
 * login and verify derive the account secret from the stored prefix and the typed password, then
 * switch or probe the connection. refused records wrong tries and maps the server's error codes.
 * Setting a password makes a fresh prefix and secret, has the server store the prefix and the
 * secret's native hash, and tells DM the account's new secret.
 */
#include "access/password.h"
#include "data/auditlog.h"
#include "data/hcdata.h"
#include "data/operatoraccounts.h"

namespace {
// found stays false when hc_login_info returns no row. An empty kdf triggers the re-keying after a
// successful login.
struct Info {
    bool found = false;
    QString account;
    QString kdf;
    bool known = false;
    bool locked = false;
};

Info info(const QString &name)
{
    Info i;
    QSqlQuery q = DM->runAsText(QStringLiteral("call hc_login_info(?)"), {name});
    if (q.next()) {
        i.found = true;
        i.account = q.value(0).toString();
        i.kdf = q.value(1).toString();
        i.known = q.value(2).toInt() != 0;
        i.locked = q.value(3).toInt() != 0;
    }
    return i;
}

// A new password's key: salt and factors, the account password, its server hash.
struct Key {
    QString prefix, secret, hash;
};
// Throws when none can be made.
Key newKey(const QString &password)
{
    Key k;
    k.prefix = OperatorAccounts::newPrefix();
    k.secret = OperatorAccounts::derive(k.prefix, password);
    if (k.prefix.isEmpty() || k.secret.isEmpty())
        throw DbError(QStringLiteral("内存不足，无法保存密码！"));
    k.hash = OperatorAccounts::nativeHash(k.secret);
    return k;
}

// Sets an operator's password through one of the server's procedures.
void setPassword(const char *procedure, const QString &name, const QString &password)
{
    const Key k = newKey(password);
    DM->exec(QStringLiteral("call %1(?, ?, ?)").arg(QLatin1String(procedure)), {name, k.prefix, k.hash});
    // The connection's own account: made again later with the new password.
    const Info i = info(name);
    // Reports the new secret only if the operator can still be found, so the connection can be
    // made again with it.
    if (i.found)
        DM->accountPasswordChanged(i.account, k.secret);
}

void failed(const QString &name, bool blocked)
{
    DM->exec(QStringLiteral("call hc_login_failed(?, ?)"), {name, blocked ? 1 : 0});
}

// Before the key is tried: what the server already says of the operator.
OperatorPasswords::Check precheck(const Info &i)
{
    using C = OperatorPasswords::Check;
    if (!i.found)
        return C::NoSuch;
    if (!i.known)
        return C::Unknown;
    if (i.locked)
        return C::Locked;
    return C::Ok;
}

// A refused connection: the password, the lock, or another failure (thrown).
OperatorPasswords::Check refused(const QString &name, int code, const QString &error)
{
    using C = OperatorPasswords::Check;
    if (code == OperatorAccounts::kLocked)
        return C::Locked;
    const bool blocked = code == OperatorAccounts::kBlocked;
    if (code != OperatorAccounts::kWrongPassword && !blocked)
        throw DbError(error, code);
    Audit::loginFailed(DM->db(), name);
    failed(name, blocked);
    return blocked || info(name).locked ? C::Locked : C::Wrong;
}
}

OperatorPasswords::Check OperatorPasswords::login(const QString &name, const QString &typed)
{
    const Info i = info(name);
    if (const Check c = precheck(i); c != Check::Ok)
        return c;
    const QString secret = OperatorAccounts::derive(i.kdf, typed);
    // An empty secret is answered as Wrong without contacting the server, so it is not counted
    // toward the lock.
    if (secret.isEmpty())
        return Check::Wrong;
    int code = 0;
    QString error;
    if (!DM->switchAccount(i.account, secret, &code, &error))
        return refused(name, code, error);
    // The success procedure and the audit event run only after the connection has switched to the
    // operator's account.
    DM->exec(QStringLiteral("call hc_login_ok()"));
    Audit::event(Audit::Kind::Login, {{QStringLiteral("operator"), name}});
    // A password kept in clear by an older database gets its key now.
    if (i.kdf.isEmpty())
        store(name, typed);
    return Check::Ok;
}

OperatorPasswords::Check OperatorPasswords::verify(const QString &name, const QString &typed)
{
    const Info i = info(name);
    if (const Check c = precheck(i); c != Check::Ok)
        return c;
    const QString secret = OperatorAccounts::derive(i.kdf, typed);
    int code = 0;
    QString error;
    if (!secret.isEmpty() && DM->probeAccount(i.account, secret, &code, &error)) {
        DM->exec(QStringLiteral("call hc_login_ok()"));
        return Check::Ok;
    }
    // Unlike login, an empty secret here is passed on as a wrong password, so it is audited and
    // counted toward the lock.
    return refused(name, secret.isEmpty() ? OperatorAccounts::kWrongPassword : code, error);
}

// Compares hashes through hc_password_matches and records nothing; the locked flag is not
// consulted.
bool OperatorPasswords::matches(const QString &name, const QString &typed)
{
    const Info i = info(name);
    if (!i.found || !i.known)
        return false;
    const QString secret = OperatorAccounts::derive(i.kdf, typed);
    return !secret.isEmpty() &&
           DM->scalar(QStringLiteral("select hc_password_matches(?, ?)"), {name, OperatorAccounts::nativeHash(secret)}).toInt() != 0;
}

void OperatorPasswords::store(const QString &name, const QString &password)
{
    setPassword("hc_change_password", name, password);
}

void OperatorPasswords::reset(const QString &name, const QString &password)
{
    setPassword("hc_reset_password", name, password);
}

void OperatorPasswords::unlock(const QString &name) { DM->exec(QStringLiteral("call hc_unlock_operator(?)"), {name}); }

// Builds the key the same way as setPassword but does not report a secret to DM, since the
// connection is not this account.
void OperatorPasswords::add(const QString &name, const QString &password)
{
    const Key k = newKey(password);
    DM->exec(QStringLiteral("call hc_add_operator(?, ?, ?)"), {name, k.prefix, k.hash});
}

// The built-in super user's name, compared after trimming, gets its own Locked and Unknown texts.
// NoSuch, Wrong and Ok all fall to the generic wrong-password text, so an unknown name reads the
// same as a wrong password.
QString OperatorPasswords::refusalText(Check c, const QString &name)
{
    switch (c) {
    case Check::Locked:
        if (name.trimmed() == QStringLiteral("管理员"))
            return QStringLiteral("超级用户“管理员”因连续输错密码已被锁定！\n请在服务器电脑上按说明书中“解除锁定”一节解锁。");
        return QStringLiteral("操作员〖%1〗因连续输错密码已被锁定！\n请超级用户在“添加或删除操作员”中解除锁定。").arg(name);
    case Check::Unknown:
        if (name.trimmed() == QStringLiteral("管理员"))
            return QStringLiteral("超级用户“管理员”还没有可用的密码！\n请在服务器电脑上重新启动本软件，再用初始密码登陆。");
        return QStringLiteral("操作员〖%1〗还没有可用的密码，请超级用户在“添加或删除操作员”中为其重新设置密码。").arg(name);
    case Check::NoSuch:
    case Check::Wrong:
    case Check::Ok:
        break;
    }
    return QStringLiteral("密码错误，请重新输入！");
}
