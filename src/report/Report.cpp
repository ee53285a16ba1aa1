#include "report/Report.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <ostream>
#include <unordered_map>

#include "journal/Csv.h"
#include "platform/Text.h"

namespace lk::report {

using namespace lk::journal;

namespace {

constexpr std::array<std::string_view, 3> kKinds = {"u/ó", "ch/h", "rz/ż"};
constexpr std::string_view kUsage = "użycie: leksotron --wyniki [--csv] [FOLDER]";

std::size_t kindIndex(std::string_view kind) {
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i] == kind) return i;
  return kKinds.size();
}

// ---- Words: counted without regard to letter case, ordered as in a Polish dictionary.

// The small letter of a capital that a Polish text can hold (ASCII, the Polish letters and the rest
// of Latin-1); any other character stays as it is.
char32_t small(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case U'Ą': return U'ą';
    case U'Ć': return U'ć';
    case U'Ę': return U'ę';
    case U'Ł': return U'ł';
    case U'Ń': return U'ń';
    case U'Ś': return U'ś';
    case U'Ź': return U'ź';
    case U'Ż': return U'ż';
    default: return c;
  }
}

// One character of a word, by the shared UTF-8 reader; a malformed byte (a journal edited by hand)
// stands for itself, above every character.
char32_t decode(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  const char32_t c = cp::decodeUtf8(s, i);
  if (c == U'\uFFFD' && s.substr(start, i - start) != "\xEF\xBF\xBD") return 0x110000 + byteAt(s, start);
  return c;
}

void append(std::string& out, char32_t c) {
  if (c >= 0x110000)
    out += static_cast<char>(c - 0x110000);
  else
    appendUtf8(out, c);
}

std::string smallLetters(std::string_view word) {
  bool plain = true;
  for (char c : word) plain = plain && !(c >= 'A' && c <= 'Z') && static_cast<unsigned char>(c) < 0x80;
  if (plain) return std::string(word);
  std::string out;
  out.reserve(word.size());
  for (std::size_t i = 0; i < word.size();) append(out, small(decode(word, i)));
  return out;
}

// A word's place in a Polish dictionary: ą after a, ć after c, ..., ż last.
std::vector<std::uint32_t> dictionaryKey(std::string_view word) {
  static constexpr std::u32string_view kAlphabet = U"aąbcćdeęfghijklłmnńoópqrsśtuvwxyzźż";
  std::vector<std::uint32_t> key;
  for (std::size_t i = 0; i < word.size();) {
    const char32_t c = decode(word, i);
    const std::size_t at = kAlphabet.find(c);
    key.push_back(at == std::u32string_view::npos ? 0x100u + static_cast<std::uint32_t>(c)
                                                  : static_cast<std::uint32_t>(at) + 0x61u);
  }
  return key;
}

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

// ---- Figures as text.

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

// ---- Gathering.

struct Group {
  long long taken = 0, finished = 0, wrong = 0, answered = 0, hints = 0;
  std::vector<std::pair<long long, long long>> tests;  // wrong, answered; in file order
  std::deque<Row> last;
  std::unordered_map<std::string, long long> words;
};

std::optional<double> rate(long long wrong, long long answered) {
  if (answered == 0) return std::nullopt;
  return 100.0 * static_cast<double>(wrong) / static_cast<double>(answered);
}

std::optional<double> rateOver(const std::vector<std::pair<long long, long long>>& tests, std::size_t from,
                               std::size_t to) {
  long long wrong = 0, answered = 0;
  for (std::size_t i = from; i < to; ++i) {
    wrong += tests[i].first;
    answered += tests[i].second;
  }
  return rate(wrong, answered);
}

Figures figuresOf(const std::string& user, std::size_t kind, Group& g) {
  Figures f;
  f.user = user;
  f.kind = kKinds[kind];
  f.taken = g.taken;
  f.finished = g.finished;
  f.wrongPer100 = rate(g.wrong, g.answered);
  f.hintsPerTest = static_cast<double>(g.hints) / static_cast<double>(g.taken);
  const std::size_t n = g.tests.size(), half = n / 2;
  if (half > 0) {
    f.firstHalf = rateOver(g.tests, 0, half);
    f.secondHalf = rateOver(g.tests, n - half, n);
  }
  f.last.assign(std::make_move_iterator(g.last.begin()), std::make_move_iterator(g.last.end()));
  struct Ranked {
    const std::string* word;
    long long count;
    std::vector<std::uint32_t> key;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(g.words.size());
  for (const auto& [word, count] : g.words) ranked.push_back({&word, count, dictionaryKey(word)});
  const std::size_t top = std::min(kTopWords, ranked.size());
  std::partial_sort(
      ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(top), ranked.end(),
      [](const Ranked& a, const Ranked& b) { return a.count != b.count ? a.count > b.count : a.key < b.key; });
  for (std::size_t i = 0; i < top; ++i) f.misspelt.push_back({*ranked[i].word, ranked[i].count});
  return f;
}

// ---- Reading the file.

struct Loaded {
  enum class State { Read, Absent, NoFolder, Failed } state = State::Read;
  std::string path;
  std::string bytes;
  std::string why;
};

// The usual reasons in Polish, like the rest of the report; any other as the system says it.
std::string reason(int error) {
  switch (error) {
    case ENOENT: return "nie ma takiego pliku ani folderu";
    case EACCES:
    case EPERM: return "brak uprawnień";
    case EISDIR: return "to jest folder";
    case ENOTDIR: return "to nie jest folder";
    default: return std::strerror(error);
  }
}

std::string joined(const std::string& dir, std::string_view name) {
  return dir.empty() || dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
}

// The journal's name in the folder: as the trainer writes it, or in another letter case (a folder
// copied from a system that ignores case).
std::string journalName(const std::string& dir) {
  struct stat st {};
  if (::stat(joined(dir, kFileName).c_str(), &st) == 0) return std::string(kFileName);
  std::string found(kFileName);
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      if (isJournalName(e->d_name)) {
        found = e->d_name;
        break;
      }
    }
    ::closedir(d);
  }
  return found;
}

