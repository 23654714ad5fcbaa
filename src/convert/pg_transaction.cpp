#include "convert/pg_transaction.h"

#include "convert/pg_connection.h"
#include "convert/postgres_error.h"

#include <libpq-fe.h>

namespace kova::convert {

PgTransaction::PgTransaction(PgConnection& connection) : connection_(connection)
{
    connection_.execute("BEGIN");
}

PgTransaction::~PgTransaction()
{
    if (!open_)
        return;
    try {
        rollback();
    } catch (const std::exception&) {
        // A connection that is gone has ended the transaction on the server's side already.
    }
}

void PgTransaction::commit()
{
    // The server answers COMMIT in a transaction where a statement failed with a rollback, not
    // with a failure: that must not pass for a commit.
    if (PQtransactionStatus(connection_.native()) == PQTRANS_INERROR) {
        rollback();
        throw PostgresError("PostgreSQL cannot commit a transaction in which a statement failed; it was rolled back");
    }
    open_ = false;
    connection_.execute("COMMIT");
}

void PgTransaction::rollback()
{
    open_ = false;
    connection_.execute("ROLLBACK");
}

} // namespace kova::convert
