#pragma once
// The temporary files that the program is writing, removed when a signal ends it.
//
// A file being written under a temporary name (atomic_file.h) would be left behind by a signal
// whose default action ends the program: SIGHUP (the terminal closed), SIGINT, SIGQUIT, SIGTERM,
// SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM and SIGXFSZ. The first file registered installs a handler
// for each of them that removes every registered file and raises the signal again with its
// default action, so the program still ends as the signal says (its exit status shows it). A
// signal that the program ignores or handles itself when the first file is registered is left
// as it is.
//
// SIGXFSZ that the kernel sends to the program itself when a write passes the limit on file
// size (RLIMIT_FSIZE) does not end it: the write then fails with EFBIG, which the writer reports
// like any other error, with its reason, and its file is removed on the way.

#include <string_view>

namespace kova::files {

// At most this many files are registered at once.
inline constexpr int kMaxTemporaryFiles = 16;

// Registers the file `name` in the open folder `folder`; returns a slot number for
// forgetTemporaryFile, or -1 when all slots are taken or the name is too long. `folder` must
// stay open until the file is forgotten.
int registerTemporaryFile(int folder, std::string_view name);

// The file in `slot` is no longer removed on a signal (it was renamed or removed).
void forgetTemporaryFile(int slot);

} // namespace kova::files
