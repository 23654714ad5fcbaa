/*
 * Describes three small related tables as data; no row is generated here. Short helpers build the
 * columns that need a counter, a range or a list of choices, and each table function combines them
 * with a row count and a seed. The orders refer to customers and products through ranges that end
 * at those tables' row counts.
 */
#include "demo_database.h"

namespace kova::generator {
namespace {

// Days since 1899-12-30.
constexpr double k2015 = 42005;      // 2015-01-01
// 42005 plus nine years with two leap days: 9 * 365 + 2 = 3287.
constexpr double k2024 = 45292;      // 2024-01-01
// 2024 is a leap year, so its last day is 365 days after its first.
constexpr double k2024End = 45657;   // 2024-12-31

// A Long column marked as a counter, used for the key of each table.
ColumnDescription counter(const char* name)
{
    ColumnDescription column{name, ColumnKind::Long};
    column.counter = true;
    return column;
}

// The bounds are doubles for every kind: dates are given as day numbers, amounts as plain
// decimals.
ColumnDescription ranged(const char* name, ColumnKind kind, double low, double high)
{
    ColumnDescription column{name, kind};
    column.range = {low, high};
    return column;
}

// `length` is in characters and should cover the longest choice. A Memo has no such limit, so
// Notes passes 0.
ColumnDescription chosen(const char* name, ColumnKind kind, int length, std::vector<std::string> choices)
{
    ColumnDescription column{name, kind, length};
    column.choices = std::move(choices);
    return column;
}

// Used both as row counts and as the upper bounds of the ids in orders(). Changing a number here
// keeps the two in step.
constexpr int kCustomers = 40;
constexpr int kProducts = 25;

// There are 15 company names for 40 rows, so a company name can't serve as a key; CustomerID does
// that.
TableDescription customers()
{
    TableDescription table{"Customers"};
    table.rows = kCustomers;
    table.seed = 11;
    table.columns = {
        counter("CustomerID"),
        chosen("Company", ColumnKind::Text, 40,
               {"Blue Harbor Traders", "Nordlicht GmbH", "Café Lumière", "Sunrise Bakery", "Maple and Oak Furniture",
                "Östergård Foods", "Pacific Outfitters", "Río Verde Imports", "Golden Gate Books", "Alpine Sports",
                "Kowalski i Synowie", "Green Valley Farm", "Harborview Marine", "Müller Elektro", "Tanaka Trading"}),
        chosen("Contact", ColumnKind::Text, 40,
               {"Anna Schmidt", "José García", "Émilie Dubois", "Lars Øvergaard", "Mei Chen", "Tom Baker", "Sofia Rossi",
                "Jan Nowak", "Olivia Brown", "Ahmed Hassan", "Ingrid Larsen", "Paolo Conti"}),
        chosen("City", ColumnKind::Text, 30,
               {"Berlin", "Zürich", "Lyon", "Oslo", "Kraków", "Seattle", "São Paulo", "Madrid", "Göteborg", "Toronto"}),
        ranged("CustomerSince", ColumnKind::DateTime, k2015, k2024End),
        {"Active", ColumnKind::YesNo},
    };
    return table;
}

// The price range uses fractions while the stock range has whole bounds, in line with their
// Currency and Integer kinds.
TableDescription products()
{
    TableDescription table{"Products"};
    table.rows = kProducts;
    table.seed = 23;
    table.columns = {
        counter("ProductID"),
        chosen("ProductName", ColumnKind::Text, 40,
               {"Espresso Beans 1 kg", "Green Tea (100 bags)", "Dark Chocolate 70%", "Olive Oil Extra Virgin",
                "Maple Syrup", "Basmati Rice 5 kg", "Sparkling Water", "Crème Fraîche", "Smoked Salmon",
                "Parmesan Wedge", "Wildflower Honey", "Sourdough Bread", "Almond Butter", "Earl Grey Tea", "Oat Cookies"}),
        chosen("Category", ColumnKind::Text, 20,
               {"Beverages", "Confections", "Dairy", "Grains", "Seafood", "Condiments", "Bakery"}),
        ranged("UnitPrice", ColumnKind::Currency, 1.5, 89.9),
        ranged("UnitsInStock", ColumnKind::Integer, 0, 500),
        {"Discontinued", ColumnKind::YesNo},
    };
    return table;
}

// The id ranges start at 1 and so presume counters that do the same. Amount has a range of its own
// and is not computed from Quantity and UnitPrice. Order dates stay within 2024, whereas
// CustomerSince may fall on any day up to the end of that year, so an order can be older than its
// customer's entry.
TableDescription orders()
{
    TableDescription table{"Customer Orders"};
    table.rows = 200;
    table.seed = 37;
    table.columns = {
        counter("OrderID"),
        ranged("CustomerID", ColumnKind::Long, 1, kCustomers),
        ranged("ProductID", ColumnKind::Long, 1, kProducts),
        ranged("Quantity", ColumnKind::Integer, 1, 24),
        ranged("OrderDate", ColumnKind::DateTime, k2024, k2024End),
        ranged("Amount", ColumnKind::Currency, 5, 950),
        {"Shipped", ColumnKind::YesNo},
        chosen("Notes", ColumnKind::Memo, 0,
               {"Leave at the back door.", "Gift wrap, please.", "Call before delivery.",
                "Fragile: handle with care.", "Invoice by post.", "Deliver between 9:00 and 12:00."}),
    };
    return table;
}

} // namespace

DatabaseDescription demoDatabase()
{
    // The inner braces are the list of tables, in the order in which writeDatabase() writes them.
    // The links are left empty.
    return {{customers(), products(), orders()}};
}

} // namespace kova::generator
