// The page of the class: the overview on the first A4 page, then a page per pupil with a chart of
// each kind, the last results with their hints, the words most often missed and the review items.
// One file: the styles inline, the charts inline SVG, no script.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "report/Format.h"
#include "report/Report.h"
#include "report/Svg.h"
#include "review/Log.h"

namespace lk::report {

using namespace lk::journal;

namespace {

constexpr std::array<std::string_view, 3> kKinds = {"u/ó", "ch/h", "rz/ż"};
constexpr std::array<std::string_view, 3> kColours = {"#1f5fa8", "#c0392b", "#1e8449"};

std::size_t kindIndex(std::string_view kind) {
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i] == kind) return i;
  return 0;
}

constexpr std::string_view kStyle =
    "@page{size:A4;margin:15mm}"
    "body{font-family:'DejaVu Sans',Arial,sans-serif;font-size:10pt;color:#222;margin:0 auto;max-width:180mm}"
    "h1{font-size:16pt}h2{font-size:14pt;margin-top:0}h3{font-size:11pt;margin:4mm 0 1mm}"
    // A heading stays with what it heads, never alone at the foot of a printed page.
    "h3{break-after:avoid;page-break-after:avoid}"
    "table{border-collapse:collapse;margin:1mm 0 3mm}"
    "th,td{border:1px solid #999;padding:1mm 2mm;text-align:left;vertical-align:top}"
    "td.n{text-align:right}thead th{background:#eee}"
    ".pupil{break-before:page;page-break-before:always}"
    ".pupil table,.chart{break-inside:avoid;page-break-inside:avoid}"
    ".axis{stroke:#444;stroke-width:1}.grid{stroke:#ccc;stroke-width:0.5}"
    "text{font-size:9px;fill:#333}text.label{font-size:8px}"
    ".notice{color:#7a4b00}"
    // The overview fills the width in columns of their own, a long name broken anywhere; in print a
    // pixel each side keeps the table's outer border inside the page.
    "table.overview{width:100%;table-layout:fixed}table.overview th:first-child{width:28%}"
    "th,td{overflow-wrap:anywhere}"
    "@media print{body{max-width:none;padding:0 1px}}";

std::string rateText(const std::optional<double>& v) { return v ? decimal(*v, ',') : "brak luk"; }

std::optional<double> pointRate(const Point& p) {
  if (p.answered == 0) return std::nullopt;
  return 100.0 * static_cast<double>(p.wrong) / static_cast<double>(p.answered);
}

// The calendar day of a moment in local seconds, as the review dates its days.
std::string dateText(std::int64_t localSeconds) {
  const std::int64_t day = (localSeconds >= 0 ? localSeconds : localSeconds - 86399) / 86400;
  return review::dateText(day);
}

std::string testLabel(const Point& p) {
  return p.firstTest == p.lastTest || p.tests == 1 ? std::to_string(p.firstTest)
                                                   : std::to_string(p.firstTest) + "–" + std::to_string(p.lastTest);
}

// The small line of a cell of the overview: the rate test by test, higher is worse.
std::string trend(const Figures& f) {
  std::vector<double> rates;
  for (const Point& p : f.series)
    if (auto r = pointRate(p)) rates.push_back(*r);
  Svg svg(80, 20, "trend", "trend: błędne litery na 100 luk, test po teście");
  if (rates.size() >= 2) {
    const double top = std::max(10.0, *std::max_element(rates.begin(), rates.end()));
    std::vector<std::pair<double, double>> pts;
    for (std::size_t i = 0; i < rates.size(); ++i)
      pts.emplace_back(2 + 76.0 * static_cast<double>(i) / static_cast<double>(rates.size() - 1),
                       18 - 16 * rates[i] / top);
    svg.polyline(pts, kColours[kindIndex(f.kind)], 1.2);
  }
  return svg.finish();
}

// Where the test numbers of a chart go. Each label is tried above its point, below it, then further
// away on either side, and takes the first place that covers no label placed before and stays inside
// the chart; one that finds none is left out (its points' titles still say it). Sizes are those of
// the 8 px labels: a digit, a comma, a blank or a dash is at most 5.1 px wide.
class LabelLayout {
 public:
  LabelLayout(double left, double right, double top, double bottom)
      : left_(left), right_(right), top_(top), bottom_(bottom) {}