Loaded load(const std::string& dir) {
  Loaded l;
  struct stat st {};
  const bool found = ::stat(dir.c_str(), &st) == 0;
  if (!found || !S_ISDIR(st.st_mode)) {
    l.state = Loaded::State::NoFolder;
    l.path = dir;
    l.why = found ? "to nie jest folder" : reason(errno);
    return l;
  }
  l.path = joined(dir, journalName(dir));
  const int fd = ::open(l.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    l.state = errno == ENOENT ? Loaded::State::Absent : Loaded::State::Failed;
    l.why = reason(errno);
    return l;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    l.state = Loaded::State::Failed;
    l.why = "to nie jest zwykły plik";
    ::close(fd);
    return l;
  }
  l.bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == l.bytes.size()) l.bytes.resize(got + 65536);  // the file grew while it was read
    const ssize_t r = ::read(fd, l.bytes.data() + got, l.bytes.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      l.state = Loaded::State::Failed;
      l.why = reason(errno);
      break;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  l.bytes.resize(got);
  ::close(fd);
  return l;
}

void writeCsvLine(std::ostream& out, std::initializer_list<std::string_view> fields) {
  std::string line;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) line += ',';
    first = false;
    csv::appendField(line, f);
  }
  line += "\r\n";
  out << line;
}

std::string optionalDecimal(const std::optional<double>& v, char point) { return v ? decimal(*v, point) : ""; }

}  // namespace

std::string_view pluralForm(long long n, std::string_view one, std::string_view few, std::string_view many) {
  if (n == 1) return one;
  const long long lastTwo = n % 100, last = n % 10;
  if (last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14)) return few;
  return many;
}

Report summarise(std::string_view journal) {
  Report report;
  std::map<std::pair<std::string, std::size_t>, Group> groups;
  std::vector<std::string> fields;
  if (journal.starts_with("\xEF\xBB\xBF")) journal.remove_prefix(3);  // a spreadsheet's byte order mark
  while (!journal.empty()) {
    const std::size_t lf = journal.find('\n');
    std::string_view line = journal.substr(0, lf);
    journal.remove_prefix(lf == std::string_view::npos ? journal.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || isHeader(line)) continue;
    std::optional<Row> row = parseRow(line, fields);
    if (!row) {
      ++report.skipped;
      continue;
    }
    Group& g = groups[{row->user, kindIndex(row->kind)}];
    ++g.taken;
    if (row->outcome == Outcome::Finished) ++g.finished;
    g.wrong += row->wrong;
    g.answered += row->answered;
    g.hints += row->hints;
    g.tests.emplace_back(row->wrong, row->answered);
    for (const std::string& w : row->words) ++g.words[smallLetters(w)];
    g.last.push_back(std::move(*row));
    if (g.last.size() > kLastResults) g.last.pop_front();
  }
  for (auto& [key, g] : groups) report.groups.push_back(figuresOf(key.first, key.second, g));
  return report;
}

