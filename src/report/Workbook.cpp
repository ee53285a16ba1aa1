// The workbook: the report's three tables as sheets, figures as numbers, times as date-times, texts as
// strings (never formulas), each sheet's header row frozen and filtered.
//
// libxlsxwriter is loaded when a workbook is asked for, not linked: linked, it and the three libraries
// it needs were loaded at every start of the trainer, for a file only a teacher's report writes.
#include <dlfcn.h>
#include <xlsxwriter.h>

#include <cmath>
#include <string>
#include <vector>

#include "locale/Messages.h"
#include "platform/LoadedFunction.h"
#include "report/Report.h"

namespace lk::report {

using namespace lk::journal;

namespace {

// The functions of the library this file calls, looked up once; nullptr when the library or one of
// them is missing.
struct Xlsx {
  decltype(&workbook_new) workbookNew = nullptr;
  decltype(&workbook_add_format) addFormat = nullptr;
  decltype(&workbook_add_worksheet) addWorksheet = nullptr;
  decltype(&workbook_close) close = nullptr;
  decltype(&format_set_bold) setBold = nullptr;
  decltype(&format_set_num_format) setNumFormat = nullptr;
  decltype(&worksheet_write_string) writeString = nullptr;
  decltype(&worksheet_write_number) writeNumber = nullptr;
  decltype(&worksheet_write_datetime) writeDatetime = nullptr;
  decltype(&worksheet_set_column) setColumn = nullptr;
  decltype(&worksheet_freeze_panes) freezePanes = nullptr;
  decltype(&worksheet_autofilter) autofilter = nullptr;
  decltype(&lxw_strerror) strerror = nullptr;
};

constexpr const char* kXlsxLibrary = "libxlsxwriter.so.4";

const Xlsx* loadXlsx() {
  static const Xlsx* const library = []() -> const Xlsx* {
    void* handle = ::dlopen(kXlsxLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static Xlsx x;
    const bool complete = lookUpFunction(handle, "workbook_new", x.workbookNew) &&
                          lookUpFunction(handle, "workbook_add_format", x.addFormat) &&
                          lookUpFunction(handle, "workbook_add_worksheet", x.addWorksheet) &&
                          lookUpFunction(handle, "workbook_close", x.close) &&
                          lookUpFunction(handle, "format_set_bold", x.setBold) &&
                          lookUpFunction(handle, "format_set_num_format", x.setNumFormat) &&
                          lookUpFunction(handle, "worksheet_write_string", x.writeString) &&
                          lookUpFunction(handle, "worksheet_write_number", x.writeNumber) &&
                          lookUpFunction(handle, "worksheet_write_datetime", x.writeDatetime) &&
                          lookUpFunction(handle, "worksheet_set_column", x.setColumn) &&
                          lookUpFunction(handle, "worksheet_freeze_panes", x.freezePanes) &&
                          lookUpFunction(handle, "worksheet_autofilter", x.autofilter) &&
                          lookUpFunction(handle, "lxw_strerror", x.strerror);
    return complete ? &x : nullptr;
  }();
  return library;
}

// The figures as the text and the tables show them: one decimal.
double tenths(double v) { return static_cast<double>(std::llround(v * 10)) / 10; }

int digitsAt(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

class Sheet {
 public:
  Sheet(const Xlsx& x, lxw_workbook* book, const char* name, std::vector<std::pair<std::string, double>> columns,
        lxw_format* bold)
      : x_(x), sheet_(x.addWorksheet(book, name)), columns_(columns.size()) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      x_.writeString(sheet_, 0, col(c), columns[c].first.c_str(), bold);
      x_.setColumn(sheet_, col(c), col(c), columns[c].second, nullptr);
    }
    x_.freezePanes(sheet_, 1, 0);
  }
  void text(std::string_view s) {
    const std::string shown = visible(s);
    x_.writeString(sheet_, row_, next(), shown.c_str(), nullptr);
  }
  void number(double v, lxw_format* format = nullptr) { x_.writeNumber(sheet_, row_, next(), v, format); }
  void optional(const std::optional<double>& v, lxw_format* format) {
    if (v)
      number(tenths(*v), format);
    else
      next();
  }
  void time(std::string_view iso, lxw_format* format) {
    lxw_datetime t{digitsAt(iso, 0, 4),  digitsAt(iso, 5, 2),  digitsAt(iso, 8, 2),
                   digitsAt(iso, 11, 2), digitsAt(iso, 14, 2), static_cast<double>(digitsAt(iso, 17, 2))};
    x_.writeDatetime(sheet_, row_, next(), &t, format);
  }
  void endRow() {
    ++row_;
    at_ = 0;
  }
  ~Sheet() { x_.autofilter(sheet_, 0, 0, row_ == 0 ? 0 : row_ - 1, col(columns_ - 1)); }
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

 private:
  static lxw_col_t col(std::size_t c) { return static_cast<lxw_col_t>(c); }
  lxw_col_t next() { return col(at_++); }
  const Xlsx& x_;
  lxw_worksheet* sheet_;
  std::size_t columns_;
  lxw_row_t row_ = 1;
  std::size_t at_ = 0;
};

}  // namespace

std::string writeXlsx(const Report& report, const std::string& path) {
  const Xlsx* x = loadXlsx();
  if (x == nullptr)
    return fill(tr("a workbook needs the library {1} (Debian's package libxlsxwriter4)"), {kXlsxLibrary});
  lxw_workbook* book = x->workbookNew(path.c_str());
  if (book == nullptr) return tr("the workbook could not be made");
  lxw_format* bold = x->addFormat(book);
  x->setBold(bold);
  lxw_format* oneDecimal = x->addFormat(book);
  x->setNumFormat(oneDecimal, "0.0");
  lxw_format* signedDecimal = x->addFormat(book);
  x->setNumFormat(signedDecimal, "+0.0;-0.0;0.0");
  lxw_format* when = x->addFormat(book);
  x->setNumFormat(when, "yyyy-mm-dd hh:mm:ss");
  {
    Sheet s(*x, book, "Podsumowanie",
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
    Sheet s(*x, book, "Wyniki",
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
    Sheet s(*x, book, "Wyrazy", {{"użytkownik", 16}, {"rodzaj", 8}, {"wyraz", 20}, {"błędy", 8}}, bold);
    for (const Figures& f : report.groups)
      for (const Misspelling& m : f.misspelt) {
        s.text(f.user);
        s.text(f.kind);
        s.text(m.word);
        s.number(static_cast<double>(m.count));
        s.endRow();
      }
  }
  const lxw_error e = x->close(book);
  return e == LXW_NO_ERROR ? std::string() : std::string(x->strerror(e));
}

}  // namespace lk::report
