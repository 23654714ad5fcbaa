#include "crafted_files.h"

#include "catalog_writer.h"
#include "header_writer.h"
#include "jet4.h"
#include "little_endian.h"
#include "table_definition.h"
#include "table_writer.h"
#include "text_encoding.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace kova::crafted {
namespace {

using namespace kova::generator;

constexpr double kCreated = 45000.0; // 2023-03-15
// Catalog rows of a short name take some 70 bytes: about this many fit a page.
constexpr std::uint64_t kCatalogRowsPerPage = 55;

ColumnLayout longColumn(const std::string& name)
{
    return {name, jet4::kLong, jet4::kFixedColumn, 0, 4};
}

ColumnLayout memoColumn(const std::string& name)
{
    return {name, jet4::kMemo, jet4::kVariableColumn, 0, 0};
}

ColumnLayout textColumn(const std::string& name)
{
    return {name, jet4::kText, jet4::kVariableColumn, 0, 2 * 255};
}

void append16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    append16(out, static_cast<std::uint16_t>(value));
    append16(out, static_cast<std::uint16_t>(value >> 16));
}

// A property chunk: u32 length with this 6-byte head, u16 type, body.
void appendChunk(std::vector<std::uint8_t>& out, std::uint16_t type, const std::vector<std::uint8_t>& body)
{
    append32(out, static_cast<std::uint32_t>(6 + body.size()));
    append16(out, type);
    out.insert(out.end(), body.begin(), body.end());
}

// The properties (LvProp) of a table whose column `column` is calculated with result `type`:
// the name list ("ResultType") and the column's block with its one entry.
std::vector<std::uint8_t> resultTypeProperties(const std::u16string& column, std::uint8_t type)
{
    std::vector<std::uint8_t> names, block, blob{'M', 'R', '2', 0};
    const std::u16string name = u"ResultType";
    append16(names, static_cast<std::uint16_t>(2 * name.size()));
    for (const char16_t c : name)
        append16(names, c);
    appendChunk(blob, 0x80, names);
    append32(block, static_cast<std::uint32_t>(6 + 2 * column.size()));
    append16(block, static_cast<std::uint16_t>(2 * column.size()));
    for (const char16_t c : column)
        append16(block, c);
    // u16 entry length, u8 flag, u8 data type, u16 name index, u16 value length, value.
    append16(block, 9);
    block.insert(block.end(), {0x00, jet4::kByte});
    append16(block, 0);
    append16(block, 1);
    block.push_back(type);
    appendChunk(blob, 0x01, block);
    return blob;
}

// A reference usage map that names every page of a file of `pages` pages: each of its entries
// names the same bitmap page, whose bits are all set.
std::vector<std::uint8_t> everyPageMap(PageWriter& file, std::uint64_t pages)
{
    const std::uint32_t bitmap = file.allocate();
    std::vector<std::uint8_t> page(jet4::kPageSize, 0xFF);
    page[0] = jet4::kMapPage;
    page[1] = 0x01;
    page[2] = page[3] = 0;
    file.write(bitmap, page.data());
    constexpr std::uint64_t kPerBitmap = (jet4::kPageSize - 4) * 8;
    std::vector<std::uint8_t> map{0x01};
    for (std::uint64_t m = 0; m < (pages + kPerBitmap - 1) / kPerBitmap; ++m)
        append32(map, bitmap);
    return map;
}

std::uint64_t pagesFor(std::uint64_t bytes)
{
    if (bytes < 64 * 1024)
        throw std::invalid_argument("a crafted file takes at least 64 KB");
    return bytes / jet4::kPageSize;
}

// A table of Id values `first`, `first` + 1, ... (`rows` of them); returns its definition page.
std::uint32_t writeIdTable(PageWriter& file, DataPageWriter& maps, std::int64_t first, int rows)
{
    std::vector<ColumnLayout> columns{longColumn("Id")};
    placeColumns(columns);
    const std::uint32_t definition = file.allocate(definitionPageCount(columns));
    TableWriter table(file, columns, definition, false);
    std::vector<Value> row(1);
    row[0].null = false;
    for (int i = 0; i < rows; ++i) {
        row[0].integer = first + i;
        table.addRow(row);
    }
    table.finish(maps);
    return definition;
}