void writeText(const Report& report, std::string_view source, std::ostream& out) {
  out << "Wyniki testów z dziennika " << source << "\n";
  if (report.groups.empty()) out << "\nDziennik nie zawiera jeszcze żadnego wyniku.\n";
  for (const Figures& f : report.groups) {
    out << "\nUżytkownik: " << f.user << " (pisownia " << f.kind << ")\n";
    out << "  Testy: " << f.taken << ", ukończone: " << f.finished << "\n";
    out << "  Błędne litery na 100 luk: " << (f.wrongPer100 ? decimal(*f.wrongPer100, ',') : "brak luk") << "\n";
    out << "  Podpowiedzi na test: " << decimal(f.hintsPerTest, ',') << "\n";
    out << "  Zmiana od pierwszej do drugiej połowy testów: ";
    if (f.firstHalf && f.secondHalf) {
      out << "z " << decimal(*f.firstHalf, ',') << " na " << decimal(*f.secondHalf, ',')
          << " błędnych liter na 100 luk (" << signedDecimal(*f.secondHalf - *f.firstHalf, ',') << ")\n";
    } else {
      out << (f.taken < 2 ? "za mało testów" : "brak luk do porównania") << "\n";
    }
    out << "  Ostatnie wyniki:\n";
    for (const Row& r : f.last) {
      std::string when = r.time.substr(0, 16);
      when[10] = ' ';
      out << "    " << when << "  test " << padded(std::to_string(r.test), 4) << "  "
          << padded(outcomeText(r.outcome), 11) << "  luki "
          << padded(std::to_string(r.answered) + "/" + std::to_string(r.gaps), 7) << "  błędy "
          << padded(std::to_string(r.wrong), 3) << "  podpowiedzi " << padded(std::to_string(r.hints), 3) << "  "
          << r.seconds << " s\n";
    }
    if (f.misspelt.empty()) {
      out << "  Najczęściej mylone wyrazy: brak\n";
    } else {
      out << "  Najczęściej mylone wyrazy:\n";
      for (const Misspelling& m : f.misspelt) out << "    " << m.word << ": " << m.count << "\n";
    }
  }
  if (report.skipped > 0) {
    out << "\nPominięto " << report.skipped << " "
        << pluralForm(report.skipped, "uszkodzony wiersz", "uszkodzone wiersze", "uszkodzonych wierszy") << ".\n";
  }
}

void writeCsv(const Report& report, std::ostream& out) {
  writeCsvLine(out, {"użytkownik", "rodzaj", "testy", "ukończone", "błędne litery na 100 luk", "podpowiedzi na test",
                     "błędne litery na 100 luk w 1. połowie", "błędne litery na 100 luk w 2. połowie", "zmiana"});
  for (const Figures& f : report.groups) {
    const std::string change =
        f.firstHalf && f.secondHalf ? signedDecimal(*f.secondHalf - *f.firstHalf, '.') : std::string();
    writeCsvLine(out, {f.user, f.kind, std::to_string(f.taken), std::to_string(f.finished),
                       optionalDecimal(f.wrongPer100, '.'), decimal(f.hintsPerTest, '.'),
                       optionalDecimal(f.firstHalf, '.'), optionalDecimal(f.secondHalf, '.'), change});
  }
  out << "\r\n";
  writeCsvLine(out, {"użytkownik", "rodzaj", "czas", "test", "luki", "uzupełnione", "błędne litery", "podpowiedzi",
                     "wynik", "sekundy"});
  for (const Figures& f : report.groups)
    for (const Row& r : f.last)
      writeCsvLine(
          out, {f.user, f.kind, r.time, std::to_string(r.test), std::to_string(r.gaps), std::to_string(r.answered),
                std::to_string(r.wrong), std::to_string(r.hints), outcomeText(r.outcome), std::to_string(r.seconds)});
  out << "\r\n";
  writeCsvLine(out, {"użytkownik", "rodzaj", "wyraz", "błędy"});
  for (const Figures& f : report.groups)
    for (const Misspelling& m : f.misspelt) writeCsvLine(out, {f.user, f.kind, m.word, std::to_string(m.count)});
}

int printReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool asCsv = false;
  std::optional<std::string> folder;
  for (const std::string& a : args) {
    if (a == "--csv") {
      asCsv = true;
    } else if (a.starts_with("-") && a != "-") {
      err << "leksotron --wyniki: nieznana opcja " << a << "\n" << kUsage << "\n";
      return 2;
    } else if (folder) {
      err << "leksotron --wyniki: podaj najwyżej jeden folder\n" << kUsage << "\n";
      return 2;
    } else {
      folder = a;
    }
  }
  const std::string dir = folder.value_or(".");
  const Loaded l = load(dir);
  switch (l.state) {
    case Loaded::State::NoFolder: err << "leksotron --wyniki: " << l.path << ": " << l.why << "\n"; return 1;
    case Loaded::State::Failed:
      err << "leksotron --wyniki: nie można odczytać " << l.path << ": " << l.why << "\n";
      return 1;
    case Loaded::State::Absent:
      (asCsv ? err : out) << "W folderze " << dir << " nie ma jeszcze dziennika wyników (" << kFileName << ").\n";
      return 0;
    case Loaded::State::Read: break;
  }
  const Report report = summarise(l.bytes);
  if (asCsv) {
    writeCsv(report, out);
    if (report.skipped > 0)
      err << "leksotron --wyniki: pominięto " << report.skipped << " "
          << pluralForm(report.skipped, "uszkodzony wiersz", "uszkodzone wiersze", "uszkodzonych wierszy") << "\n";
  } else {
    writeText(report, l.path, out);
  }
  out.flush();
  return out ? 0 : 1;
}

}  // namespace lk::report
