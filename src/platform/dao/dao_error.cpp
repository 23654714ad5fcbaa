/*
 * Translates engine failures into data access errors, keeping the engine's text and choosing the
 * number by the kind of failure.
 */
#include "platform/dao/dao_error.h"

#include "platform/jet/error.h"

namespace kova::dao {

DaoError fromEngine(const jet::Error& error)
{
    using jet::ErrorKind;
    switch (error.kind()) {
    case ErrorKind::Io: return DaoError(kFileNotFound, error.what());
    case ErrorKind::NotADatabase:
    case ErrorKind::UnknownVersion: return DaoError(kUnrecognizedFormat, error.what());
    case ErrorKind::Password:
    case ErrorKind::WrongPassword: return DaoError(kNotAValidPassword, error.what());
    case ErrorKind::Encrypted: return DaoError(kCannotOpenDatabase, error.what());
    // Shares its number with Encrypted; only the flag tells callers that the file is damaged.
    case ErrorKind::Damaged: return DaoError(kCannotOpenDatabase, error.what(), true);
    case ErrorKind::NotFound: return DaoError(kItemNotFound, error.what());
    case ErrorKind::LinkUnavailable: return DaoError(kInputTableNotFound, error.what());
    }
    // Reached by a kind that has no case above.
    return DaoError(kCannotOpenDatabase, error.what());
}

} // namespace kova::dao