// A table of `columns` holding `rows` records, the record i's values from `value(i, column)`;
// returns its definition page.
template <typename ValueOf>
std::uint32_t writeLongTable(PageWriter& file, DataPageWriter& maps, std::vector<ColumnLayout> columns,
                             std::uint64_t rows, const ValueOf& value)
{
    placeColumns(columns);
    const std::uint32_t definition = file.allocate(definitionPageCount(columns));
    TableWriter table(file, columns, definition, false);
    std::vector<Value> row(columns.size());
    for (std::uint64_t i = 0; i < rows; ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            row[c].null = false;
            row[c].integer = value(i, c);
        }
        table.addRow(row);
    }
    table.finish(maps);
    return definition;
}

// A table of `columns` holding `rows` records, `fill(i, values)` setting the values of record i
// (each present); returns its definition page.
template <typename Fill>
std::uint32_t writeTable(PageWriter& file, DataPageWriter& maps, std::vector<ColumnLayout> columns, std::uint64_t rows,
                         const Fill& fill)
{
    placeColumns(columns);
    const std::uint32_t definition = file.allocate(definitionPageCount(columns));
    TableWriter table(file, columns, definition, false);
    std::vector<Value> row(columns.size());
    for (Value& value : row)
        value.null = false;
    for (std::uint64_t i = 0; i < rows; ++i) {
        fill(i, row);
        table.addRow(row);
    }
    table.finish(maps);
    return definition;
}

// The flags of the catalog entry of a system table.
constexpr std::uint32_t kSystemTable = 0x80000002;

// The catalog, the global map and the header; then the file is moved into place.
void finish(PageWriter& file, DataPageWriter& maps, const std::vector<CatalogTable>& tables)
{
    writeCatalog(file, maps, tables, {}, kCreated);
    maps.finish();
    writeGlobalMap(file);
    writeHeader(file, kCreated);
    file.commit();
}

// Table `first` (3 records) and catalog entries named `name(i)` for i = 1, 2, ... that all name
// its definition.
template <typename NameOf>
void writeNames(std::uint64_t pages, const std::filesystem::path& path, const std::string& first, const NameOf& name)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    const std::uint32_t data = writeIdTable(file, maps, 1, 3);
    std::vector<CatalogTable> tables{{first, data, 0}};
    for (std::uint64_t i = 1; i < pages * kCatalogRowsPerPage; ++i)
        tables.push_back({name(i), data, 0});
    finish(file, maps, tables);
}

void writeBrokenDefinitions(std::uint64_t pages, const std::filesystem::path& path)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    const auto chain = static_cast<std::uint32_t>(pages / 4);
    const std::uint32_t first = file.allocate(chain);
    std::vector<std::uint8_t> page(jet4::kPageSize, 0);
    page[0] = jet4::kDefinitionPage;
    page[1] = 0x01;
    for (std::uint32_t p = 0; p < chain; ++p) {
        // Each page continues on the next; the last one on a page far past the end of the file.
        put32(&page[4], p + 1 < chain ? first + p + 1 : 0x00FFFFFF);
        file.write(first + p, page.data());
    }
    std::vector<CatalogTable> tables;
    for (std::uint64_t i = 1; i <= (pages - chain) * kCatalogRowsPerPage; ++i)
        tables.push_back({"t" + std::to_string(i), first + static_cast<std::uint32_t>(i % chain), 0});
    finish(file, maps, tables);
}