  // The centre and the baseline where `text` stands for a point at x, y; nothing when it has no room.
  std::optional<std::pair<double, double>> place(double x, double y, std::string_view text) {
    constexpr double kAbove = 6.5, kBelow = 1.5, kGap = 1;
    constexpr std::array<double, 6> kBaselines = {-5, 11, -14, 20, -23, 29};
    const double half = 5.1 * static_cast<double>(characters(text)) / 2 + kGap;
    const double cx = std::clamp(x, left_ + half, std::max(left_ + half, right_ - half));
    for (const double dy : kBaselines) {
      const Box b{cx - half, y + dy - kAbove - kGap, cx + half, y + dy + kBelow + kGap};
      if (b.left < left_ || b.right > right_ || b.top < top_ || b.bottom > bottom_) continue;
      if (std::any_of(taken_.begin(), taken_.end(), [&](const Box& o) { return o.overlaps(b); })) continue;
      taken_.push_back(b);
      return std::pair{cx, y + dy};
    }
    return std::nullopt;
  }

 private:
  struct Box {
    double left, top, right, bottom;
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
  };
  static std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  }
  double left_, right_, top_, bottom_;
  std::vector<Box> taken_;
};

// A pupil's chart: wrong letters per 100 gaps over time, a line per kind, each point its test number.
// Points of a line that fall on one spot (tests minutes apart with the same result) share a label.
std::string chart(const std::string& user, const std::vector<const Figures*>& kinds) {
  constexpr double kW = 640, kH = 250, kLeft = 44, kRight = 16, kTop = 14, kBottom = 40;
  std::int64_t from = INT64_MAX, to = INT64_MIN;
  double top = 10;
  for (const Figures* f : kinds)
    for (const Point& p : f->series) {
      from = std::min(from, p.when);
      to = std::max(to, p.when);
      if (auto r = pointRate(p)) top = std::max(top, *r);
    }
  top = std::ceil(top / 10) * 10;
  if (from == INT64_MAX) from = to = 0;
  // Over a few days the axis runs from the midnight before the first test to the one after the last,
  // with a tick at each: ticks between would repeat a date. Over longer times five ticks, a day or
  // more apart, are dated each.
  constexpr std::int64_t kDay = 86400;
  const auto midnight = [](std::int64_t t) { return (t >= 0 ? t : t - (kDay - 1)) / kDay * kDay; };
  std::vector<std::int64_t> ticks;
  if (to - from < 4 * kDay) {
    from = midnight(from);
    to = midnight(to) + kDay;
    for (std::int64_t t = from; t <= to; t += kDay) ticks.push_back(t);
  } else {
    for (int i = 0; i <= 4; ++i) ticks.push_back(from + (to - from) * i / 4);
  }
  const double plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
  auto x = [&](std::int64_t t) {
    return kLeft + plotW * static_cast<double>(t - from) / static_cast<double>(to - from);
  };
  auto y = [&](double r) { return kTop + plotH * (1 - r / top); };
  Svg svg(kW, kH, "chart", "wykres: błędne litery na 100 luk, " + user);
  for (int i = 0; i <= 4; ++i) {
    const double v = top * i / 4;
    svg.line(kLeft, y(v), kW - kRight, y(v), "grid");
    svg.text(kLeft - 4, y(v) + 3, decimal(v, ','), "end", "tick");
  }
  svg.line(kLeft, kTop, kLeft, kTop + plotH, "axis");
  svg.line(kLeft, kTop + plotH, kW - kRight, kTop + plotH, "axis");
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const std::int64_t t = ticks[i];
    svg.line(x(t), kTop + plotH, x(t), kTop + plotH + 3, "axis");
    svg.text(x(t), kTop + plotH + 13, dateText(t), i == 0 ? "start" : i + 1 == ticks.size() ? "end" : "middle", "tick");
  }
  LabelLayout labels(kLeft, kW - kRight, 0, kTop + plotH);
  double legend = kLeft;
  for (const Figures* f : kinds) {
    const std::string_view colour = kColours[kindIndex(f->kind)];
    // The line goes along the axis: rows from machines whose clocks disagree come in any order.
    std::vector<const Point*> inTime;
    for (const Point& p : f->series) inTime.push_back(&p);
    std::stable_sort(inTime.begin(), inTime.end(), [](const Point* a, const Point* b) { return a->when < b->when; });
    std::vector<std::pair<double, double>> pts;
    for (const Point* p : inTime)
      if (auto r = pointRate(*p)) pts.emplace_back(x(p->when), y(*r));
    if (pts.size() >= 2) svg.polyline(pts, colour, 1.5);
    struct Spot {
      double x, y;
      std::vector<std::string> tests;
      // Up to four numbers each; more as the first and the last, their titles saying the rest.
      std::string label() const {
        if (tests.size() > 4) return tests.front() + ", …, " + tests.back();
        std::string all = tests.front();
        for (std::size_t i = 1; i < tests.size(); ++i) all += ", " + tests[i];
        return all;
      }
    };
    std::vector<Spot> spots;
    for (const Point& p : f->series) {
      const auto r = pointRate(p);
      if (!r) continue;
      const double px = x(p.when), py = y(*r);
      svg.circle(px, py, 2.5, colour,
                 "test " + testLabel(p) + ", " + dateText(p.when) + ": " + decimal(*r, ',') + " na 100 luk");
      const auto same = std::find_if(spots.begin(), spots.end(),
                                     [&](const Spot& o) { return std::abs(o.x - px) < 3 && std::abs(o.y - py) < 3; });
      if (same != spots.end())
        same->tests.push_back(testLabel(p));
      else
        spots.push_back({px, py, {testLabel(p)}});
    }
    for (const Spot& spot : spots)
      if (const auto at = labels.place(spot.x, spot.y, spot.label()))
        svg.text(at->first, at->second, spot.label(), "middle", "label k" + std::to_string(kindIndex(f->kind)));
    svg.line(legend, kH - 8, legend + 16, kH - 8, "axis");
    svg.polyline({{legend, kH - 8}, {legend + 16, kH - 8}}, colour, 3);
    svg.text(legend + 20, kH - 5, "pisownia " + std::string(f->kind), "start", "tick");
    legend += 110;
  }
  return svg.finish();
}

