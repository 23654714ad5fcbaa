#pragma once
// A transaction on a connection: begun when made, rolled back when it goes uncommitted (a
// failure or an interruption), so that a half-written load leaves nothing behind.

namespace kova::convert {

class PgConnection;

class PgTransaction {
public:
    explicit PgTransaction(PgConnection& connection);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

    void commit();
    void rollback();

private:
    PgConnection& connection_;
    bool open_ = true;
};

} // namespace kova::convert
