#pragma once
// Failures of the data access objects: an error number in the engine's numbering and a
// description that says what failed and on which file or table.

#include "platform/failure/failure.h"

#include <stdexcept>
#include <string>

namespace kova::jet {
class Error;
}

namespace kova::dao {

enum ErrorNumber {
    kNoCurrentRecord = 3021,
    kFileNotFound = 3024,
    kNotAValidPassword = 3031,
    kInvalidPath = 3044,
    kCannotOpenMoreDatabases = 3048,
    kCannotOpenDatabase = 3049,
    kInputTableNotFound = 3078,
    kOdbcFailed = 3151,
    kItemNotFound = 3265,
    kUnrecognizedFormat = 3343,
};

class DaoError : public Failure {
public:
    DaoError(int number, const std::string& description, bool damaged = false)
        : Failure(FailureKind::Database, description), number_(number), damaged_(damaged) {}
    int number() const { return number_; }
    std::string description() const { return what(); }
    // The file's structures are damaged (cut short, inconsistent): a salvage read
    // (salvage_database.h) may still get records out of it.
    bool damaged() const { return damaged_; }

private:
    int number_;
    bool damaged_;
};

// The data access error for an engine failure.
DaoError fromEngine(const jet::Error& error);

} // namespace kova::dao
