#pragma once
// The text form of a database description that kova-gen reads: one table per line.
//
//   # a comment; blank lines are ignored too
//   table "Customer Orders" rows=1000 seed=7 nulls=0.1 deleted=0.05 flags=0 memo=5000 columns=Id:long,Name:text(40),Paid:yesno
//
// After the quoted table name come settings in any order, each optional (defaults: rows=0
// seed=1 nulls=0 deleted=0 flags=0 memo=0), and last `columns=`, which takes the rest of the
// line: NAME:KIND pairs separated by commas. A column name may hold blanks but no comma or
// colon. Kinds: yesno byte integer long currency single double datetime text text(N) memo ole
// guid (text alone is text(50)). flags takes decimal or 0x hex (0x80000000 system, 0x8 hidden).
//
// A link line makes a table linked to a table of another file (any text in the quotes but `"`):
//
//   link "Orders" database="C:\data\shop.mdb" table="Customer Orders"

#include "generator.h"

#include <istream>

namespace kova::generator {

// Raises std::runtime_error naming the line and what is wrong with it.
DatabaseDescription readDescription(std::istream& in);

} // namespace kova::generator