// Table "memos" (Id, Note): the first record's memo of `characters` times `character`, and the
// other records' memo headers all pointing to it, until the file has `pages` pages.
void writeSharedMemo(std::uint64_t pages, const std::filesystem::path& path, std::size_t characters,
                     char16_t character)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    std::vector<ColumnLayout> columns{longColumn("Id"), memoColumn("Note")};
    placeColumns(columns);
    const std::uint32_t definition = file.allocate(definitionPageCount(columns));
    DataPageWriter data(file, definition);
    std::vector<LongValueWriter> memos;
    memos.emplace_back(file);
    RowWriter rows(columns);

    std::vector<Value> values(2);
    values[0].null = false;
    values[0].integer = 1;
    values[1].null = false;
    values[1].text.assign(characters, character);
    std::vector<std::uint8_t> row = rows.encode(values, memos);
    memos[0].finish();
    // The other records are copies of the first, with their own Id: their memo headers all
    // point to the first record's chain.
    std::uint32_t live = 0;
    for (std::int64_t id = 1; file.pageCount() < pages || id <= 2; ++id, ++live) {
        put32(&row[2 + columns[0].fixedOffset], static_cast<std::uint32_t>(id));
        data.add(row);
    }
    data.finish();

    TableDefinition table;
    table.columns = columns;
    table.rowCount = live;
    table.ownedMap = maps.add(usageMapRow(data.pages(), file));
    table.freeMap = maps.add(usageMapRow(PageSet(), file));
    table.longValueMaps.push_back(
        {columns[1].number, maps.add(usageMapRow(memos[0].pages(), file)), maps.add(usageMapRow(PageSet(), file))});
    const std::vector<std::uint8_t> bytes = definitionPages(table, definition);
    for (std::size_t p = 0; p * jet4::kPageSize < bytes.size(); ++p)
        file.write(definition + static_cast<std::uint32_t>(p), &bytes[p * jet4::kPageSize]);
    finish(file, maps, {{"memos", definition, 0}});
}

void writeCalculated(std::uint64_t pages, const std::filesystem::path& path)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    // All tables share one empty usage map: they have no records.
    TableDefinition table;
    table.columns = {{"c", jet4::kLong, jet4::kFixedColumn, 0xC0, 4}};
    placeColumns(table.columns);
    table.ownedMap = maps.add(usageMapRow(PageSet(), file));
    table.freeMap = table.ownedMap;
    // The catalog's map names every page, its own last: a record is found past all definitions.
    const std::uint32_t everyPage = maps.add(everyPageMap(file, pages));
    const std::vector<std::uint8_t> properties = resultTypeProperties(u"c", jet4::kLong);
    // A catalog row with its properties takes some 120 bytes: about 33 fit a page.
    constexpr std::uint64_t kRowsPerPage = 33;
    std::vector<CatalogTable> tables;
    for (std::uint64_t i = 1; i <= pages * kRowsPerPage / (kRowsPerPage + 1); ++i) {
        const std::uint32_t definition = file.allocate();
        const std::vector<std::uint8_t> bytes = definitionPages(table, definition);
        file.write(definition, bytes.data());
        tables.push_back({"t" + std::to_string(i), definition, 0, properties});
    }
    finish(file, maps, tables);
    // The catalog's definition (page 2) points to its owned-pages map at 0x37.
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<std::uint8_t> pointer;
    append32(pointer, everyPage);
    out.seekp(2 * jet4::kPageSize + 0x37);
    out.write(reinterpret_cast<const char*>(pointer.data()), 4);
    if (!out.flush())
        throw std::runtime_error("cannot point the catalog to its map in " + path.string());
}

