// The table design dialog on the offscreen platform, on designs built by hand: the texts of its
// three lists, the Access names of the field types, errors shown in place of the parts they
// concern, names from the file kept as plain text, and the dialog by keyboard (focus in the field
// list, Tab from list to list, Esc and Close).

#include "app/field_type_name.h"
#include "app/table_design_dialog.h"
#include "platform/dao/field_type.h"
#include "support/recorders.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace kova::app {
namespace {

using dao::AutoNumber;

// Sets only the name, type and size and leaves every other member at its default, so a test states
// just the members it is about. A size of 0 stands for a field without one: Site and the note
// field are built that way, and their Size cells are expected to be empty.
dao::FieldDesign field(std::string name, int type, int size = 0)
{
    dao::FieldDesign f;
    f.name = std::move(name);
    f.type = type;
    f.size = size;
    return f;
}

// The texts of every row of `list`, cells separated by " | ".
QStringList rows(const QTreeWidget* list)
{
    QStringList texts;
    // Only top-level items are read. An empty cell still adds its separator, so a row without
    // default value and description ends in " |  | ", and the expected strings must keep those
    // trailing spaces.
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->topLevelItem(row)->text(column);
        texts << cells.join(QStringLiteral(" | "));
    }
    return texts;
}

QStringList headers(const QTreeWidget* list)
{
    QStringList texts;
    for (int column = 0; column < list->columnCount(); ++column)
        texts << list->headerItem()->text(column);
    return texts;
}

// Orders with a field and an index of every kind that the dialog words differently.
dao::TableDesign ordersDesign()
{
    dao::TableDesign design;
    dao::FieldDesign id = field("OrderID", dao::kLong, 4);
    // This must win over the plain type: the Type cell reads "AutoNumber", not "Long Integer".
    id.autoNumber = AutoNumber::Increment;
    id.required = true;
    dao::FieldDesign customer = field("Customer", dao::kText, 50);
    customer.required = true;
    // The lower-case "defaultvalue" checks that properties are found without regard to case. The
    // quotes belong to the stored value and must reach the cell unchanged. Format has no column in
    // the dialog, so it must leave no trace in the row.
    customer.properties = {{"Description", std::string("Who ordered")}, {"defaultvalue", std::string("\"<none>\"")},
                           {"Format", std::string("@")}};
    // The stored size of 17 must not appear: for a decimal the Size cell is made from precision
    // and scale, here "Precision 18, Scale 4".
    dao::FieldDesign amount = field("Amount", dao::kDecimal, 17);
    amount.precision = 18;
    amount.scale = 4;
    // A number instead of a string, and zero at that: the cell must show "0", so a value of zero
    // must not be treated like a missing property.
    amount.properties = {{"DefaultValue", std::int32_t{0}}};
    dao::FieldDesign site = field("Site", dao::kMemo);
    site.hyperlink = true;
    dao::FieldDesign total = field("Total", dao::kDouble, 8);
    // A non-empty expression is what makes the field a calculated one. Its result type goes into
    // the parentheses, giving "Calculated (Double)".
    total.expression = "[Amount]*2";
    total.resultType = dao::kDouble;
    dao::FieldDesign marked = field("<b>Note</b> & more", dao::kMemo);
    marked.properties = {{"Description", std::string("<i>not</i> &amp; markup")}};
    design.fields = {id, customer, amount, site, total, marked};

    // The first three flags feed the Primary key, Unique and Ignore nulls columns. The fourth, set
    // only on this index, has no column and so shows nowhere in the expected rows.
    dao::IndexDesign primary{"PrimaryKey", true, true, false, true, {{"OrderID", false}}, std::nullopt};
    dao::IndexDesign byDate{"ByCustomerAmount", false, false, true, false, {{"Customer", false}, {"Amount", true}}, std::nullopt};
    // Only the table and the index name of the reference are worded in the last column, as
    // "Customers, index PrimaryKey". An index without a reference leaves that cell empty.
    dao::IndexDesign foreign{"CustomersOrders", false, false, false, false, {{"Customer", false}},
                             dao::IndexReference{"Customers", "PrimaryKey", true, true, false, false}};
    design.indexes = {primary, byDate, foreign};
    return design;
}

