#include "platform/shell/wildcard.h"

#include <gtest/gtest.h>

#include <string>

using kova::shell::Wildcard;

namespace {

struct Case {
    std::string pattern;
    std::string name;
    bool matches;
};

TEST(Wildcard, MatchesNamesCaseInsensitivelyByCharacter)
{
    const std::string longName(3000, 'a');
    const Case cases[] = {
        {"*.mdb", "Current.mdb", true},
        {"*.mdb", "CURRENT.MDB", true},
        {"*.MDB", "old.Mdb", true},
        {"*.mdb", ".mdb", true},
        {"*.mdb", "report.mdb.txt", false},
        {"*.mdb", "report.mdbx", false},
        {"*.mdb", "mdb", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"?.mdb", "a.mdb", true},
        {"?.mdb", "ab.mdb", false},
        {"?.mdb", ".mdb", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
        {"*ab*ab", "xabab", true},      // the first star must give back what it took
        {"*a*a*a*a*a*b", longName, false}, // many stars over a long name: no blow-up
        {"**?", "a", true},
        {"Arch* 2019.mdb", "archiv 2019.MDB", true},
        {"ärger*.mdb", "ÄRGER über Öl.MDB", true}, // non-ASCII letters fold too
        {"?rger.mdb", "Ärger.mdb", true},          // `?` takes one character, not one byte
        {"??rger.mdb", "Ärger.mdb", false},
        {"*.mdb", "\xFF\xFE.mdb", true},           // bytes that are not UTF-8 stand for themselves
        {"\xFF*", "\xFF.mdb", true},
        {"\xFF*", "\xFE.mdb", false},
        {"?.mdb", "\xC3.mdb", true},               // a cut sequence is one character
        {"%PATH%*", "%path%.mdb", true},           // no variables: `%` is a character
        {"*.mdb & touch X", "a.mdb & touch x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wildcard(c.pattern).matches(c.name), c.matches) << '"' << c.pattern << "\" on \"" << c.name << '"';
}

} // namespace
