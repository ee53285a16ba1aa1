// The report as Polish text, for a terminal: every text from the journal shown visibly.
#include <cmath>
#include <ostream>

#include "report/Format.h"
#include "report/Report.h"

namespace lk::report {

using namespace lk::journal;

namespace {

// Characters, not bytes, for lining up columns.
std::size_t width(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string padded(std::string_view s, std::size_t to) {
  std::string out(s);
  for (std::size_t w = width(s); w < to; ++w) out += ' ';
  return out;
}

std::string rightAligned(std::string_view s, std::size_t to) {
  std::string out;
  for (std::size_t w = width(s); w < to; ++w) out += ' ';
  return out + std::string(s);
}

// The last results as a table under one header, so that a line fits a terminal of 80 columns (the
// trainer's own), where labels on every line would not.
std::string resultLine(std::string_view time, std::string_view test, std::string_view outcome, std::string_view gaps,
                       std::string_view wrong, std::string_view hints, std::string_view seconds) {
  return "    " + padded(time, 16) + "  " + rightAligned(test, 4) + "  " + padded(outcome, 11) + "  " +
         padded(gaps, 7) + "  " + rightAligned(wrong, 5) + "  " + rightAligned(hints, 11) + "  " +
         rightAligned(seconds, 7) + "\n";
}

}  // namespace

std::string decimal(double v, char point) {
  const long long tenths = std::llround(v * 10);
  const long long whole = (tenths < 0 ? -tenths : tenths);
  std::string out = tenths < 0 ? "-" : "";
  out += std::to_string(whole / 10);
  out += point;
  out += static_cast<char>('0' + whole % 10);
  return out;
}

std::string signedDecimal(double v, char point) {
  std::string s = decimal(v, point);
  return s[0] == '-' || s == "0" + std::string(1, point) + "0" ? s : "+" + s;
}

std::string_view pluralForm(long long n, std::string_view one, std::string_view few, std::string_view many) {
  if (n == 1) return one;
  const long long lastTwo = n % 100, last = n % 10;
  if (last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14)) return few;
  return many;
}

void writeText(const Report& report, std::string_view source, std::ostream& out) {
  out << "Wyniki testów z dziennika " << visible(source) << "\n";
  if (report.groups.empty()) out << "\nDziennik nie zawiera jeszcze żadnego wyniku.\n";
  for (const Figures& f : report.groups) {
    out << "\nUżytkownik: " << visible(f.user) << " (pisownia " << f.kind << ")\n";
    out << "  Testy: " << f.taken << ", ukończone: " << f.finished << "\n";
    out << "  Błędne litery na 100 luk: " << (f.wrongPer100 ? decimal(*f.wrongPer100, ',') : "brak luk") << "\n";
    out << "  Podpowiedzi na test: " << decimal(f.hintsPerTest, ',') << "\n";
    out << "  Zmiana od pierwszej do drugiej połowy testów: ";
    if (f.firstHalf && f.secondHalf) {
      out << "z " << decimal(*f.firstHalf, ',') << " na " << decimal(*f.secondHalf, ',') << " ("
          << signedDecimal(*f.secondHalf - *f.firstHalf, ',') << ")\n";
    } else {
      out << (f.taken < 2 ? "za mało testów" : "brak luk do porównania") << "\n";
    }
    out << "  Ostatnie wyniki:\n" << resultLine("czas", "test", "wynik", "luki", "błędy", "podpowiedzi", "sekundy");
    for (const Row& r : f.last) {
      std::string when = r.time.substr(0, 16);
      when[10] = ' ';
      out << resultLine(when, std::to_string(r.test), outcomeText(r.outcome),
                        std::to_string(r.answered) + "/" + std::to_string(r.gaps), std::to_string(r.wrong),
                        std::to_string(r.hints), std::to_string(r.seconds));
    }
    if (f.misspelt.empty()) {
      out << "  Najczęściej mylone wyrazy: brak\n";
    } else {
      out << "  Najczęściej mylone wyrazy:\n";
      for (const Misspelling& m : f.misspelt) out << "    " << visible(m.word) << ": " << m.count << "\n";
      if (f.rareWordsLeftOut)
        out << "  Wyrazów było więcej, niż raport liczy: rzadkie pominięto, liczby mogą być zawyżone.\n";
    }
  }
  if (report.skipped > 0) {
    out << "\nPominięto " << report.skipped << " "
        << pluralForm(report.skipped, "uszkodzony wiersz", "uszkodzone wiersze", "uszkodzonych wierszy") << ".\n";
  }
  if (report.rowsOfPupilsLeftOut > 0) {
    out << "\nPominięto " << report.rowsOfPupilsLeftOut << " "
        << pluralForm(report.rowsOfPupilsLeftOut, "wiersz", "wiersze", "wierszy") << " użytkowników spoza pierwszych "
        << kMaxPupils << ".\n";
  }
}

}  // namespace lk::report
