#pragma once
// The demo database for a first run: customers, products and their orders, with friendly
// values and one table name holding a blank.

#include "generator.h"

namespace kova::generator {

DatabaseDescription demoDatabase();

} // namespace kova::generator
