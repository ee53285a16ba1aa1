// The report's tables as CSV, one table a file, for a spreadsheet or a program: UTF-8, CR LF, the
// same fields in every row, a text that a spreadsheet would run as a formula written after a '.
#include <ostream>

#include "journal/Csv.h"
#include "report/Format.h"
#include "report/Report.h"

namespace lk::report {

using namespace lk::journal;

namespace {

class Line {
 public:
  Line(std::ostream& out, bool forTerminal) : out_(out), forTerminal_(forTerminal) {}
  Line& text(std::string_view s) {
    comma();
    csv::appendTextField(line_, forTerminal_ ? visible(s) : std::string(s));
    return *this;
  }
  Line& number(long long v) { return figure(std::to_string(v)); }
  Line& figure(std::string_view s) {
    comma();
    line_ += s;
    return *this;
  }
  void end() {
    line_ += "\r\n";
    out_ << line_;
    line_.clear();
    first_ = true;
  }

 private:
  void comma() {
    if (!first_) line_ += ',';
    first_ = false;
  }
  std::ostream& out_;
  bool forTerminal_;
  std::string line_;
  bool first_ = true;
};

}  // namespace

void writeCsv(const Report& report, Table table, std::ostream& out, bool forTerminal) {
  Line l(out, forTerminal);
  switch (table) {
    case Table::Summary:
      l.text("użytkownik").text("rodzaj").text("testy").text("ukończone").text("błędne litery na 100 luk");
      l.text("podpowiedzi na test").text("błędne litery na 100 luk w 1. połowie");
      l.text("błędne litery na 100 luk w 2. połowie").text("zmiana").end();
      for (const Figures& f : report.groups) {
        const std::string change =
            f.firstHalf && f.secondHalf ? signedDecimal(*f.secondHalf - *f.firstHalf, '.') : std::string();
        l.text(f.user).text(f.kind).number(f.taken).number(f.finished).figure(optionalDecimal(f.wrongPer100, '.'));
        l.figure(decimal(f.hintsPerTest, '.')).figure(optionalDecimal(f.firstHalf, '.'));
        l.figure(optionalDecimal(f.secondHalf, '.')).figure(change).end();
      }
      break;
    case Table::Results:
      l.text("użytkownik").text("rodzaj").text("czas").text("test").text("luki").text("uzupełnione");
      l.text("błędne litery").text("podpowiedzi").text("wynik").text("sekundy").end();
      for (const Figures& f : report.groups)
        for (const Row& r : f.last) {
          l.text(f.user).text(f.kind).text(r.time).number(r.test).number(r.gaps).number(r.answered);
          l.number(r.wrong).number(r.hints).text(outcomeText(r.outcome)).number(r.seconds).end();
        }
      break;
    case Table::Words:
      l.text("użytkownik").text("rodzaj").text("wyraz").text("błędy").end();
      for (const Figures& f : report.groups)
        for (const Misspelling& m : f.misspelt) l.text(f.user).text(f.kind).text(m.word).number(m.count).end();
      break;
  }
}

}  // namespace lk::report