// Four relationships as seen from Orders: on the related side, on the primary side, on neither
// side, and on both. The five flags after the columns are, in order, enforced, cascading updates,
// cascading deletes, set null and one-to-one, as the expected rows of the first test show.
dao::Relations relations()
{
    dao::Relation customers{"CustomersOrders", "Customers", {"Name"}, "Orders", {"Customer"}, true, true, true, false,
                            false, dao::JoinKind::Inner, 0x1100, false, {}};
    // The table is spelled "orders" here, so the row appears only if names are compared without
    // regard to case, and it must keep this spelling. Two column pairs check that each side lists
    // its columns in order, joined by commas.
    dao::Relation lines{"OrdersLines", "orders", {"OrderID", "Customer"}, "Lines", {"Order", "Who"}, false, false,
                        false, false, true, dao::JoinKind::LeftOuter, 0x1000003, false, {}};
    // Orders is on neither side, so this one must be left out of the list although it shares the
    // table Lines with the relationship before it.
    dao::Relation elsewhere{"ProductsLines", "Products", {"ID"}, "Lines", {"Product"}, true, false, false, true,
                            false, dao::JoinKind::RightOuter, 0, false, {}};
    dao::Relation self{"Reorders", "Orders", {"OrderID"}, "Orders", {"Previous"}, true, false, false, true, false,
                       dao::JoinKind::RightOuter, 0, false, {}};
    // The second member is the error text. Empty means that the relationships were read, so the
    // list is shown and not the error.
    return {{customers, lines, elsewhere, self}, ""};
}

// The dialog is filled by its constructor and never shown here, so the lists are compared straight
// after construction. Each list is compared as a whole, which also catches an extra, missing or
// reordered row.
TEST(TableDesignDialog, ListsFieldsIndexesAndTheTablesRelationshipsInExactWords)
{
    const TableDesignDialog dialog("Orders", ordersDesign(), relations());
    EXPECT_EQ(dialog.windowTitle(), "Table design: Orders");
    EXPECT_FALSE(dialog.isModal());

    EXPECT_EQ(headers(dialog.fields),
              (QStringList{"Name", "Type", "Size", "Required", "Default value", "Description"}));
    EXPECT_EQ(rows(dialog.fields), (QStringList{
                                       "OrderID | AutoNumber | 4 | Yes |  | ",
                                       "Customer | Short Text | 50 | Yes | \"<none>\" | Who ordered",
                                       "Amount | Decimal | Precision 18, Scale 4 | No | 0 | ",
                                       "Site | Hyperlink |  | No |  | ",
                                       "Total | Calculated (Double) | 8 | No |  | ",
                                       "<b>Note</b> & more | Long Text |  | No |  | <i>not</i> &amp; markup",
                                   }));

    EXPECT_EQ(headers(dialog.indexes),
              (QStringList{"Name", "Primary key", "Unique", "Ignore nulls", "Columns", "References"}));
    EXPECT_EQ(rows(dialog.indexes), (QStringList{
                                        "PrimaryKey | Yes | Yes | No | OrderID | ",
                                        "ByCustomerAmount | No | No | Yes | Customer, Amount (descending) | ",
                                        "CustomersOrders | No | No | No | Customer | Customers, index PrimaryKey",
                                    }));

    // The relationships in which Orders is either side (names without regard to case), in the
    // order given; a relationship of the table with itself once.
    EXPECT_EQ(headers(dialog.relationships), (QStringList{"Name", "Primary table", "Related table", "Kind", "Enforced",
                                                          "Cascades", "Join"}));
    EXPECT_EQ(rows(dialog.relationships),
              (QStringList{
                  "CustomersOrders | Customers (Name) | Orders (Customer) | One-to-many | Yes | Updates, Deletes | Inner",
                  "OrdersLines | orders (OrderID, Customer) | Lines (Order, Who) | One-to-one | No |  | Left outer",
                  "Reorders | Orders (OrderID) | Orders (Previous) | One-to-many | Yes | Set Null | Right outer",
              }));

    // The test asks isHidden, not isVisible: in a dialog that was never shown, isVisible is false
    // for every child, while isHidden tells whether the child itself was hidden.
    for (const QLabel* error : {dialog.propertiesError, dialog.indexesError, dialog.relationsError})
        EXPECT_TRUE(error->isHidden()) << error->objectName().toStdString();
    for (const QTreeWidget* list : {dialog.fields, dialog.indexes, dialog.relationships})
        EXPECT_FALSE(list->isHidden()) << list->objectName().toStdString();
}

