#pragma once
// What each fuzz target does with one input: it reads the bytes the way the program reads that
// kind of file. The same functions replay the kept inputs in the normal test suite
// (tests/platform/jet/fuzz_regressions_test.cpp), so a finding stays fixed in every build.
//
// Errors that the program expects from a bad file (an engine or data access error) end the read
// quietly; anything else escapes and is a finding, as is every sanitizer report.

#include <cstdint>
#include <span>

namespace kova::fuzz {

// A database file: every table definition, every record of every table and every value with its
// value text, through the data access objects as the table lister and the record viewer use them.
void readDatabase(std::span<const std::uint8_t> input);

// The directory listing that the search batch writes, read into found paths in a UTF-8 locale.
void readListing(std::span<const std::uint8_t> input);

// The usage counter record: the first byte picks the locale's character set (bit 0: UTF-8, else
// ASCII), the next 202 bytes are the record, zero bytes added when the input is shorter.
void readCounter(std::span<const std::uint8_t> input);

// One line of a batch file, as kova-cmd takes it apart, with a DIR line's arguments.
void readBatchLine(std::span<const std::uint8_t> input);

// The encryption header of an encrypted ACE file and the password check: byte 0 picks the
// password (bit 0: "password", else none), the rest is the header's EncryptionInfo.
void readProtection(std::span<const std::uint8_t> input);

} // namespace kova::fuzz
