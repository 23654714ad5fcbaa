#pragma once
// A failure of a PostgreSQL server or of the way to it: the message names what was attempted
// and carries the server's own words; the SQLSTATE code, when the server gave one, lets a caller
// tell a broken foreign key (23503) or a duplicate key (23505) from other failures.

#include "platform/failure/failure.h"

#include <string>

namespace kova::convert {

class PostgresError : public Failure {
public:
    PostgresError(const std::string& message, std::string sqlState = {})
        : Failure(FailureKind::Target, message), sqlState_(std::move(sqlState)) {}
    // The five-character SQLSTATE, empty when the failure came before the server answered.
    const std::string& sqlState() const { return sqlState_; }

private:
    std::string sqlState_;
};

} // namespace kova::convert
