/*
 * Cleans edited text in place instead of rejecting it.
 */
#include "finder/pattern_filter.h"

namespace kova::finder {

QValidator::State PatternFilter::validate(QString& input, int& pos) const
{
    QString kept;
    kept.reserve(input.size());
    // Only removals before the cursor shift it: "a\tb" with pos 2 becomes "ab" with pos 1.
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        if (input[i].category() == QChar::Other_Control) {
            if (i < pos)
                --newPos;
        } else {
            kept += input[i];
        }
    }
    input = kept;
    pos = newPos;
    return Acceptable;
}

} // namespace kova::finder
