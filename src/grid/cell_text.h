#pragma once
// The texts of a value in the table grid. The whole text is the record viewer's value text
// (valueText), but for Binary and OLE values, which are their size; a signed number's leading
// blank is dropped, since the grid aligns numbers itself. A cell shows that text on one line: each
// line break as a visible mark, and a long text cut with an ellipsis. All of it is plain text.

#include "platform/dao/recordset.h"

#include <QString>

namespace kova::grid {

// The mark that stands for a line break in a cell.
inline constexpr char16_t kLineBreakMark = u'\u23CE';
// The characters a cell shows at most.
inline constexpr qsizetype kCellLength = 500;

// The whole text of value `value` of a field of type `type` (Field.Type).
QString wholeText(int type, const dao::Variant& value);
// The text of a cell: `whole` on one line (CR LF, CR and LF each one mark), cut to kCellLength.
QString cellText(const QString& whole);
// `whole` on one line for tab-separated text: tabs and line breaks each a blank.
QString tabSafeText(const QString& whole);
// Whether values of Field.Type `type` are numbers, shown right-aligned.
bool isNumberType(int type);

} // namespace kova::grid
