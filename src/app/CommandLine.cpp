#include "app/CommandLine.h"

#include <unistd.h>

#include <iostream>
#include <string_view>

#include "locale/Messages.h"
#include "report/Report.h"

namespace lk {

namespace {

#ifndef LK_VERSION
#error "LK_VERSION is defined by the build (the project's version)"
#endif

// An answer that could not be written (a full disk, a closed pipe) is no success.
int written(std::ostream& out) { return out.flush() ? 0 : 1; }

void printUsage(std::ostream& os) {
  os << tr("Usage: leksotron [--cicho] [FOLDER]\n"
           "       leksotron --wyniki [--csv[=TABLE] | --html] [-o FILE] [FOLDER]\n"
           "       leksotron --wyniki --xlsx FILE [FOLDER]\n"
           "       leksotron -h | --help | -V | --version\n")
     << '\n'
     << fill(tr("Exercises in Polish spelling: {1}. The trainer works on the\n"
                "files TEST.TXT, RAPORT and ZASADY.TXT of FOLDER; without one, of the current\n"
                "folder when it holds any of them, else of your own data folder\n"
                "(~/.local/share/leksotron), which the first start fills with the sample data.\n"
                "It needs a terminal of at least 80 x 25 characters.\n"),
             {"u/ó, ch/h, rz/ż"})
     << '\n'
     << tr("Options:\n")
     // The report's options belong to it: more of them go on the lines below, each with its text.
     << tr("  --cicho     no sound at all\n")
     << tr("  --wyniki [FOLDER]\n"
           "              the progress report from the journal WYNIKI.CSV of the current\n"
           "              folder (or of FOLDER); options after --wyniki:\n"
           "    --csv     the summary as CSV (--csv=podsumowanie as well; --csv=wyniki:\n"
           "              the last results, --csv=wyrazy: the words most often missed)\n"
           "    --html    a page of the class with charts, for a browser or to print\n"
           "    -o FILE   writes the report, its CSV or its page to FILE\n"
           "    --xlsx FILE\n"
           "              a workbook with the sheets Podsumowanie, Wyniki and Wyrazy\n")
     << tr("  -h, --help  show this help and exit\n")
     << tr("  -V, --version\n"
           "              show the version number and exit\n")
     << '\n'
     << tr("Keys, files and sound are described in the manual page: man leksotron\n");
}

// The fault in one line and where the usage is: the whole help would push the fault off a small
// terminal.
int refuse(std::ostream& err, const std::string& why) {
  err << "leksotron: " << why << '\n' << tr("Try 'leksotron --help' for more information.") << '\n';
  return kExitUsage;
}

}  // namespace

std::optional<int> handleCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                                     RunChoice* run) {
  if (run != nullptr) *run = {};
  if (args.empty()) return std::nullopt;
  if (args[0] == "--wyniki")
    return report::printReport({args.begin() + 1, args.end()}, out, err, &out == &std::cout && ::isatty(STDOUT_FILENO));
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    printUsage(out);
    return written(out);
  }
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
    out << "leksotron " << LK_VERSION << '\n';
    return written(out);
  }

  // The trainer itself: --cicho and a folder, in any order; after -- a name is a folder whatever it is.
  RunChoice choice;
  bool named = false, endOfOptions = false;
  for (const std::string& a : args) {
    const bool option = !endOfOptions && a.starts_with("-");
    if (option && a == "--") {
      endOfOptions = true;
    } else if (option && a == "--cicho") {
      choice.silent = true;
    } else if (option && (a == "--help" || a == "-h" || a == "--version" || a == "-V" || a == "--wyniki")) {
      return refuse(err, fill(tr("'{1}' is not used together with other arguments"), {a}));
    } else if (option) {
      return refuse(err, fill(tr("unknown option '{1}'"), {a}));
    } else if (a.empty()) {
      return refuse(err, tr("an empty folder name"));
    } else if (named) {
      return refuse(err, tr("only one folder at a time"));
    } else {
      choice.folder = a;
      named = true;
    }
  }
  if (run != nullptr) *run = choice;
  return std::nullopt;
}

}  // namespace lk
