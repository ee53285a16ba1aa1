#include "convert/Cli.h"

#include <filesystem>
#include <functional>
#include <string_view>

#include "collection/Collection.h"
#include "collection/Format.h"
#include "convert/Failure.h"
#include "convert/Outputs.h"
#include "convert/RulesText.h"
#include "convert/SourceText.h"
#include "convert/TestCollection.h"
#include "locale/Messages.h"
#include "platform/DosError.h"
#include "platform/backends/PosixFileSystem.h"

#ifndef LK_VERSION
#define LK_VERSION "unknown"
#endif

namespace lk::convert {

namespace {

constexpr std::string_view kProgram = "leksotron-convert";

// In a function of its own, so that the catalogue's tools find the text.
std::string helpText() {
  return fill(tr(R"(leksotron-convert: prepares the data files of the Leksotron spelling trainer.

Usage:
  leksotron-convert to-mazovia IN OUT
      UTF-8 text (LF or CR LF line ends) to a PC text file: Mazovia code page,
      CR LF after every line.
  leksotron-convert to-utf8 IN OUT
      PC text file to UTF-8 with LF line ends; the data end at a byte 26.
  leksotron-convert build-tests SRC TEST.TXT RAPORT
      The test collection and its counter file from a UTF-8 source.
  leksotron-convert append SRC TEST.TXT RAPORT
      The tests of a UTF-8 source added to an existing collection: their
      numbers go on from its count, and RAPORT follows; the old files stay
      as .BAK.
  leksotron-convert build-rules SRC ZASADY.TXT
      The rules text from a UTF-8 source, checked page by page.
  leksotron-convert list FILE
      The tests of a collection (TEST.TXT) or of a source as UTF-8, in the
      source form of build-tests, each with its title, its kind and the
      choices it gives in each kind.
  leksotron-convert -h | --help | -V | --version

Source of build-tests and append: one test per block of lines, blocks separated
by an empty line; a line starting with # is a comment, and the comment right
above a test's first line names it: "# Title [kind]", the kind being
{1} or wszystkie. Each line is one row of the test (at most 68
characters, at most 18 rows a test); every row but the last is filled with
blanks to 68 characters, as the trainer's editor does for a row ended with
ENTER. Double quotes and characters above {2} (Mazovia code 167) cannot be
stored, but {3} can; a last row of a lone * gets a blank behind it, as the
editor stores it. Warnings, which do not refuse: a row too wide for a test
kind (more than 72 cells with its widened gaps), a title line without a kind,
a test with fewer than ten choices of the kind its title names.

Typographic punctuation is taken as the nearest character of the code page, and
said once with its count: {4};
hard and thin blanks become blanks.

Source of build-rules: pages of at most 21 lines of at most 78 shown
characters, each page ended by a line starting with *. A double quote switches
the blue emphasis, @ the red one; both must be switched off on their page.

Every fault of a source is told at once, with its line and column, and then
nothing is written. The outputs of a command are written all or none, the way
the trainer saves: an existing file keeps its permissions, owner and group, a
symbolic link stays a link, and the old file is kept as NAME.BAK. An output
that is no file (a device, a FIFO, - for standard output) is written into
directly.
Exit status: 0 done, 1 input refused or a file that could not be read or
written, 2 wrong usage.
)"),
              {"u/ó, ch/h, rz/ż", "ż", "« »", "„“ → «, ” → », ‘’‚ → ', –— → -, … → ..."});
}

struct Command {
  std::string_view name;
  std::size_t arguments;
  std::function<void(const std::vector<std::string>&, std::ostream&, std::ostream&)> run;
};

void printWarnings(const std::vector<std::string>& warnings, std::ostream& err) {
  for (const std::string& w : warnings) err << kProgram << ": " << w << '\n';
}

void printMapped(std::string_view name, const std::string& summary, std::ostream& err) {
  if (!summary.empty()) err << kProgram << ": " << name << ": " << tr("note: ") << summary << '\n';
}

// A file in the trainer's own format where a UTF-8 text is wanted: the command that reads it is named.
void refuseTrainerFile(const std::string& path, const std::string& bytes, std::string_view readWith) {
  if (!looksLikeTrainerFile(bytes)) return;
  throw Failure(fill(tr("{1}: this is a file in the trainer's own format (Mazovia code page, CR LF), not a UTF-8 "
                        "text; to read it: {2}"),
                     {path, std::string(kProgram) + " " + std::string(readWith)}));
}

std::string wrote(const std::vector<std::string>& outputs, const std::vector<std::string>& backups) {
  std::string names;
  for (std::size_t i = 0; i < outputs.size(); ++i)
    names += (i == 0 ? "" : i + 1 == outputs.size() ? tr(" and ") : ", ") + outputs[i];
  std::string s = fill(tr("; wrote {1}"), {names});
  if (!backups.empty()) {
    std::string old;
    for (std::size_t i = 0; i < backups.size(); ++i) old += (i == 0 ? "" : ", ") + backups[i];
    s += fill(trn(" (the old {1} keeps the file replaced)", " (the old {1} keep the files replaced)", backups.size()),
              {old});
  }
  return s;
}

std::string linesText(std::size_t n) { return fill(trn("{1} line", "{1} lines", n), {std::to_string(n)}); }

bool sameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  auto folder = [&](const std::string& p) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec).parent_path();
  };
  return folder(a) == folder(b);
}

