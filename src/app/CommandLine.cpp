#include "app/CommandLine.h"

#include <unistd.h>

#include <iostream>
#include <string_view>

#include "report/Report.h"

namespace lk {

namespace {

#ifndef LK_VERSION
#error "LK_VERSION is defined by the build (the project's version)"
#endif

struct Option {
  std::string_view name;
  std::string_view what;  // its line in the usage text
  int (*answer)(std::ostream& out);
};

void printUsage(std::ostream& os);

// An answer that could not be written (a full disk, a closed pipe) is no success.
int written(std::ostream& out) { return out.flush() ? 0 : 1; }

int usage(std::ostream& out) {
  printUsage(out);
  return written(out);
}

int version(std::ostream& out) {
  out << "leksotron " << LK_VERSION << '\n';
  return written(out);
}

// Each option ends the program after its answer; the usage text lists them in this order.
constexpr Option kOptions[] = {
    {"--help", "pokazuje ten opis i kończy pracę", usage},
    {"--version", "pokazuje numer wersji i kończy pracę", version},
};

// The one option that takes arguments of its own: the progress report from the results journal.
constexpr std::string_view kReport = "--wyniki";

void printUsage(std::ostream& os) {
  os << "Użycie: leksotron [OPCJA]\n"
        "\n"
        "Ćwiczenia z ortografii: u/ó, ch/h i rz/ż. Bez opcji program pracuje na zbiorach\n"
        "TEST.TXT, RAPORT i ZASADY.TXT z bieżącego katalogu, w terminalu o rozmiarze\n"
        "co najmniej 80 x 25 znaków.\n"
        "\n"
        "Opcje:\n";
  for (const Option& o : kOptions) {
    os << "  " << o.name;
    for (std::size_t n = o.name.size(); n < 12; ++n) os << ' ';
    os << o.what << '\n';
  }
  os << "  --wyniki [KATALOG]\n"
        "              raport postępów z dziennika WYNIKI.CSV bieżącego katalogu (lub\n"
        "              podanego); opcje po --wyniki:\n"
        "    --csv     podsumowanie w postaci CSV (--csv=wyniki: ostatnie wyniki,\n"
        "              --csv=wyrazy: najczęściej mylone wyrazy)\n"
        "    --html    strona klasy z wykresami, do przeglądarki lub wydruku\n"
        "    -o PLIK   zapisuje CSV lub stronę do pliku PLIK\n"
        "    --xlsx PLIK\n"
        "              skoroszyt z arkuszami Podsumowanie, Wyniki i Wyrazy\n"
        "\n"
        "Klawisze, zbiory i dźwięk opisuje strona podręcznika: man leksotron\n";
}

// What is wrong with arguments that are not one known option.
std::string complaint(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    bool known = false;
    for (const Option& o : kOptions) known = known || a == o.name;
    known = known || a == kReport;
    if (!known) return "nieznany argument '" + a + "'";
  }
  return "tylko jedna opcja naraz";
}

}  // namespace

std::optional<int> handleCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return std::nullopt;
  if (args[0] == kReport)
    return report::printReport({args.begin() + 1, args.end()}, out, err, &out == &std::cout && ::isatty(STDOUT_FILENO));
  if (args.size() == 1)
    for (const Option& o : kOptions)
      if (args[0] == o.name) return o.answer(out);
  err << "leksotron: " << complaint(args) << "\n\n";
  printUsage(err);
  return kExitUsage;
}

}  // namespace lk
