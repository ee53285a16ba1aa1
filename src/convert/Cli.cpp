#include "convert/Cli.h"

#include <functional>
#include <string_view>

#include "convert/Failure.h"
#include "convert/Files.h"
#include "convert/RulesText.h"
#include "convert/SourceText.h"
#include "convert/TestCollection.h"

namespace lk::convert {

namespace {

constexpr std::string_view kProgram = "leksotron-convert";

constexpr std::string_view kHelp =
    R"(leksotron-convert: prepares the data files of the Leksotron spelling trainer.

Usage:
  leksotron-convert to-mazovia IN OUT
      UTF-8 text (LF or CR LF line ends) to a PC text file: Mazovia code page,
      CR LF after every line.
  leksotron-convert to-utf8 IN OUT
      PC text file to UTF-8 with LF line ends; the data end at a byte 26.
  leksotron-convert build-tests SRC TEST.TXT RAPORT
      The test collection and its counter file from a UTF-8 source.
  leksotron-convert build-rules SRC ZASADY.TXT
      The rules text from a UTF-8 source, checked page by page.
  leksotron-convert list TEST.TXT
      The tests of a collection as UTF-8, in the source form of build-tests.
  leksotron-convert --help
      This text.

Source of build-tests: one test per block of lines, blocks separated by an
empty line; a line starting with # is a comment. Each line is one row of the
test (at most 68 characters, at most 18 rows a test); every row but the last
is filled with blanks to 68 characters, as the trainer's editor does for a row
ended with ENTER. Double quotes, characters above ż (Mazovia code 167) and
a * among the first three characters of a row cannot be stored. A row too wide
for a test kind (more than 72 cells with its widened gaps) gives a warning.

Source of build-rules: pages of at most 21 lines of at most 78 shown
characters, each page ended by a line starting with *. A double quote switches
the blue emphasis, @ the red one; both must be switched off on their page.

An output file is written whole or not at all. Exit status: 0 done, 1 input
refused or a file that could not be read or written, 2 wrong usage.
)";

struct Command {
  std::string_view name;
  std::size_t arguments;
  std::function<void(const std::vector<std::string>&, std::ostream&, std::ostream&)> run;
};

void printWarnings(const std::vector<std::string>& warnings, std::ostream& err) {
  for (const std::string& w : warnings) err << kProgram << ": " << w << '\n';
}

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"to-mazovia", 2,
       [](const std::vector<std::string>& a, std::ostream&, std::ostream&) {
         writeOutputs({{a[1], mazoviaFromUtf8(readWholeFile(a[0]), a[0])}});
       }},
      {"to-utf8", 2,
       [](const std::vector<std::string>& a, std::ostream&, std::ostream&) {
         writeOutputs({{a[1], utf8FromMazovia(readWholeFile(a[0]), a[0])}});
       }},
      {"build-tests", 3,
       [](const std::vector<std::string>& a, std::ostream&, std::ostream& err) {
         if (a[1] == a[2]) throw Failure("TEST.TXT and RAPORT must be two different files");
         CollectionFiles files = buildCollection(readWholeFile(a[0]), a[0]);
         printWarnings(files.warnings, err);
         writeOutputs({{a[1], files.tests}, {a[2], files.count}});
       }},
      {"build-rules", 2,
       [](const std::vector<std::string>& a, std::ostream&, std::ostream&) {
         writeOutputs({{a[1], buildRules(readWholeFile(a[0]), a[0])}});
       }},
      {"list", 1,
       [](const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
         Collection c = readTestFile(readWholeFile(a[0]), a[0]);
         printWarnings(c.warnings, err);
         out << listCollection(c, a[0]);
       }},
  };
  return list;
}

int usage(std::ostream& err, std::string_view why) {
  err << kProgram << ": " << why << "\nTry 'leksotron-convert --help'.\n";
  return kExitUsage;
}

}  // namespace

int runConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage(err, "no command given");
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") {
    out << kHelp;
    return kExitDone;
  }
  for (const Command& c : commands()) {
    if (c.name != name) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (rest.size() != c.arguments)
      return usage(err, name + " takes " + std::to_string(c.arguments) + " file names, not " +
                            std::to_string(rest.size()));
    try {
      c.run(rest, out, err);
    } catch (const Failure& f) {
      err << kProgram << ": " << f.what() << '\n';
      return kExitRefused;
    }
    return out ? kExitDone : kExitRefused;
  }
  return usage(err, "unknown command '" + name + "'");
}

}  // namespace lk::convert
