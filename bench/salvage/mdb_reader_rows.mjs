// The rows of one table as the npm package mdb-reader reads them, for the salvage benchmark.
//
//   MDB_READER_HOME=DIR node mdb_reader_rows.mjs FILE TABLE
//
// DIR is the npm prefix that mdb-reader was installed into (bench/salvage/run installs it into
// bench/cache/mdb-reader). Writes each row of TABLE on a line of its own, as a JSON array of its
// values in column order, so that a damaged copy's rows can be matched line by line against the
// sound file's. Binary values are written as hex, dates as ISO strings, 64-bit integers as
// decimal text, so that a line depends on the values alone. Exits 0 when the table was read,
// 1 on any error the reader raises (the message on stderr), 2 on wrong usage.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [file, table] = process.argv.slice(2);
const home = process.env.MDB_READER_HOME;
if (!file || !table || !home) {
  process.stderr.write("usage: MDB_READER_HOME=DIR node mdb_reader_rows.mjs FILE TABLE\n");
  process.exit(2);
}

// A value as plain JSON data: what JSON.stringify would otherwise write in its own way (Buffers
// as objects of bytes, invalid dates as null) or refuse (bigint) is turned into text first.
function plain(value) {
  if (Buffer.isBuffer(value))
    return value.toString("hex");
  if (value instanceof Date)
    return Number.isNaN(value.getTime()) ? `invalid date ${value.getTime()}` : value.toISOString();
  if (typeof value === "bigint")
    return value.toString();
  if (typeof value === "number" && !Number.isFinite(value))
    return String(value);
  if (Array.isArray(value))
    return value.map(plain);
  if (value !== null && typeof value === "object")
    return Object.fromEntries(Object.keys(value).sort().map((key) => [key, plain(value[key])]));
  return value;
}

try {
  const entry = createRequire(join(home, "package.json")).resolve("mdb-reader");
  const { default: MDBReader } = await import(pathToFileURL(entry).href);
  const reader = new MDBReader(readFileSync(file));
  const data = reader.getTable(table);
  const columns = data.getColumnNames();
  const lines = [];
  for (const row of data.getData())
    lines.push(JSON.stringify(columns.map((column) => plain(row[column]))));
  if (lines.length > 0)
    process.stdout.write(lines.join("\n") + "\n");
} catch (error) {
  process.stderr.write(`mdb_reader_rows: ${error?.message ?? error}\n`);
  process.exitCode = 1;
}
