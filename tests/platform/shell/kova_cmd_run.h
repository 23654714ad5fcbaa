#pragma once
// The real kova-cmd executable run on a scratch drive, and the search batch as the program writes it.

#include "support/scratch_drive.h"

#include <string>
#include <vector>

namespace kova::test {

struct Result {
    int status = -1; // the exit status; 127 when kova-cmd could not be started
    std::string out;
    std::string err;
};

// Runs kova-cmd with `arguments`, in the empty folder work()/cwd, with standard output and error
// caught in files of work(); as user nobody when `asNobody`. An alarm ends a kova-cmd that still
// runs after a minute (the alarm outlives execv), so a kova-cmd that hangs fails its test instead
// of hanging the suite.
Result runKovaCmd(const ScratchDrive& drive, const std::vector<std::string>& arguments, bool asNobody = false);

// "C:\KOVA_DIR.BAT" with the five lines the program writes around the pattern box text.
void writeSearchBatch(const ScratchDrive& drive, const std::string& pattern);

} // namespace kova::test
