#pragma once
// The real kova-export (or kova-list) run in a child process with its standard streams in a
// scratch folder, under the limits a test sets; and the generated files the tests export.

#include "support/built_program.h"
#include "support/scratch.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace kova::exporting::test {

// The signals whose default action ends a program, which an export must never outlive with its
// temporary file still there.
inline constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ};

struct Command {
    std::vector<std::string> arguments{};
    std::string input{};      // standard input
    std::string inputFile{};  // standard input from this file instead (/dev/zero)
    std::string outputFile{}; // standard output into this file instead (/dev/full)
    rlim_t fileSize = 0;      // RLIMIT_FSIZE when not 0
    bool boundedCost = false; // RLIMIT_AS and RLIMIT_CPU, so that a regression fails instead of hanging
    const char* program = kova::test::builtProgram("kova-export");
};

struct Outcome {
    int status = 0; // as waitpid gives it
    std::string out;
    std::string err;
};

// Starts the program of `run` with its standard streams in `io`; the signals that end a program
// have their default action in it, whatever the test runner set.
pid_t start(const Command& run, const kova::test::ScratchFolder& io);
Outcome finish(pid_t pid, const kova::test::ScratchFolder& io);
Outcome run(const Command& command);
int exitCode(const Outcome& outcome);

struct TerminalRun {
    int exitCode = -1;
    std::string err; // everything written on the terminal: standard error, and standard output when it went there too
};

// `program` with standard error on the far end of a pseudo-terminal that passes bytes through as
// they are (no line-break translation), read until the program ends. The program writes its records
// into a file in `target`, or with no `target` onto the terminal too (else standard output is
// /dev/null). Once it works, that is once its temporary file in `target` holds its first bytes, or
// once its first records reach the terminal, it is held (SIGSTOP) for a while, so that the run
// lasts over the second after which a line of progress shows, however fast the build and the
// machine and however slow the program's start.
TerminalRun onTerminal(const char* program, const std::vector<std::string>& arguments,
                       const kova::test::ScratchFolder* target);

// Standard error without the lines of progress: each written as "\r", its text, and an erase to
// the end of the line, and erased the same way with no text.
std::string withoutProgress(const std::string& err);

// A table whose export takes a good while (about a second), so that a signal finds it writing.
const std::filesystem::path& bigDatabase();
const std::filesystem::path& smallDatabase();

// A temporary file of an export in `folder`; one that holds some bytes already.
bool holdsTemporaryFile(const kova::test::ScratchFolder& folder);
bool writesTemporaryFile(const kova::test::ScratchFolder& folder);
// Waits, at most a minute, until the program `pid` writes its temporary file in `folder`; true
// when it ended before that (and was reaped), so that a signal for it would come too late.
bool endsBeforeWriting(pid_t pid, const kova::test::ScratchFolder& folder);

} // namespace kova::exporting::test
