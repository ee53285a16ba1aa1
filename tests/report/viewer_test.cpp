// The page and the workbook in the programs a teacher opens them with: the page in a headless
// Chromium (the DOM it built, a screenshot) and HTML Tidy, the workbook in openpyxl and LibreOffice.
// A program that is missing skips its test with the reason, except in CI, where it fails.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "report/Report.h"

namespace lk::report {
namespace {

namespace fs = std::filesystem;

#define LK_NEED(tool)                                                                                    \
  do {                                                                                                   \
    if (!found(tool)) {                                                                                  \
      if (::getenv("CI") != nullptr) FAIL() << tool << " is not installed (tools/install-deps.sh test)"; \
      GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh test installs it)";              \
    }                                                                                                    \
  } while (0)

bool found(const std::string& tool) {
  if (tool.find('/') != std::string::npos) return ::access(tool.c_str(), X_OK) == 0;
  const char* path = ::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && ::access((d + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// A command's standard output and its exit status (-1 when it did not exit).
struct Ran {
  int status = -1;
  std::string out;
};

Ran run(const std::string& command) {
  Ran r;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[8192];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Three pupils over a week; «Nowak, Ola» and the third one's name carry markup, quotes and control
// bytes, as a hostile pupil's LOGNAME would.
const std::string kHostile = "<script>alert(1)</script>\"&'\x01\x1b[2J";
const std::string kJournal =
    "2024-05-06T10:00:00+02:00,ala,u/ó,1,10,10,4,0,ukończony,60,góra Ósemka\r\n"
    "2024-05-07T10:00:00+02:00,ala,u/ó,2,10,10,2,1,ukończony,50,góra\r\n"
    "2024-05-08T10:00:00+02:00,ala,rz/ż,3,10,10,5,2,ukończony,70,może rzeka\r\n"
    "2024-05-09T10:00:00+02:00,ala,rz/ż,4,10,10,1,0,ukończony,40,może\r\n"
    "2024-05-10T10:00:00+02:00,ala,u/ó,5,10,10,1,0,ukończony,45,Hubert\r\n"
    "2024-05-06T11:00:00+02:00,\"Nowak, Ola\",ch/h,1,8,8,2,0,ukończony,30,herbata\r\n"
    "2024-05-09T11:00:00+02:00,\"Nowak, Ola\",ch/h,2,8,4,1,1,przerwany,20,chór\r\n"
    "2024-05-07T12:00:00+02:00,\"" +
    std::string("<script>alert(1)</script>\"\"&'\x01\x1b[2J") +
    "\",u/ó,1,10,10,3,0,ukończony,60,\"<b>góra</b> \"\"x\"\"\"\r\n"
    "2024-05-08T12:00:00+02:00,\"" +
    std::string("<script>alert(1)</script>\"\"&'\x01\x1b[2J") + "\",u/ó,2,10,10,2,0,ukończony,60,góra\r\n";

class Viewers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lk-viewers-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    std::ofstream(dir / "WYNIKI.CSV", std::ios::binary) << kJournal;
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path page(const std::string& journal = kJournal) {
    std::ofstream(dir / "WYNIKI.CSV", std::ios::binary | std::ios::trunc) << journal;
    std::ostringstream out, err;
    EXPECT_EQ(printReport({"--html", "-o", (dir / "klasa.html").string(), dir.string()}, out, err), 0) << err.str();
    return dir / "klasa.html";
  }
  std::string chromium(const std::string& what) {
    return "chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --user-data-dir=" +
           quoted(dir / "profile") + " " + what + " 2>/dev/null";
  }

  fs::path dir;
};

TEST_F(Viewers, TheBrowserBuildsTheTablesAndTheChartsAndKeepsHostileTextAsText) {
  LK_NEED("chromium");
  const fs::path html = page();
  const Ran r = run(chromium("--dump-dom 'file://" + html.string() + "'"));
  ASSERT_EQ(r.status, 0);
  const std::string& dom = r.out;
  // The overview: a row per pupil; then a section per pupil with its chart.
  EXPECT_EQ(occurrences(dom, "<table class=\"overview\">"), 1u) << dom;
  EXPECT_EQ(occurrences(dom, "<section class=\"pupil\">"), 3u);
  EXPECT_EQ(occurrences(dom, "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\""), 3u);
  // A trend line per cell that has tests: ala u/ó and rz/ż, Ola ch/h, the third pupil u/ó.
  EXPECT_EQ(occurrences(dom, "class=\"trend\""), 4u);
  // The four trends, a chart line per kind a pupil took (ala two, the others one) and its legend.
  EXPECT_EQ(occurrences(dom, "<polyline "), 4u + 4u + 4u);
  // One point per test with a rate (Ola's second test answered gaps too): nine tests in all.
  EXPECT_EQ(occurrences(dom, "<circle "), 9u);
  // The points labelled with their test numbers: ala's u/ó line holds tests 1, 2 and 5.
  EXPECT_NE(dom.find("<title>test 5, 10.05.2024: 10,0 na 100 luk</title>"), std::string::npos) << dom;
  // The hostile name stands as text in the heading; no script element came of it.
  EXPECT_EQ(occurrences(dom, "<script"), 0u);
  EXPECT_NE(dom.find("<h2>&lt;script&gt;alert(1)&lt;/script&gt;\"&amp;'\\x01\\x1b[2J</h2>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<td>&lt;b&gt;góra&lt;/b&gt;</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td>Ósemka</td>"), std::string::npos);
  EXPECT_NE(dom.find("<h2>Nowak, Ola</h2>"), std::string::npos);
}

// Pixels of the charts' line colours in a PNG screenshot, below a given row: decoded by a few lines
// of Python (zlib and the PNG filters), so that the test needs no image library.
constexpr const char* kCountPixels = R"PY(
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
below = int(sys.argv[2])
pos, idat, w, h = 8, b'', 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        w, h, depth, colour = struct.unpack('>IIBB', body[:10])
        bpp = {2: 3, 6: 4}[colour]
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
stride = w * bpp
prev = bytearray(stride)
colours = [(0x1f, 0x5f, 0xa8), (0xc0, 0x39, 0x2b), (0x1e, 0x84, 0x49)]
counts = [0, 0, 0]
for y in range(h):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    prev = line
    if y < below:
        continue
    for x in range(w):
        px = line[x * bpp:x * bpp + 3]
        for k, col in enumerate(colours):
            if all(abs(px[j] - col[j]) < 40 for j in range(3)):
                counts[k] += 1
print(' '.join(map(str, counts)))
)PY";

TEST_F(Viewers, TheScreenshotShowsTheChartDrawn) {
  LK_NEED("chromium");
  LK_NEED("/usr/bin/python3");
  // One pupil: the overview is one row, the chart lies below its first 250 pixels.
  const fs::path html = page(kJournal.substr(0, kJournal.find("2024-05-06T11")));
  const fs::path png = dir / "shot.png";
  ASSERT_EQ(run(chromium("--window-size=900,900 --hide-scrollbars --screenshot=" + quoted(png) + " 'file://" +
                         html.string() + "'"))
                .status,
            0);
  ASSERT_TRUE(fs::exists(png));
  std::ofstream(dir / "count.py") << kCountPixels;
  const Ran r = run("/usr/bin/python3 " + quoted(dir / "count.py") + " " + quoted(png) + " 250");
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream counts(r.out);
  long uo = 0, chh = 0, rzz = 0;
  counts >> uo >> chh >> rzz;
  // ala's lines of u/ó (blue) and rz/ż (green) are drawn; she took no ch/h test (red: the legend only).
  EXPECT_GT(uo, 300) << r.out;
  EXPECT_GT(rzz, 150) << r.out;
  EXPECT_LT(chh, uo) << r.out;
}

// Tests taken minutes apart lie on one spot of a chart: their numbers share a label, and in the browser
// no two labels of a chart cover each other, while every test's number still stands in one. A script
// put at the end of a copy of the page measures the labels as the browser lays them out.
TEST_F(Viewers, TheTestNumbersOfACrowdedChartStandClearOfEachOther) {
  LK_NEED("chromium");
  std::string crowded;
  const int uo[] = {4, 4, 3, 4, 4, 2}, rz[] = {4, 3, 4};
  for (int i = 1; i <= 6; ++i)
    crowded += "2024-05-06T10:0" + std::to_string(i) + ":00+02:00,ala,u/ó," + std::to_string(i) + ",10,10," +
               std::to_string(uo[i - 1]) + ",0,ukończony,60,góra\r\n";
  for (int i = 1; i <= 3; ++i)
    crowded += "2024-05-06T10:0" + std::to_string(i) + ":30+02:00,ala,rz/ż," + std::to_string(i + 6) + ",10,10," +
               std::to_string(rz[i - 1]) + ",0,ukończony,60,może\r\n";
  crowded += "2024-05-09T10:00:00+02:00,ala,u/ó,12,10,10,1,0,ukończony,45,Hubert\r\n";
  const fs::path html = page(crowded);
  std::ifstream in(html, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  const std::size_t end = text.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  text.insert(end, R"JS(<script>
const found = [];
for (const svg of document.querySelectorAll('svg.chart')) {
  const boxes = [...svg.querySelectorAll('text.label')].map(t => [t.textContent, t.getBBox()]);
  let overlaps = 0;
  for (let i = 0; i < boxes.length; ++i)
    for (let j = i + 1; j < boxes.length; ++j) {
      const a = boxes[i][1], b = boxes[j][1];
      if (a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height) ++overlaps;
    }
  found.push('overlaps ' + overlaps + ': ' + boxes.map(b => b[0]).join(' | '));
}
const pre = document.createElement('pre');
pre.id = 'measured';
pre.textContent = found.join('\n');
document.body.appendChild(pre);
</script>)JS");
  std::ofstream(dir / "measured.html", std::ios::binary) << text;
  const Ran r = run(chromium("--dump-dom 'file://" + (dir / "measured.html").string() + "'"));
  ASSERT_EQ(r.status, 0);
  const std::string mark = "<pre id=\"measured\">";
  const std::size_t from = r.out.find(mark);
  ASSERT_NE(from, std::string::npos) << r.out;
  const std::string measured = r.out.substr(from + mark.size(), r.out.find("</pre>", from) - from - mark.size());
  ASSERT_EQ(measured.rfind("overlaps 0: ", 0), 0u) << measured;
  std::vector<int> shown;
  std::string numbers = measured.substr(12);
  for (char& c : numbers)
    if (c < '0' || c > '9') c = ' ';
  std::istringstream each(numbers);
  for (int n; each >> n;) shown.push_back(n);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12})) << measured;
}

TEST_F(Viewers, PrintsOnA4WithTheOverviewFirstAndAPagePerPupil) {
  LK_NEED("chromium");
  const fs::path html = page();
  const fs::path pdf = dir / "klasa.pdf";
  ASSERT_EQ(
      run(chromium("--no-pdf-header-footer --print-to-pdf=" + quoted(pdf) + " 'file://" + html.string() + "'")).status,
      0);
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each page of the PDF names its size: A4 in points (210 x 297 mm). The small class fits a page
  // each: the overview and three pupils.
  const std::size_t pages = occurrences(bytes, "/MediaBox [0 0 594.95996 841.91998]");
  EXPECT_EQ(pages, 4u);
  EXPECT_EQ(occurrences(bytes, "/MediaBox"), pages);
}

TEST_F(Viewers, TidyFindsNoErrorInThePage) {
  LK_NEED("tidy");
  const fs::path html = page();
  const Ran r = run("tidy -errors -quiet " + quoted(html) + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
}

// Each table read by Python's csv module, as pandas and the like read CSV: one header and the same
// number of fields in every row, whatever commas, quotes and formulas the names and words hold.
constexpr const char* kFieldCounts = R"PY(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
print(len(rows), sorted(set(len(r) for r in rows)), sum(r[0] == "'=1+2,\"x\"" for r in rows))
)PY";

TEST_F(Viewers, EveryTableHasTheSameFieldsInEveryRow) {
  LK_NEED("/usr/bin/python3");
  std::ofstream(dir / "fields.py") << kFieldCounts;
  std::ofstream(dir / "WYNIKI.CSV", std::ios::binary | std::ios::app)
      << "2024-05-11T10:00:00+02:00,\"=1+2,\"\"x\"\"\",u/ó,1,10,10,1,0,ukończony,60,\"@a,b\"\r\n";
  struct Expected {
    std::string option;
    std::string shape;  // rows, the field counts, the rows of the pupil named like a formula
  };
  // The tables hold 5 pupils' figures, 10 results and 11 words, the header above them.
  for (const Expected& e : {Expected{"--csv", "6 [9] 1\n"}, Expected{"--csv=wyniki", "11 [10] 1\n"},
                            Expected{"--csv=wyrazy", "12 [4] 1\n"}}) {
    std::ostringstream out, err;
    ASSERT_EQ(printReport({e.option, "-o", (dir / "t.csv").string(), dir.string()}, out, err), 0) << err.str();
    const Ran r = run("/usr/bin/python3 " + quoted(dir / "fields.py") + " " + quoted(dir / "t.csv"));
    EXPECT_EQ(r.out, e.shape) << e.option;
  }
}

// The workbook as openpyxl reads it: each sheet's name, frozen row, filter, and every cell's value
// with its type.
constexpr const char* kDumpWorkbook = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print('sheet', ws.title, ws.freeze_panes, ws.auto_filter.ref)
    for row in ws.iter_rows(values_only=True):
        print('|'.join(type(v).__name__ + ':' + str(v) for v in row))
)PY";

TEST_F(Viewers, OpenpyxlReadsTheSheetsWithNumbersAndTimes) {
  LK_NEED("/usr/bin/python3");
  if (run("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null").status != 0) {
    if (::getenv("CI") != nullptr) FAIL() << "python3-openpyxl is not installed";
    GTEST_SKIP() << "python3-openpyxl is not installed (tools/install-deps.sh test installs it)";
  }
  std::ostringstream out, err;
  ASSERT_EQ(printReport({"--xlsx", (dir / "klasa.xlsx").string(), dir.string()}, out, err), 0) << err.str();
  std::ofstream(dir / "dump.py") << kDumpWorkbook;
  const Ran r = run("/usr/bin/python3 " + quoted(dir / "dump.py") + " " + quoted(dir / "klasa.xlsx"));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string& d = r.out;
  EXPECT_NE(d.find("sheet Podsumowanie A2 A1:I5\n"), std::string::npos) << d;
  EXPECT_NE(d.find("sheet Wyniki A2 A1:J10\n"), std::string::npos) << d;
  EXPECT_NE(d.find("sheet Wyrazy A2 A1:D"), std::string::npos) << d;
  EXPECT_LT(d.find("sheet Podsumowanie"), d.find("sheet Wyniki"));
  EXPECT_LT(d.find("sheet Wyniki"), d.find("sheet Wyrazy"));
  // Figures as numbers: ala in u/ó, 7 wrong letters of 30 gaps, 1 hint in 3 tests.
  EXPECT_NE(d.find("str:ala|str:u/ó|int:3|int:3|float:23.3|float:0.3|int:40|int:10|int:-30\n"), std::string::npos) << d;
  EXPECT_NE(d.find("str:Nowak, Ola|str:ch/h|datetime:2024-05-09 11:00:00|int:2|int:8|int:4|int:1|int:1|"
                   "str:przerwany|int:20\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("str:ala|str:u/ó|str:góra|int:2\n"), std::string::npos) << d;
  EXPECT_NE(d.find("str:ala|str:u/ó|str:Hubert|int:1\n"), std::string::npos) << d;
  // A hostile name is a string, never a formula; its control bytes shown.
  EXPECT_NE(d.find("str:<script>alert(1)</script>\"&'\\x01\\x1b[2J|str:u/ó|int:2"), std::string::npos) << d;
}

TEST_F(Viewers, LibreOfficeConvertsTheWorkbookToTheSameFigures) {
  LK_NEED("soffice");
  std::ostringstream out, err;
  ASSERT_EQ(printReport({"--xlsx", (dir / "klasa.xlsx").string(), dir.string()}, out, err), 0) << err.str();
  // UTF-8 (76), comma-separated, the first sheet.
  const Ran r = run("cd " + quoted(dir) + " && LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME=" + quoted(dir) +
                    " soffice -env:UserInstallation=file://" + (dir / "office").string() +
                    " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir " +
                    quoted(dir / "csv") + " klasa.xlsx >/dev/null 2>&1");
  ASSERT_EQ(r.status, 0);
  std::ifstream in(dir / "csv" / "klasa.csv", std::ios::binary);
  std::stringstream csv;
  csv << in.rdbuf();
  std::vector<std::string> lines;
  for (std::string l; std::getline(csv, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  // The rows as the CSV table of the report has them, texts in quotes as LibreOffice writes them.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "\"użytkownik\",\"rodzaj\",\"testy\",\"ukończone\",\"błędne litery na 100 luk\","
                       "\"podpowiedzi na test\",\"błędne litery na 100 luk w 1. połowie\","
                       "\"błędne litery na 100 luk w 2. połowie\",\"zmiana\"",
                       "\"ala\",\"u/ó\",3,3,23.3,0.3,40.0,10.0,-30.0",
                       "\"ala\",\"rz/ż\",2,2,30.0,1.0,50.0,10.0,-40.0",
                       "\"Nowak, Ola\",\"ch/h\",2,1,25.0,0.5,25.0,25.0,0.0",
                       "\"<script>alert(1)</script>\"\"&'\\x01\\x1b[2J\",\"u/ó\",2,2,25.0,0.0,30.0,20.0,-10.0",
                   }))
      << csv.str();
}

}  // namespace
}  // namespace lk::report
