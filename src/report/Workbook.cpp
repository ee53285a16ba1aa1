// The workbook: the report's three tables as sheets, figures as numbers, times as date-times, texts as
// strings (never formulas), each sheet's header row frozen and filtered.
#include <xlsxwriter.h>

#include <cmath>
#include <string>
#include <vector>

#include "locale/Messages.h"
#include "report/Report.h"

namespace lk::report {

using namespace lk::journal;

namespace {

// The figures as the text and the tables show them: one decimal.
double tenths(double v) { return static_cast<double>(std::llround(v * 10)) / 10; }

int digitsAt(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

class Sheet {
 public:
  Sheet(lxw_workbook* book, const char* name, std::vector<std::pair<std::string, double>> columns, lxw_format* bold)
      : sheet_(workbook_add_worksheet(book, name)), columns_(columns.size()) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      worksheet_write_string(sheet_, 0, col(c), columns[c].first.c_str(), bold);
      worksheet_set_column(sheet_, col(c), col(c), columns[c].second, nullptr);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
  }
  void text(std::string_view s) {
    const std::string shown = visible(s);
    worksheet_write_string(sheet_, row_, next(), shown.c_str(), nullptr);
  }
  void number(double v, lxw_format* format = nullptr) { worksheet_write_number(sheet_, row_, next(), v, format); }
  void optional(const std::optional<double>& v, lxw_format* format) {
    if (v)
      number(tenths(*v), format);
    else
      next();
  }
  void time(std::string_view iso, lxw_format* format) {
    lxw_datetime t{digitsAt(iso, 0, 4),  digitsAt(iso, 5, 2),  digitsAt(iso, 8, 2),
                   digitsAt(iso, 11, 2), digitsAt(iso, 14, 2), static_cast<double>(digitsAt(iso, 17, 2))};
    worksheet_write_datetime(sheet_, row_, next(), &t, format);
  }
  void endRow() {
    ++row_;
    at_ = 0;
  }
  ~Sheet() { worksheet_autofilter(sheet_, 0, 0, row_ == 0 ? 0 : row_ - 1, col(columns_ - 1)); }
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

 private:
  static lxw_col_t col(std::size_t c) { return static_cast<lxw_col_t>(c); }
  lxw_col_t next() { return col(at_++); }
  lxw_worksheet* sheet_;
  std::size_t columns_;
  lxw_row_t row_ = 1;
  std::size_t at_ = 0;
};

}  // namespace

std::string writeXlsx(const Report& report, const std::string& path) {
  lxw_workbook* book = workbook_new(path.c_str());
  if (book == nullptr) return tr("the workbook could not be made");
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  lxw_format* oneDecimal = workbook_add_format(book);
  format_set_num_format(oneDecimal, "0.0");
  lxw_format* signedDecimal = workbook_add_format(book);
  format_set_num_format(signedDecimal, "+0.0;-0.0;0.0");
  lxw_format* when = workbook_add_format(book);
  format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
  {
    Sheet s(book, "Podsumowanie",
            {{"użytkownik", 16},
             {"rodzaj", 8},
             {"testy", 8},
             {"ukończone", 11},
             {"błędne litery na 100 luk", 14},
             {"podpowiedzi na test", 12},
             {"błędne litery na 100 luk w 1. połowie", 14},
             {"błędne litery na 100 luk w 2. połowie", 14},
             {"zmiana", 9}},
            bold);
    for (const Figures& f : report.groups) {
      s.text(f.user);
      s.text(f.kind);
      s.number(static_cast<double>(f.taken));
      s.number(static_cast<double>(f.finished));
      s.optional(f.wrongPer100, oneDecimal);
      s.number(tenths(f.hintsPerTest), oneDecimal);
      s.optional(f.firstHalf, oneDecimal);
      s.optional(f.secondHalf, oneDecimal);
      s.optional(f.firstHalf && f.secondHalf ? std::optional<double>(*f.secondHalf - *f.firstHalf) : std::nullopt,
                 signedDecimal);
      s.endRow();
    }
  }
  {
    Sheet s(book, "Wyniki",
            {{"użytkownik", 16},
             {"rodzaj", 8},
             {"czas", 20},
             {"test", 7},
             {"luki", 7},
             {"uzupełnione", 12},
             {"błędne litery", 12},
             {"podpowiedzi", 12},
             {"wynik", 12},
             {"sekundy", 9}},
            bold);
    for (const Figures& f : report.groups)
      for (const Row& r : f.last) {
        s.text(f.user);
        s.text(f.kind);
        s.time(r.time, when);
        for (long long v : {r.test, r.gaps, r.answered, r.wrong, r.hints}) s.number(static_cast<double>(v));
        s.text(outcomeText(r.outcome));
        s.number(static_cast<double>(r.seconds));
        s.endRow();
      }
  }
  {
    Sheet s(book, "Wyrazy", {{"użytkownik", 16}, {"rodzaj", 8}, {"wyraz", 20}, {"błędy", 8}}, bold);
    for (const Figures& f : report.groups)
      for (const Misspelling& m : f.misspelt) {
        s.text(f.user);
        s.text(f.kind);
        s.text(m.word);
        s.number(static_cast<double>(m.count));
        s.endRow();
      }
  }
  const lxw_error e = workbook_close(book);
  return e == LXW_NO_ERROR ? std::string() : std::string(lxw_strerror(e));
}

}  // namespace lk::report