void overview(const Report& report, std::string_view source, std::ostream& out) {
  out << "<section class=\"overview\">\n<h1>Wyniki testów ortograficznych</h1>\n<p>Dziennik: " << htmlText(source)
      << "</p>\n";
  if (report.groups.empty()) {
    out << "<p>Dziennik nie zawiera jeszcze żadnego wyniku.</p>\n";
  } else {
    out << "<table class=\"overview\">\n<thead><tr><th>Użytkownik</th>";
    for (std::string_view k : kKinds) out << "<th>pisownia " << k << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < report.groups.size();) {
      const std::string& user = report.groups[i].user;
      std::array<const Figures*, 3> cells{};
      for (; i < report.groups.size() && report.groups[i].user == user; ++i)
        cells[kindIndex(report.groups[i].kind)] = &report.groups[i];
      out << "<tr><th>" << htmlText(user) << "</th>";
      for (const Figures* f : cells) {
        if (!f) {
          out << "<td>—</td>";
          continue;
        }
        out << "<td>testy: " << f->taken << "<br>ukończone: " << f->finished << "<br>" << rateText(f->wrongPer100)
            << " błędnych liter na 100 luk<br>zmiana: ";
        if (f->firstHalf && f->secondHalf)
          out << signedDecimal(*f->secondHalf - *f->firstHalf, ',');
        else
          out << (f->taken < 2 ? "za mało testów" : "brak luk");
        out << "<br>" << trend(*f) << "</td>";
      }
      out << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";
  }
  if (report.skipped > 0)
    out << "<p class=\"notice\">Pominięto " << report.skipped << " "
        << pluralForm(report.skipped, "uszkodzony wiersz", "uszkodzone wiersze", "uszkodzonych wierszy")
        << " dziennika.</p>\n";
  if (report.rowsOfPupilsLeftOut > 0)
    out << "<p class=\"notice\">Pominięto " << report.rowsOfPupilsLeftOut << " "
        << pluralForm(report.rowsOfPupilsLeftOut, "wiersz", "wiersze", "wierszy") << " użytkowników spoza pierwszych "
        << kMaxPupils << ".</p>\n";
  if (report.rareWordsLeftOut)
    out << "<p class=\"notice\">Wyrazów było więcej, niż raport liczy: rzadkie pominięto, liczby mogą być "
           "zawyżone.</p>\n";
  out << "</section>\n";
}

