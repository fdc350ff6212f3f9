/*
 * Wraps one MySQL C API connection for timing statements. connect opens it, and run executes a
 * statement or batch and reads every result. firstRow streams one result to time its first row,
 * and quote escapes text for SQL. Failures store the library's message in m_error.
 */
#include "floorclient.h"
#include <mysql.h>
#include <chrono>

FloorClient::~FloorClient()
{
    if (m_db)
        mysql_close(m_db);
}

bool FloorClient::connect(const std::string &host, int port, const std::string &user, const std::string &db,
                          const std::string &socket, const std::string &password)
{
    m_db = mysql_init(nullptr);
    mysql_options(m_db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Over TCP the program's workstations are encrypted; the floor is too.
    if (socket.empty()) {
        const my_bool on = 1;
        mysql_options(m_db, MYSQL_OPT_SSL_ENFORCE, &on);
    }
    // An empty password is passed as none; the multi flags let run send a batch and read each
    // result.
    if (!mysql_real_connect(m_db, host.c_str(), user.c_str(), password.empty() ? nullptr : password.c_str(), db.c_str(), unsigned(port), socket.empty() ? nullptr : socket.c_str(),
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS)) {
        m_error = mysql_error(m_db);
        return false;
    }
    mysql_query(m_db, "SET NAMES utf8mb4 COLLATE utf8mb4_unicode_520_ci");
    return true;
}

long long FloorClient::run(const std::string &sql)
{
    if (mysql_real_query(m_db, sql.data(), sql.size()) != 0) {
        m_error = mysql_error(m_db);
        return -1;
    }
    long long rows = 0;
    for (;;) {
        // A null result with zero fields is a statement without rows, such as an insert; only rows
        // of result sets are counted.
        if (MYSQL_RES *res = mysql_store_result(m_db)) {
            // Every field of every row touched, nothing converted.
            const unsigned n = mysql_num_fields(res);
            unsigned long long bytes = 0;
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                const unsigned long *len = mysql_fetch_lengths(res);
                for (unsigned i = 0; i < n; ++i)
                    bytes += row[i] ? len[i] + (unsigned char)row[i][0] : 0;
            }
            m_touched += bytes;
            rows += (long long)mysql_num_rows(res);
            mysql_free_result(res);
        } else if (mysql_field_count(m_db) != 0) {
            m_error = mysql_error(m_db);
            return -1;
        }
        // 0 means another result follows, -1 none, above 0 an error.
        const int next = mysql_next_result(m_db);
        if (next > 0) {
            m_error = mysql_error(m_db);
            return -1;
        }
        if (next < 0)
            break;
    }
    return rows;
}

double FloorClient::firstRow(const std::string &sql, long long *rows)
{
    const auto start = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
    *rows = 0;
    if (mysql_real_query(m_db, sql.data(), sql.size()) != 0) {
        m_error = mysql_error(m_db);
        return -1;
    }
    // Streaming, so the first fetch returns once the first row arrives; timing starts before the
    // query is sent, and with no rows it covers the whole run.
    MYSQL_RES *res = mysql_use_result(m_db);
    if (!res) {
        m_error = mysql_error(m_db);
        return -1;
    }
    double first = -1;
    while (mysql_fetch_row(res)) {
        if (first < 0)
            first = since();
        ++*rows;
    }
    if (first < 0)
        first = since();
    // A failure midway through the stream shows only here.
    const bool failed = mysql_errno(m_db) != 0;
    if (failed)
        m_error = mysql_error(m_db);
    mysql_free_result(res);
    return failed ? -1 : first;
}

std::string FloorClient::quote(const std::string &text) const
{
    // Escaping at most doubles each byte and adds a NUL; the quotes bring this to 2n + 3. It
    // follows the connection's character set, so connect must have succeeded: O'Neil becomes
    // 'O\'Neil'.
    std::string out(text.size() * 2 + 3, '\0');
    out[0] = '\'';
    const unsigned long n = mysql_real_escape_string(m_db, out.data() + 1, text.data(), (unsigned long)text.size());
    out.resize(n + 1);
    out += '\'';
    return out;
}