std::size_t linesOf(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

void toMazovia(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  requireDistinct({a[0]}, {a[1]});
  const std::string in = readWholeFile(a[0]);
  refuseTrainerFile(a[0], in, "to-utf8 " + a[0] + " OUT");
  Mapped mapped;
  const Text bytes = mazoviaFromUtf8(in, a[0], &mapped);
  printMapped(a[0], mapped.summary(), err);
  const auto backups = writeOutputs({{a[1], bytes}}, out);
  if (a[1] != "-") out << kProgram << ": " << linesText(linesOf(bytes)) << wrote({a[1]}, backups) << '\n';
}

void toUtf8Command(const std::vector<std::string>& a, std::ostream& out, std::ostream&) {
  requireDistinct({a[0]}, {a[1]});
  const std::string in = readWholeFile(a[0]);
  const std::string text = utf8FromMazovia(in, a[0]);
  const auto backups = writeOutputs({{a[1], text}}, out);
  if (a[1] != "-") out << kProgram << ": " << linesText(linesOf(text)) << wrote({a[1]}, backups) << '\n';
}

std::string summaryOf(const CollectionFiles& files) {
  std::string s = fill(trn("{1} test", "{1} tests", files.testCount), {std::to_string(files.testCount)});
  if (!files.kinds.empty()) s += " (" + files.kinds + ")";
  return s + ", " + linesText(files.lineCount);
}

void buildTests(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  requireDistinct({a[0]}, {a[1], a[2]});
  const std::string in = readWholeFile(a[0]);
  refuseTrainerFile(a[0], in, "list " + a[0]);
  const CollectionFiles files = buildCollection(in, a[0]);
  printMapped(a[0], files.mapped, err);
  printWarnings(files.warnings, err);
  const auto backups = writeOutputs({{a[1], files.tests}, {a[2], files.count}}, out);
  out << kProgram << ": " << summaryOf(files) << wrote({a[1], a[2]}, backups) << '\n';
}

void appendTestsCommand(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  requireDistinct({a[0]}, {a[1], a[2]});
  const std::string in = readWholeFile(a[0]);
  refuseTrainerFile(a[0], in, "list " + a[0]);
  if (!sameFolder(a[1], a[2]))
    throw Failure(fill(tr("{1}: TEST.TXT and RAPORT must stand in one folder, where the trainer reads them"), {a[2]}));
  const CollectionFiles files = buildCollection(in, a[0]);
  printMapped(a[0], files.mapped, err);
  printWarnings(files.warnings, err);
  std::vector<std::vector<Text>> tests;
  for (const TestText& t : files.parsed) tests.push_back(t.texts());
  PosixFileSystem folder(folderOf(a[1]));
  Disk disk(folder);
  const std::string collection = baseOf(a[1]), counter = baseOf(a[2]);
  try {
    for (const std::string& name : {collection, counter})
      if (!disk.exists(name))
        throw Failure(fill(tr("{1}: no such collection file to add to"), {inFolder(folderOf(a[1]), name)}));
    const long long first = appendTests(disk, tests, {collection, counter}, true);
    const long long last = first + static_cast<long long>(tests.size()) - 1;
    if (last > static_cast<long long>(limits::kMaxTests))
      err << kProgram << ": "
          << tr("warning: the collection now holds tests numbered above 999, which the trainer cannot show") << '\n';
    const std::string numbers = std::to_string(first) + (tests.size() == 1 ? "" : "-" + std::to_string(last));
    out << kProgram << ": "
        << fill(trn("{1} added as test {2}; wrote {3} and {4} (the old {3}.BAK, {4}.BAK keep the files replaced)",
                    "{1} added as tests {2}; wrote {3} and {4} (the old {3}.BAK, {4}.BAK keep the files replaced)",
                    tests.size()),
                {summaryOf(files), numbers, a[1], a[2]})
        << '\n';
  } catch (const DosError& e) {
    throw Failure(fill(tr("{1}, {2}: cannot add to the collection (error {3}); nothing was changed"),
                       {a[1], a[2], std::to_string(e.number)}));
  }
}

void buildRulesCommand(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  requireDistinct({a[0]}, {a[1]});
  const std::string in = readWholeFile(a[0]);
  refuseTrainerFile(a[0], in, "to-utf8 " + a[0] + " OUT");
  Mapped mapped;
  const Text rules = buildRules(in, a[0], &mapped);
  printMapped(a[0], mapped.summary(), err);
  const auto backups = writeOutputs({{a[1], rules}}, out);
  if (a[1] != "-") out << kProgram << ": " << linesText(linesOf(rules)) << wrote({a[1]}, backups) << '\n';
}

void listCommand(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  const std::string in = readWholeFile(a[0]);
  Collection c;
  if (looksLikeTrainerFile(in) || in.empty()) {
    c = readTestFile(a[0]);
  } else {
    Mapped mapped;
    c.tests = parseTestSource(in, a[0], &c.warnings, &mapped);
    printMapped(a[0], mapped.summary(), err);
  }
  printWarnings(c.warnings, err);
  out << listCollection(c, a[0]);
}

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"to-mazovia", 2, toMazovia},      {"to-utf8", 2, toUtf8Command},         {"build-tests", 3, buildTests},
      {"append", 3, appendTestsCommand}, {"build-rules", 2, buildRulesCommand}, {"list", 1, listCommand},
  };
  return list;
}

