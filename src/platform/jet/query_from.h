#pragma once
// The FROM list of a saved query: its tables in their order, those that joins bring together
// standing as one item at the place of the first of them, nested as the joins nest. A join's
// rows name its two tables by alias or name, without regard to case; rows joining tables already
// joined add their conditions to that join.

#include "platform/jet/saved_queries.h"

#include <span>
#include <string>

namespace kova::jet {

// Appends the list for the table rows (attribute 5) and join rows (attribute 7), in their order.
// Raises Damaged for a join of an unknown kind, one that names a table the query does not list,
// joins a table with itself, or adds a condition of another kind to a join. Each row's texts are
// copied once, however deep the joins nest.
void appendFromList(std::string& out, std::span<const QueryRow* const> tables, std::span<const QueryRow* const> joins);

} // namespace kova::jet
