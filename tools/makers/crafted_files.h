#pragma once
// Crafted databases whose structures are shared many times over, as an attacker would write
// them: the files of the crafted benchmark (bench/crafted/run) and of the engine's tests. Each
// is a valid Jet 4 file in every other respect, written with the test database generator's
// page writers.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kova::crafted {

enum class Kind {
    // Table "data" (3 records) and catalog entries "t1", "t2", ... that all name its definition:
    // as many tables as the catalog's pages can hold.
    Names,
    // A table definition chain over a quarter of the file whose last page points outside the
    // file, and catalog entries "t1", "t2", ... that name its pages in turn.
    BrokenDefinitions,
    // Table "memos" (Id, Note) whose first record holds a memo of about half the file's size,
    // and whose other records all point to that same memo.
    SharedMemo,
    // Tables "t1", "t2", ... each with a definition page of its own holding one calculated
    // column, whose result type its catalog row's properties give: nearly all pages are table
    // definitions, and the catalog's rows come on the last pages.
    Calculated,
    // Catalog rows as small as a row can be (Id, Type and a short name "t1", "t2", ...) that all
    // name one small table "data" (1 record): as many entries as the catalog's pages hold.
    Tiny,
    // A sparse file of `bytes` (up to 64 GB) that holds a few pages: table "sparse" (1 record)
    // whose usage map names every page of the file, through one bitmap page named again and
    // again; the rest is a hole.
    Sparse,
    // Table "parent" (Id, Items) whose Items is a multi-value field of Longs: a record for each
    // of half the file's pages' worth of rows, each with its own key, and the field's flat table
    // with one value (10 × the key) for each record on the other half.
    Complex,
    // The same, but every record's key and every flat row's key is 1: each record's field holds
    // every value of the flat table.
    SharedComplex,
    // Table "memos" (Id, Note) whose records all point to one memo of 64 characters (U+4E2D, three
    // bytes each in UTF-8), on a page of its own: each record of 25 bytes stands for that value.
    SharedShortMemo,
    // A Jet 3 file (2 KB pages) whose catalog rows are as small as a row can be: 6 bytes, the
    // catalog's definition reading Type and Id from the same four bytes (Type 1, Id 1), and no
    // name; 254 a page, each naming one small table (1 record) whose
    // definition is page 1.
    Jet3Tiny,
    // Table "T" (3 records) and catalog entries all named "T" or "t" in turn that name its
    // definition, as many as the catalog's pages can hold: a conversion renames every one.
    Alike,
    // Tables "t1", "t2", ... over one definition (Id) on a third of the file, and relationships
    // "r1", "r2", ... from each table to the next by Id (MSysRelationships) on the rest.
    Relations,
    // Tables "a" and "b" over one definition (Id) and a saved select query "joined" of both
    // (a.Id) whose join holds a condition "a.Id = b.Id" for nearly each of its MSysQueries rows.
    JoinConditions,
};

// Kind from its name ("names", "definitions", "memo", "calculated", "tiny", "sparse",
// "complex", "shared-complex", "short-memo", "jet3-tiny", "alike", "relations", "join"); raises
// std::invalid_argument.
Kind kindNamed(const std::string& name);

// Writes a crafted database of `kind` of about `bytes` bytes (at least 64 KB) to `file`.
// Raises std::invalid_argument for a size out of the kind's range.
void writeCrafted(Kind kind, std::uint64_t bytes, const std::filesystem::path& file);

// Two tables whose names differ only in case: "data" with 2 records and "DATA" with 5, their Id
// values 1, 2 and 101 .. 105; or with `second` the second one's name ("data" again).
void writeCaseTwins(const std::filesystem::path& file, const std::string& second = "DATA");

} // namespace kova::crafted
