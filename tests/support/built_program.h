#pragma once
// The programs of this build that the tests run (kova-list, kova-export ...). Every executable of
// a build goes into the build's bin folder, test programs included, so a test finds them beside
// itself at run time. No build folder is compiled into a test: its objects are the same in every
// build, and the build without the windows gets the normal build's objects from the compiler cache.

namespace kova::test {

// The path of the program `name` in the folder of the running test program (/proc/self/exe).
// The text lasts as long as the test program; the first call for a name allocates, so a child
// process that has only just forked is given the path by its parent.
const char* builtProgram(const char* name);

} // namespace kova::test