void pupil(const Report& report, const std::vector<const Figures*>& kinds, std::ostream& out) {
  const std::string& user = kinds.front()->user;
  out << "<section class=\"pupil\">\n<h2>" << htmlText(user) << "</h2>\n";
  out << "<div class=\"chart\"><h3>Błędne litery na 100 luk, test po teście</h3>\n" << chart(user, kinds) << "</div>\n";
  for (const Figures* f : kinds) {
    out << "<h3>Pisownia " << f->kind << "</h3>\n<p>Testy: " << f->taken << ", ukończone: " << f->finished
        << "; błędne litery na 100 luk: " << rateText(f->wrongPer100)
        << "; podpowiedzi na test: " << decimal(f->hintsPerTest, ',') << "</p>\n";
    out << "<table class=\"results\">\n<thead><tr><th>Czas</th><th>Test</th><th>Wynik</th><th>Luki</th>"
           "<th>Błędy</th><th>Podpowiedzi</th><th>Sekundy</th></tr></thead>\n<tbody>\n";
    for (const Row& r : f->last) {
      std::string when = r.time.substr(0, 16);
      when[10] = ' ';
      out << "<tr><td>" << when << "</td><td class=\"n\">" << r.test << "</td><td>" << outcomeText(r.outcome)
          << "</td><td class=\"n\">" << r.answered << "/" << r.gaps << "</td><td class=\"n\">" << r.wrong
          << "</td><td class=\"n\">" << r.hints << "</td><td class=\"n\">" << r.seconds << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
    if (f->misspelt.empty()) {
      out << "<p>Najczęściej mylone wyrazy: brak</p>\n";
    } else {
      out << "<table class=\"words\">\n<thead><tr><th>Najczęściej mylone wyrazy</th><th>Błędy</th></tr></thead>\n"
             "<tbody>\n";
      for (const Misspelling& m : f->misspelt)
        out << "<tr><td>" << htmlText(m.word) << "</td><td class=\"n\">" << m.count << "</td></tr>\n";
      out << "</tbody>\n</table>\n";
      if (f->rareWordsLeftOut) out << "<p class=\"notice\">Rzadkie wyrazy pominięto; liczby mogą być zawyżone.</p>\n";
    }
  }
  // ---- Review items: present only when the review feature filled Report::review for this pupil.
  if (const auto it = report.review.find(user); it != report.review.end()) {
    const ReviewItems& r = it->second;
    out << "<h3>Powtórki</h3>\n<p>Do powtórki: " << r.due << "; opanowane: " << r.learnt << "</p>\n";
    if (!r.dueWords.empty()) {
      out << "<ul class=\"review\">";
      for (const std::string& w : r.dueWords) out << "<li>" << htmlText(w) << "</li>";
      out << "</ul>\n";
    }
  }
  out << "</section>\n";
}

}  // namespace

void writeHtml(const Report& report, std::string_view source, std::ostream& out) {
  out << "<!DOCTYPE html>\n<html lang=\"pl\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>Wyniki testów ortograficznych</title>\n<style>"
      << kStyle;
  // A chart's test numbers in the colour of their line.
  for (std::size_t k = 0; k < kColours.size(); ++k) out << "text.k" << k << "{fill:" << kColours[k] << "}";
  out << "</style>\n</head>\n<body>\n";
  overview(report, source, out);
  for (std::size_t i = 0; i < report.groups.size();) {
    std::vector<const Figures*> kinds;
    const std::string& user = report.groups[i].user;
    for (; i < report.groups.size() && report.groups[i].user == user; ++i) kinds.push_back(&report.groups[i]);
    pupil(report, kinds, out);
  }
  out << "</body>\n</html>\n";
}

}  // namespace lk::report
