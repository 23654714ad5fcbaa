/*
 * Turns a header's version byte into a Version, and a Version into its layout table and display
 * name.
 */
#include "platform/jet/format.h"

namespace kova::jet {

const Format& formatOf(Version version)
{
    // Jet 4 and the ACE versions share one table; both tables are constants, so the returned
    // reference stays valid.
    return version == Version::Jet3 ? kJet3Format : kJet4Format;
}

bool versionFromByte(std::uint8_t byte, Version& version)
{
    switch (byte) {
    case 0: version = Version::Jet3; return true;
    case 1: version = Version::Jet4; return true;
    case 2: version = Version::Ace12; return true;
    case 3: version = Version::Ace14; return true;
    case 4: version = Version::Ace15; return true;
    case 5: version = Version::Ace16; return true;
    case 6: version = Version::Ace17; return true;
    // Here version is left unwritten, so a caller may read it only after true.
    default: return false;
    }
}

const char* versionName(Version version)
{
    switch (version) {
    case Version::Jet3: return "Jet 3";
    case Version::Jet4: return "Jet 4";
    case Version::Ace12: return "ACE 12";
    case Version::Ace14: return "ACE 14";
    case Version::Ace15: return "ACE 15";
    case Version::Ace16: return "ACE 16";
    case Version::Ace17: return "ACE 17";
    }
    return "unknown";
}

} // namespace kova::jet
