#include "journal/Csv.h"

namespace lk::csv {

void appendField(std::string& record, std::string_view field) {
  const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quoted) {
    record += field;
    return;
  }
  record += '"';
  for (char c : field) {
    if (c == '"') record += '"';
    record += c;
  }
  record += '"';
}

bool looksLikeFormula(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == '\'') ++i;
  return i < field.size() && std::string_view("=+-@\t\r").find(field[i]) != std::string_view::npos;
}

void appendTextField(std::string& record, std::string_view field) {
  if (!looksLikeFormula(field)) {
    appendField(record, field);
    return;
  }
  std::string guarded = "'";
  guarded += field;
  appendField(record, guarded);
}

std::string_view unguarded(std::string_view field) {
  if (field.starts_with('\'') && looksLikeFormula(field.substr(1))) field.remove_prefix(1);
  return field;
}

bool splitLine(std::string_view line, std::vector<std::string>& fields) {
  std::size_t count = 0;
  auto next = [&]() -> std::string& {
    if (count == fields.size()) fields.emplace_back();
    std::string& f = fields[count++];
    f.clear();
    return f;
  };
  {
    // Nearly every row holds no quote: its fields are what stands between the commas. A plain loop,
    // as fields are a few bytes long; at the first quote the careful reading below starts over.
    std::size_t start = 0, i = 0;
    bool plain = true;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') {
        plain = false;
        break;
      }
      if (c == ',') {
        next().assign(line.data() + start, i - start);
        start = i + 1;
      }
    }
    if (plain) {
      next().assign(line.data() + start, line.size() - start);
      fields.resize(count);
      return true;
    }
    count = 0;
  }
  std::size_t i = 0;
  for (;;) {
    std::string& field = next();
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        const std::size_t quote = line.find('"', i);
        if (quote == std::string_view::npos) return false;
        field.append(line, i, quote - i);
        i = quote + 1;
        if (i < line.size() && line[i] == '"') {
          field += '"';
          ++i;
          continue;
        }
        break;
      }
      if (i < line.size() && line[i] != ',') return false;
    } else {
      const std::size_t comma = line.find(',', i);
      const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
      // A quote inside an unquoted field is a hand-made field that a spreadsheet would read otherwise.
      if (line.substr(i, end - i).find('"') != std::string_view::npos) return false;
      field.append(line, i, end - i);
      i = end;
    }
    if (i >= line.size()) break;
    ++i;  // the comma
  }
  fields.resize(count);
  return true;
}

}  // namespace lk::csv