// Table "parent" (Id, Items): Items a multi-value field of Longs, each record's key its own (or,
// `shared`, all the same), and its flat table with one value for each record; about half of the
// file each.
void writeComplex(std::uint64_t pages, const std::filesystem::path& path, bool shared)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    // Rows of two or three Longs take some 20 bytes: about 180 fit a page.
    const std::uint64_t records = pages / 2 * 180;
    const auto key = [&](std::uint64_t i) { return shared ? 1 : static_cast<std::int64_t>(i + 1); };
    const std::uint32_t parent = writeLongTable(file, maps, {longColumn("Id"), longColumn("Items")}, records,
                                                [&](std::uint64_t i, std::size_t c) {
                                                    return c == 0 ? static_cast<std::int64_t>(i + 1) : key(i);
                                                });
    const std::uint32_t type = writeLongTable(file, maps, {longColumn("Value")}, 0, [](auto, auto) { return 0; });
    ColumnLayout id = longColumn("Id");
    id.flags |= 0x04; // autonumber
    const std::uint32_t flat = writeLongTable(file, maps, {longColumn("Value"), longColumn("_Items"), id}, records,
                                              [&](std::uint64_t i, std::size_t c) {
                                                  return c == 0 ? 10 * key(i) : c == 1 ? key(i)
                                                                                      : static_cast<std::int64_t>(i + 1);
                                              });
    const std::uint32_t complexColumns = writeLongTable(
        file, maps, {longColumn("ComplexID"), longColumn("ComplexTypeObjectID"), longColumn("FlatTableID")}, 1,
        [&](std::uint64_t, std::size_t c) { return c == 0 ? 1 : c == 1 ? std::int64_t{type} : std::int64_t{flat}; });
    finish(file, maps,
           {{"parent", parent, 0}, {"MSysComplexType_Long", type, 0x80000002}, {"f_0_Items", flat, 0x800A0000},
            {"MSysComplexColumns", complexColumns, 0x80000002}});
    // Items (the second descriptor, after the 63-byte head) is complex, of complex id 1.
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::uint8_t complexType = 0x12;
    out.seekp(parent * jet4::kPageSize + 0x3F + 25);
    out.write(reinterpret_cast<const char*>(&complexType), 1);
    std::vector<std::uint8_t> complexId;
    append32(complexId, 1);
    out.seekp(parent * jet4::kPageSize + 0x3F + 25 + 11);
    out.write(reinterpret_cast<const char*>(complexId.data()), 4);
    if (!out.flush())
        throw std::runtime_error("cannot make a column complex in " + path.string());
}

// A catalog row of 4 columns (Id, ParentId, Name, Type) with Id, Name and Type present: the
// fixed area up to Type, the name, the offsets of the one variable column and the null mask.
// Type 1 is a local table, 5 a query.
std::vector<std::uint8_t> tinyCatalogRow(std::uint32_t id, const std::string& name, std::uint16_t type = 1)
{
    std::vector<std::uint8_t> row;
    append16(row, 4);
    append32(row, id);
    append32(row, 0);
    append16(row, type);
    const auto start = static_cast<std::uint16_t>(row.size());
    appendJetText(fromUtf8(name), true, row);
    const auto end = static_cast<std::uint16_t>(row.size());
    append16(row, end);
    append16(row, start);
    append16(row, 1);
    row.push_back(0x0D); // Id, Name, Type
    return row;
}

void writeTiny(std::uint64_t pages, const std::filesystem::path& path)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    const std::uint32_t data = writeIdTable(file, maps, 1, 1);
    // A row of some 27 bytes and its slot: about 140 fit a page.
    constexpr std::uint64_t kRowsPerPage = 140;
    std::vector<std::vector<std::uint8_t>> rows;
    for (std::uint64_t i = 1; i < pages * kRowsPerPage; ++i)
        rows.push_back(tinyCatalogRow(data, "t" + std::to_string(i)));
    writeCatalog(file, maps, {{"data", data, 0}}, {}, kCreated, rows);
    maps.finish();
    writeGlobalMap(file);
    writeHeader(file, kCreated);
    file.commit();
}

void writeRelations(std::uint64_t pages, const std::filesystem::path& path)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    const std::uint32_t data = writeIdTable(file, maps, 1, 1);
    // A relationship's row takes some 70 bytes, as a catalog row does: a third of the file's
    // rows are tables, the rest relationships.
    const std::uint64_t tables = std::max<std::uint64_t>(2, pages * kCatalogRowsPerPage / 3);
    const std::uint64_t relations = pages * kCatalogRowsPerPage - tables;
    const auto table = [](std::uint64_t i) { return fromUtf8("t" + std::to_string(i + 1)); };
    const std::uint32_t rows = writeTable(
        file, maps,
        {textColumn("szRelationship"), longColumn("grbit"), longColumn("ccolumn"), longColumn("icolumn"),
         textColumn("szObject"), textColumn("szColumn"), textColumn("szReferencedObject"),
         textColumn("szReferencedColumn")},
        relations, [&](std::uint64_t i, std::vector<Value>& row) {
            row[0].text = fromUtf8("r" + std::to_string(i + 1));
            row[1].integer = 0; // enforced, no cascades
            row[2].integer = 1;
            row[3].integer = 0;
            row[4].text = table((i + 1) % tables);
            row[5].text = u"Id";
            row[6].text = table(i % tables);
            row[7].text = u"Id";
        });
    std::vector<CatalogTable> catalog{{"MSysRelationships", rows, kSystemTable}};
    for (std::uint64_t i = 0; i < tables; ++i)
        catalog.push_back({"t" + std::to_string(i + 1), data, 0});
    finish(file, maps, catalog);
}