TEST(TableDesignDialog, NamesTheFieldTypesAsAccessDoes)
{
    // The pairs cover the plain types, the multiple-value types, which take the plain name plus a
    // suffix, and codes without a name. Such a code must still give a text with its number, as 99
    // gives "Type 99".
    const std::pair<int, const char*> names[] = {
        {dao::kBoolean, "Yes/No"},         {dao::kByte, "Byte"},
        {dao::kInteger, "Integer"},        {dao::kLong, "Long Integer"},
        {dao::kCurrency, "Currency"},      {dao::kSingle, "Single"},
        {dao::kDouble, "Double"},          {dao::kDate, "Date/Time"},
        {dao::kBinary, "Binary"},          {dao::kText, "Short Text"},
        {dao::kLongBinary, "OLE Object"},  {dao::kMemo, "Long Text"},
        {dao::kGuid, "Replication ID"},    {dao::kBigInt, "Large Number"},
        {dao::kDecimal, "Decimal"},        {26, "Date/Time Extended"},
        {dao::kAttachment, "Attachment"},  {dao::kComplexByte, "Byte (multiple values)"},
        {dao::kComplexInteger, "Integer (multiple values)"},
        {dao::kComplexLong, "Long Integer (multiple values)"},
        {dao::kComplexSingle, "Single (multiple values)"},
        {dao::kComplexDouble, "Double (multiple values)"},
        {dao::kComplexGuid, "Replication ID (multiple values)"},
        {dao::kComplexDecimal, "Decimal (multiple values)"},
        {dao::kComplexText, "Short Text (multiple values)"},
        {0, "Type 0"},                     {99, "Type 99"},
    };
    for (const auto& [type, name] : names)
        EXPECT_EQ(accessTypeName(type), name) << type;

    // What the design view shows in place of the type.
    const auto typeOf = [](int type, AutoNumber autoNumber, bool hyperlink, bool richText, std::string expression,
                           int resultType) {
        // Goes through fieldTypeText, which weighs the flags and the expression as well as the
        // type code. That is why the same kMemo can come out as "Hyperlink" or "Long Text (Rich
        // Text)" below.
        dao::FieldDesign f = field("F", type);
        f.autoNumber = autoNumber;
        f.hyperlink = hyperlink;
        f.richText = richText;
        f.expression = std::move(expression);
        f.resultType = resultType;
        return fieldTypeText(f);
    };
    EXPECT_EQ(typeOf(dao::kLong, AutoNumber::Increment, false, false, "", 0), "AutoNumber");
    EXPECT_EQ(typeOf(dao::kLong, AutoNumber::Random, false, false, "", 0), "AutoNumber (Random)");
    EXPECT_EQ(typeOf(dao::kGuid, AutoNumber::ReplicationId, false, false, "", 0), "AutoNumber (Replication ID)");
    EXPECT_EQ(typeOf(dao::kMemo, AutoNumber::None, true, false, "", 0), "Hyperlink");
    EXPECT_EQ(typeOf(dao::kMemo, AutoNumber::None, false, true, "", 0), "Long Text (Rich Text)");
    EXPECT_EQ(typeOf(dao::kText, AutoNumber::None, false, false, "[A] & [B]", dao::kText), "Calculated (Short Text)");
    // A result type of 0 means none is known, so the field's own type is named instead: kCurrency
    // gives "Calculated (Currency)".
    EXPECT_EQ(typeOf(dao::kCurrency, AutoNumber::None, false, false, "[A]*2", 0), "Calculated (Currency)");
    // The same type as the replication ID above but without the automatic number, so the plain
    // type name must come back.
    EXPECT_EQ(typeOf(dao::kGuid, AutoNumber::None, false, false, "", 0), "Replication ID");
}

