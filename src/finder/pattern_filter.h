#pragma once
// The pattern box's rule: its text is one line of plain text. Control characters (line breaks,
// tabs, escapes) that a paste or a drop brings in are taken out as they arrive, so that the
// pattern can never add lines to the search batch.

#include <QValidator>

namespace kova::finder {

class PatternFilter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    // Removes every control character from `input`, moving `pos` with the text; always acceptable.
    State validate(QString& input, int& pos) const override;
};

} // namespace kova::finder
