#pragma once
#include <string>

struct st_mysql;

// The floor of the benchmarks: statements sent through the MariaDB C client
// with the values written in, every result read whole into the client's
// memory (mysql_store_result), every field of every row touched, nothing
// formatted or converted.
class FloorClient {
public:
    FloorClient() = default;
    ~FloorClient();
    FloorClient(const FloorClient &) = delete;
    FloorClient &operator=(const FloorClient &) = delete;

    // Through TCP, or through a local socket when socket is not empty (the
    // program's own way to its local server).
    bool connect(const std::string &host, int port, const std::string &user, const std::string &db,
                 const std::string &socket = {}, const std::string &password = {});
    // One statement or several separated by ";" (sent as one batch). Returns
    // the rows of all results, -1 on an error (see error()).
    long long run(const std::string &sql);
    // One statement read as it streams (mysql_use_result): the milliseconds
    // to its first row (to its end when it has none), -1 on an error. Every
    // row is read; rows gets their number.
    double firstRow(const std::string &sql, long long *rows);
    // A quoted literal of text for a statement: the client's own escaping.
    std::string quote(const std::string &text) const;
    std::string error() const { return m_error; }

private:
    st_mysql *m_db = nullptr;
    std::string m_error;
    unsigned long long m_touched = 0;
};
