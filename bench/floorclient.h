#pragma once
#include <string>

struct st_mysql;

// The floor of the benchmarks: statements sent through the MariaDB C client
// with the values written in, every result read whole into the client's
// memory (mysql_store_result) and nothing formatted or converted.
class FloorClient {
public:
    FloorClient() = default;
    ~FloorClient();
    FloorClient(const FloorClient &) = delete;
    FloorClient &operator=(const FloorClient &) = delete;

    // host: a name or address, or the path of the server's Unix socket (port unused).
    bool connect(const std::string &host, int port, const std::string &user, const std::string &db);
    // One statement or several separated by ";" (sent as one batch). Returns
    // the rows of all results, -1 on an error (see error()).
    long long run(const std::string &sql);
    // A quoted literal of text for a statement: the client's own escaping.
    std::string quote(const std::string &text) const;
    std::string error() const { return m_error; }

private:
    st_mysql *m_db = nullptr;
    std::string m_error;
};
