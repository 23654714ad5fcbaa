#pragma once
// The PostgreSQL target: a new schema in an existing database, made in one transaction that is
// committed only by finish(), so that a failure, a difference found by the verification or a
// signal that ends the program (the server rolls back a transaction whose connection is gone)
// leaves nothing behind. An existing schema of the same name is an error.
//
// Types that keep every value exactly: Yes/No boolean; Byte and Integer smallint; Long integer;
// Large Number bigint; Single real; Double double precision; Currency numeric(19,4); Decimal
// numeric(p,s) (plain numeric without a precision); Date/Time timestamp; Date/Time Extended
// text in ISO 8601 (its seven fraction digits are more than a timestamp's microseconds); GUID
// uuid; Text and Memo text; Binary and OLE bytea; attachments and multi-value fields json (the
// text as it is, where jsonb would reorder it); all named by their schema, pg_catalog, so that no
// table of the new schema takes a type's name. A column whose values turn out to be text or bytes
// where its type says otherwise (an append-only memo's history reads as Long Integer) takes their
// type before its first value, and a text column one of whose values holds a zero character
// (which PostgreSQL text cannot hold) becomes bytea of each text's UTF-8 bytes; both reported. Every column is read back into the stored forms
// of stored_value.h, so that the verification compares like with like.
//
// Tables come with NOT NULL and their primary keys; the records go by COPY; after them the
// indexes, the defaults, the validation rules as CHECK constraints, the foreign keys and the
// views, each in a savepoint of its own: one that the server refuses (records that break a
// foreign key by PostgreSQL's comparison, which tells the case of text apart where Access does
// not) is rolled back alone and reported, not kept. Descriptions become comments. Every name is
// quoted by libpq (PQescapeIdentifier), every text in SQL by PQescapeLiteral. A plan that would lock
// more relations than the server's lock table holds is refused before anything is made.

#include "convert/free_names.h"
#include "convert/pg_copy.h"
#include "convert/postgres_error.h"
#include "convert/target.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kova::convert {

class PgConnection;
class PgTransaction;

class PostgresTarget : public Target {
public:
    // Connects with the libpq connection string `connection` (and `password`, when given, over
    // any other) and begins the transaction that creates the schema `schema`. Raises
    // PostgresError when the server cannot be reached, the name is not one PostgreSQL keeps as
    // it is, or the schema exists already.
    PostgresTarget(const std::string& connection, const std::string& schema, const char* password = nullptr);
    ~PostgresTarget() override;

    void createTables(const Plan& plan) override;
    void beginRecords(const Table& table) override;
    void addRecord(std::span<const StoredValue> record) override;
    std::vector<NotKept> complete(const Plan& plan) override;
    void readBack(const Table& table, const RecordReader& read) override;
    void finish() override;

    // What each column's values are in PostgreSQL, by the column's type and storage.
    // TextBytes: text kept as bytea of its UTF-8 bytes, for a text that holds a zero character.
    enum class ColumnKind { Boolean, SmallInt, Integer, BigInt, Real, Double, Numeric, Timestamp, Text, Uuid, Bytea, Json, TextBytes };

private:
    std::string quoted(const std::string& name) const;
    std::string qualified(const std::string& name) const;
    std::string sql(const SqlText& text) const;
    std::vector<ColumnKind> kindsOf(const Table& table) const;
    void checkLocks(const Plan& plan);
    void startCopy();
    bool retype(std::size_t column, const StoredValue& value);
    bool keepAsBytes(std::size_t column);
    void endRecords();
    // Runs the statement that `statement` makes in a savepoint of its own; a refusal (the
    // server's, or a text the statement cannot hold) rolls back to it alone and is given back.
    std::optional<PostgresError> tryInSavepoint(const std::function<std::string()>& statement);
    void createSideTables(const Plan& plan, std::vector<NotKept>& notKept);

    std::string schema_;
    std::unique_ptr<PgConnection> connection_;
    std::unique_ptr<PgTransaction> transaction_;
    std::unique_ptr<PgCopy> copy_;
    // Per table of the plan, the names of its constraints so far (unique per table).
    std::vector<FreeNames> constraintNames_;
    // The table taking records, its columns' kinds, the COPY data not yet sent, and room for
    // the text of each value, kept from record to record.
    const Table* table_ = nullptr;
    std::vector<ColumnKind> kinds_;
    std::vector<bool> valued_; // a column has had a value that is not Null
    // Columns that took the type of their values (retype()), by table, and the reports of it.
    std::map<std::string, std::vector<std::pair<int, ColumnKind>>> retyped_;
    std::vector<NotKept> notKept_;
    std::string buffer_;
    std::vector<std::string> texts_;
    std::vector<CopyField> fields_;
};

} // namespace kova::convert