TEST(TableDesignDialog, ShowsTheErrorOfAPartInItsPlaceAndTheRestAsRead)
{
    dao::TableDesign design = ordersDesign();
    design.fields.resize(2);
    for (dao::FieldDesign& f : design.fields)
        f.properties.clear(); // a reader that cannot read the properties gives none
    // This error differs from the other two: the fields themselves were read, so their list stays
    // visible with the property cells empty and the error is shown in addition. An index or
    // relationship error takes the place of its list.
    design.propertiesError = "Damaged property data in table Orders";
    design.indexesError = "Damaged index section <3> & more";
    dao::Relations broken{{}, "MSysRelationships cannot be read: <b>page 7</b>"};

    TableDesignDialog dialog("Orders", design, broken);
    EXPECT_EQ(rows(dialog.fields), (QStringList{"OrderID | AutoNumber | 4 | Yes |  | ",
                                                "Customer | Short Text | 50 | Yes |  | "}));
    EXPECT_FALSE(dialog.propertiesError->isHidden());
    EXPECT_EQ(dialog.propertiesError->text(), "The properties cannot be read: Damaged property data in table Orders");

    EXPECT_TRUE(dialog.indexes->isHidden());
    EXPECT_FALSE(dialog.indexesError->isHidden());
    EXPECT_EQ(dialog.indexesError->text(), "The indexes cannot be read: Damaged index section <3> & more");

    EXPECT_TRUE(dialog.relationships->isHidden());
    EXPECT_FALSE(dialog.relationsError->isHidden());
    EXPECT_EQ(dialog.relationsError->text(),
              "The relationships cannot be read: MSysRelationships cannot be read: <b>page 7</b>");

    // Tab reaches the errors where the lists would be, so they can be read and copied.
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus exists only in an active window, so the test stops here if activation fails;
    // the focus checks below would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.fields);
    // The walk starts in the field list and ends there again, so it is the complete round. The
    // hidden lists are skipped, and the properties error, although visible, is not a stop.
    const QWidget* order[] = {dialog.indexesError, dialog.relationsError, dialog.closeButton, dialog.fields};
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

// Text from the file is shown as it is: no markup, no mnemonic, no title placeholder.
TEST(TableDesignDialog, ShowsNamesAndErrorsFromTheFileAsPlainText)
{
    dao::TableDesign design;
    design.fields = {field("<b>x</b>", dao::kText, 10)};
    design.indexesError = "<img src=\"picture.png\"> &x";
    TableDesignDialog dialog("a[*]<b>&T</b>", design, {{}, ""});
    EXPECT_EQ(dialog.fields->topLevelItem(0)->text(0), "<b>x</b>");
    // Covers every label in the dialog, captions included. Qt's default format, AutoText, would
    // render a text that looks like markup as rich text.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(dialog.indexesError->text(), "The indexes cannot be read: <img src=\"picture.png\"> &x");

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Qt treats "[*]" in a widget's title as the place for its modified mark. The title is
    // therefore read from the native window, where that has been resolved, and this window exists
    // only once the dialog has been shown.
    EXPECT_EQ(dialog.windowHandle()->title(), "Table design: a[*]<b>&T</b>");
}

// The steps build on each other: each key goes to the part that the one before left focused, and
// the row chosen early on is expected again after the round.
TEST(TableDesignDialog, ByKeyboardFocusStartsInTheFieldsTabGoesRoundAndEscCloses)
{
    TableDesignDialog dialog("Orders", ordersDesign(), relations());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::focusWidget(), dialog.fields);
    EXPECT_EQ(dialog.fields->currentItem(), dialog.fields->topLevelItem(0));

    // The arrow keys move within a list, Enter there leaves the dialog open, Tab and Shift+Tab go
    // from list to list and to Close. Only the list with the focus shows a selected row.
    QTest::keyClick(dialog.fields, Qt::Key_Down);
    EXPECT_EQ(dialog.fields->currentItem()->text(0), "Customer");
    // QDialog answers an Enter that the focused widget leaves unhandled by clicking its default
    // button, which could close the dialog from within a list.
    QTest::keyClick(dialog.fields, Qt::Key_Return);
    ASSERT_TRUE(dialog.isVisible());
    const QTreeWidget* lists[] = {dialog.fields, dialog.indexes, dialog.relationships};
    // Gathers the selected rows of all three lists, so one comparison checks both that the focused
    // list shows its row and that the others show none.
    const auto selected = [&] {
        QStringList rows;
        for (const QTreeWidget* list : lists)
            for (const QTreeWidgetItem* item : list->selectedItems())
                rows << list->objectName() + ": " + item->text(0);
        return rows;
    };
    EXPECT_EQ(selected(), QStringList{"fields: Customer"});
    // Back in the field list the selection must be Customer, not the first row: a list gives up
    // its visible selection on losing the focus but remembers its current row. Lists entered for
    // the first time start at their first row.
    const std::pair<const QWidget*, QStringList> forward[] = {
        {dialog.indexes, {"indexes: PrimaryKey"}},
        {dialog.relationships, {"relationships: CustomersOrders"}},
        {dialog.closeButton, {}},
        {dialog.fields, {"fields: Customer"}},
    };
    for (const auto& [next, selection] : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
        EXPECT_EQ(selected(), selection);
    }
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier. From the first list it must
    // wrap round to Close.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.closeButton);

    // Alt and a caption's underlined letter go to its list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.relationships);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.indexes);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Close, reached by Tab and pressed with the space bar, closes too.
    dialog.show();
    // The same object is shown again, so closing may only hide the dialog. It lives on the stack
    // and must not delete itself.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.closeButton->setFocus();
    QTest::keyClick(dialog.closeButton, Qt::Key_Space);
    EXPECT_FALSE(dialog.isVisible());
}

