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

} // namespace kova::jet