void writeJoinConditions(std::uint64_t pages, const std::filesystem::path& path)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    const std::uint32_t data = writeIdTable(file, maps, 1, 1);
    constexpr std::uint32_t kQueryId = 0x7FFF0001;
    // A row of a condition takes some 60 bytes: about 65 fit a page. Before the conditions the
    // query's start, its column a.Id and its two tables; after them its end.
    const std::uint64_t conditions = std::max<std::uint64_t>(1, pages * 65);
    const std::uint64_t rows = conditions + 5;
    const std::uint32_t queries = writeTable(
        file, maps,
        {longColumn("ObjectId"), longColumn("Attribute"), textColumn("Name1"), textColumn("Name2"),
         textColumn("Expression"), longColumn("Flag"), {"Order", jet4::kBinary, jet4::kVariableColumn, 0, 255}},
        rows, [&](std::uint64_t i, std::vector<Value>& row) {
            row[6].null = true; // the rows' own order
            row[0].integer = kQueryId;
            row[2].text.clear();
            row[3].text.clear();
            row[4].text.clear();
            row[5].integer = 0;
            if (i == 0) {
                row[1].integer = 0;
            } else if (i == 1) {
                row[1].integer = 6;
                row[4].text = u"a.Id";
            } else if (i == 2 || i == 3) {
                row[1].integer = 5;
                row[2].text = i == 2 ? u"a" : u"b";
            } else if (i + 1 < rows) {
                row[1].integer = 7;
                row[2].text = u"a";
                row[3].text = u"b";
                row[4].text = u"a.Id = b.Id";
                row[5].integer = 1; // inner
            } else {
                row[1].integer = 255;
            }
        });
    writeCatalog(file, maps, {{"a", data, 0}, {"b", data, 0}, {"MSysQueries", queries, kSystemTable}}, {}, kCreated,
                 {tinyCatalogRow(kQueryId, "joined", 5)});
    maps.finish();
    writeGlobalMap(file);
    writeHeader(file, kCreated);
    file.commit();
}

// Jet 3 pages, 2 KB each, written straight into the file's bytes: the generator writes Jet 4.
constexpr std::size_t kJet3PageSize = 2048;

// A Jet 3 column descriptor: type, number, index among the variable columns, whether fixed,
// offset in the fixed area, length.
struct Jet3Column {
    std::string name;
    std::uint8_t type;
    std::uint16_t number;
    std::uint16_t varIndex;
    bool fixed;
    std::uint16_t fixedOffset;
    std::uint16_t length;
};

// A single-page Jet 3 table definition of `columns`, without indexes, whose owned pages are in
// the usage map row at `ownedMap` (a row pointer).
void writeJet3Definition(std::uint8_t* page, const std::vector<Jet3Column>& columns, std::uint32_t ownedMap)
{
    page[0] = jet4::kDefinitionPage;
    page[1] = 0x01;
    page[2] = 'V';
    page[3] = 'C';
    page[0x14] = 'N';
    const auto count = static_cast<std::uint16_t>(columns.size());
    put16(&page[0x15], count);
    put16(&page[0x17], static_cast<std::uint16_t>(std::count_if(columns.begin(), columns.end(),
                                                                [](const Jet3Column& c) { return !c.fixed; })));
    put16(&page[0x19], count);
    put32(&page[0x23], ownedMap);
    put32(&page[0x27], ownedMap);
    std::size_t at = 0x2B;
    for (const Jet3Column& c : columns) {
        std::uint8_t* d = &page[at];
        d[0] = c.type;
        put16(&d[1], c.number);
        put16(&d[3], c.varIndex);
        put16(&d[9], 0x0409);
        put16(&d[11], 1252);
        d[13] = c.fixed ? 0x13 : 0x12;
        put16(&d[14], c.fixedOffset);
        put16(&d[16], c.length);
        at += 18;
    }
    for (const Jet3Column& c : columns) {
        page[at++] = static_cast<std::uint8_t>(c.name.size());
        std::copy(c.name.begin(), c.name.end(), &page[at]);
        at += c.name.size();
    }
    put16(&page[at], 0xFFFF);
    put32(&page[0x08], static_cast<std::uint32_t>(at + 2));
}

