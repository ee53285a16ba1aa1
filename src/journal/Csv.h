// Comma-separated values with the usual quoting: a field holding a comma, a quote, a line end or a
// blank at either end is put in quotes, a quote inside doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk::csv {

// Appends one field as it stands in a record.
void appendField(std::string& record, std::string_view field);

// A text field for a file a spreadsheet may open: one that a spreadsheet would take for a formula
// (it begins with = + - @, a TAB or a CR) is written after a ', which makes it text there. A field
// that already begins with ' before such a character gets one more, so that reading it back gives
// exactly what was written. Numbers never go through here.
bool looksLikeFormula(std::string_view field);
void appendTextField(std::string& record, std::string_view field);
// The text of such a field read back: one leading ' less where appendTextField put one.
std::string_view unguarded(std::string_view field);

// Splits one line (its line end already taken off) into its fields. A quote left open, or text
// between a closing quote and the next comma, makes the line malformed: false. `fields` is reused
// from call to call, so that a long file does not allocate for every line.
bool splitLine(std::string_view line, std::vector<std::string>& fields);

}  // namespace lk::csv
