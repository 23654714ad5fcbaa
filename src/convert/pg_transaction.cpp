#include "convert/pg_transaction.h"

#include "convert/pg_connection.h"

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
    open_ = false;
    connection_.execute("COMMIT");
}

void PgTransaction::rollback()
{
    open_ = false;
    connection_.execute("ROLLBACK");
}

} // namespace kova::convert