// Every part that takes the focus looks different with it, also when it came by the program (as
// at the start) or by the mouse, not only after a move by the keyboard.
TEST(TableDesignDialog, EveryPartShowsItHasTheFocus)
{
    dao::TableDesign design = ordersDesign();
    // Puts an error label in place of the index list, so that the loop below meets a filled list,
    // an error, an empty list and a button.
    design.indexesError = "Damaged index section";
    // An empty list has no row to highlight, so it has to show the focus in some other way.
    TableDesignDialog dialog("Orders", design, {}); // no relationships: an empty list
    ASSERT_EQ(dialog.relationships->topLevelItemCount(), 0);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QWidget* parts[] = {dialog.fields, dialog.indexesError, dialog.relationships, dialog.closeButton};
    for (QWidget* part : parts) {
        SCOPED_TRACE(part->objectName().toStdString());
        // The focus must first rest on a different part: the index error when the field list is
        // tested, the field list otherwise.
        QWidget* other = part == parts[0] ? parts[1] : parts[0];
        other->setFocus(Qt::MouseFocusReason);
        // Qt sets this window attribute when the focus moves by keyboard, and styles may draw a
        // focus frame only then. It is cleared before both pictures, so a difference between them
        // cannot come from the attribute.
        dialog.setAttribute(Qt::WA_KeyboardFocusChange, false); // as after a mouse press
        const QImage without = part->grab().toImage();
        part->setFocus(Qt::MouseFocusReason);
        dialog.setAttribute(Qt::WA_KeyboardFocusChange, false);
        // Without the focus the two pictures could be equal for the wrong reason, so this is
        // checked before they are compared.
        ASSERT_TRUE(part->hasFocus());
        EXPECT_NE(part->grab().toImage(), without);
    }
}

} // namespace
} // namespace kova::app