// A Jet 3 data page of `owner` holding `rows`, packed from the page's end down.
void writeJet3DataPage(std::uint8_t* page, std::uint32_t owner, const std::vector<std::vector<std::uint8_t>>& rows)
{
    page[0] = 0x01;
    page[1] = 0x01;
    put32(&page[4], owner);
    put16(&page[8], static_cast<std::uint16_t>(rows.size()));
    std::size_t end = kJet3PageSize;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        end -= rows[i].size();
        std::copy(rows[i].begin(), rows[i].end(), &page[end]);
        put16(&page[0x0A + 2 * i], static_cast<std::uint16_t>(end));
    }
    put16(&page[2], static_cast<std::uint16_t>(end - (0x0A + 2 * rows.size())));
}

// An inline usage map naming pages `first` to `last` - 1.
std::vector<std::uint8_t> jet3Map(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint8_t> map{0x00};
    append32(map, 0);
    map.resize(5 + (last + 7) / 8, 0);
    for (std::uint32_t p = first; p < last; ++p)
        map[5 + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
    return map;
}

// Page 0 a Jet 3 header without password, code page 1252; page 1 the definition of table
// "data" (Id), whose one record is on page 4; page 2 the catalog's definition, whose Type and Id
// are the same four bytes; page 3 the two tables' usage maps; the catalog's rows on the rest.
void writeJet3Tiny(std::uint64_t pages, const std::filesystem::path& path)
{
    if (pages < 32 || pages > 0xFFFFFF)
        throw std::invalid_argument("a Jet 3 crafted file takes 64 KB to 32 GB");
    const auto count = static_cast<std::uint32_t>(pages);
    std::vector<std::uint8_t> file(pages * kJet3PageSize, 0);
    const auto page = [&](std::uint32_t n) { return &file[n * kJet3PageSize]; };

    std::uint8_t* header = page(0);
    header[1] = 0x01;
    std::memcpy(&header[4], "Standard Jet DB", 16);
    header[0x14] = 0x00;
    put16(&header[0x3A], 0x0409);
    put16(&header[0x3C], 1252);
    const auto mask = headerKeystream();
    for (std::size_t i = 0; i < 126; ++i)
        header[0x18 + i] ^= mask[i];

    writeJet3Definition(page(1), {{"Id", jet4::kLong, 0, 0, true, 0, 4}}, 3u << 8 | 1);
    // Type and Id are read from the same bytes: 01 00 00 00 is Type 1 and Id 1.
    writeJet3Definition(page(2),
                        {{"Type", jet4::kInteger, 0, 0, true, 0, 2},
                         {"Id", jet4::kLong, 1, 0, true, 0, 4},
                         {"Flags", jet4::kLong, 2, 0, true, 4, 4},
                         {"Name", jet4::kText, 3, 0, false, 0, 255}},
                        3u << 8 | 0);
    writeJet3DataPage(page(3), 0, {jet3Map(5, count), jet3Map(4, 5)});
    writeJet3DataPage(page(4), 1, {{0x01, 0x01, 0x00, 0x00, 0x00, 0x01}});
    // A row: the column count 2, the four bytes, the null mask (Type and Id present).
    const std::vector<std::uint8_t> row{0x02, 0x01, 0x00, 0x00, 0x00, 0x03};
    // With its slot a row takes 8 bytes: 254 fit after the page's 10-byte head.
    const std::vector<std::vector<std::uint8_t>> rows((kJet3PageSize - 0x0A) / (row.size() + 2), row);
    for (std::uint32_t p = 5; p < count; ++p)
        writeJet3DataPage(page(p), 2, rows);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

void writeSparse(std::uint64_t pages, const std::filesystem::path& path)
{
    if (pages > jet4::kMaxPages)
        throw std::invalid_argument("a sparse crafted file takes at most 64 GB");
    {
        PageWriter file(path);
        file.allocate(3);
        DataPageWriter maps(file, 0);
        std::vector<ColumnLayout> columns{longColumn("Id")};
        placeColumns(columns);
        const std::uint32_t definition = file.allocate(definitionPageCount(columns));
        DataPageWriter rows(file, definition);
        RowWriter writer(columns);
        std::vector<LongValueWriter> none;
        std::vector<Value> values(1);
        values[0].null = false;
        values[0].integer = 1;
        rows.add(writer.encode(values, none));
        rows.finish();
        TableDefinition table;
        table.columns = columns;
        table.rowCount = 1;
        table.ownedMap = maps.add(everyPageMap(file, pages));
        table.freeMap = maps.add(usageMapRow(PageSet(), file));
        const std::vector<std::uint8_t> bytes = definitionPages(table, definition);
        file.write(definition, bytes.data());
        finish(file, maps, {{"sparse", definition, 0}});
    }
    std::filesystem::resize_file(path, pages * jet4::kPageSize);
}

} // namespace

Kind kindNamed(const std::string& name)
{
    if (name == "names")
        return Kind::Names;
    if (name == "definitions")
        return Kind::BrokenDefinitions;
    if (name == "memo")
        return Kind::SharedMemo;
    if (name == "calculated")
        return Kind::Calculated;
    if (name == "tiny")
        return Kind::Tiny;
    if (name == "sparse")
        return Kind::Sparse;
    if (name == "complex")
        return Kind::Complex;
    if (name == "shared-complex")
        return Kind::SharedComplex;
    if (name == "short-memo")
        return Kind::SharedShortMemo;
    if (name == "jet3-tiny")
        return Kind::Jet3Tiny;
    if (name == "alike")
        return Kind::Alike;
    if (name == "relations")
        return Kind::Relations;
    if (name == "join")
        return Kind::JoinConditions;
    throw std::invalid_argument("unknown kind of crafted file: " + name);
}

void writeCrafted(Kind kind, std::uint64_t bytes, const std::filesystem::path& file)
{
    const std::uint64_t pages = pagesFor(bytes);
    switch (kind) {
    case Kind::Names:
        return writeNames(pages, file, "data", [](std::uint64_t i) { return "t" + std::to_string(i); });
    case Kind::Alike:
        return writeNames(pages, file, "T", [](std::uint64_t i) { return std::string(i % 2 ? "t" : "T"); });
    case Kind::BrokenDefinitions:
        return writeBrokenDefinitions(pages, file);
    case Kind::SharedMemo:
        return writeSharedMemo(pages, file, static_cast<std::size_t>(pages * jet4::kPageSize / 2), u'm');
    case Kind::Calculated:
        return writeCalculated(pages, file);
    case Kind::Tiny:
        return writeTiny(pages, file);
    case Kind::Sparse:
        return writeSparse(pages, file);
    case Kind::Complex:
        return writeComplex(pages, file, false);
    case Kind::SharedComplex:
        return writeComplex(pages, file, true);
    case Kind::SharedShortMemo:
        return writeSharedMemo(pages, file, 64, u'\u4E2D');
    case Kind::Jet3Tiny:
        return writeJet3Tiny(bytes / kJet3PageSize, file);
    case Kind::Relations:
        return writeRelations(pages, file);
    case Kind::JoinConditions:
        return writeJoinConditions(pages, file);
    }
}

void writeCaseTwins(const std::filesystem::path& path, const std::string& second)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    const std::uint32_t lower = writeIdTable(file, maps, 1, 2);
    const std::uint32_t upper = writeIdTable(file, maps, 101, 5);
    finish(file, maps, {{"data", lower, 0}, {second, upper, 0}});
}

} // namespace kova::crafted