int usage(std::ostream& err, std::string_view why) {
  err << kProgram << ": " << why << '\n' << tr("Try 'leksotron-convert --help' for more information.") << '\n';
  return kExitUsage;
}

}  // namespace

int runConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage(err, tr("no command given"));
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") {
    out << helpText();
    return kExitDone;
  }
  if (name == "--version" || name == "-V") {
    out << kProgram << " " << LK_VERSION << '\n';
    return kExitDone;
  }
  for (const Command& c : commands()) {
    if (c.name != name) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (rest.size() != c.arguments)
      return usage(err, fill(trn("{1} takes {2} file name, not {3}", "{1} takes {2} file names, not {3}", c.arguments),
                             {name, std::to_string(c.arguments), std::to_string(rest.size())}));
    try {
      c.run(rest, out, err);
    } catch (const Failure& f) {
      for (const std::string& m : f.messages) err << kProgram << ": " << m << '\n';
      if (f.messages.size() > 1)
        err << kProgram << ": "
            << fill(trn("{1} fault; nothing was written", "{1} faults; nothing was written", f.messages.size()),
                    {std::to_string(f.messages.size())})
            << '\n';
      return kExitRefused;
    }
    return out ? kExitDone : kExitRefused;
  }
  return usage(err, fill(tr("unknown command '{1}'"), {name}));
}

}  // namespace lk::convert
