// kova-craft KIND BYTES FILE: writes a crafted database (crafted_files.h) of about BYTES bytes.
// KIND is one of the kinds of crafted_files.h by its name (kindNamed).

#include "crafted_files.h"

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: kova-craft names|definitions|memo|calculated|tiny|sparse|complex|shared-complex|short-memo|jet3-tiny|alike|relations|join BYTES FILE\n";
        return 2;
    }
    try {
        kova::crafted::writeCrafted(kova::crafted::kindNamed(argv[1]), std::stoull(argv[2]), argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "kova-craft: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
