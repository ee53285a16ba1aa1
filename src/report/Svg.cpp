#include "report/Svg.h"

#include <cmath>

#include "report/Report.h"

namespace lk::report {

namespace {

// A coordinate with one decimal, never in a locale's form.
std::string coordinate(double v) {
  const long long tenths = std::llround(v * 10);
  std::string out = tenths < 0 ? "-" : "";
  const long long a = tenths < 0 ? -tenths : tenths;
  out += std::to_string(a / 10);
  if (a % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + a % 10);
  }
  return out;
}

}  // namespace

std::string htmlText(std::string_view text) {
  const std::string shown = visible(text);
  std::string out;
  out.reserve(shown.size());
  for (char c : shown) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

Svg::Svg(double width, double height, std::string_view cssClass, std::string_view label) {
  out_ = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"" + htmlText(cssClass) + "\" width=\"" + coordinate(width) +
         "\" height=\"" + coordinate(height) + "\" viewBox=\"0 0 " + coordinate(width) + " " + coordinate(height) +
         "\" role=\"img\" aria-label=\"" + htmlText(label) + "\">";
}

void Svg::line(double x1, double y1, double x2, double y2, std::string_view cssClass) {
  out_ += "<line class=\"" + htmlText(cssClass) + "\" x1=\"" + coordinate(x1) + "\" y1=\"" + coordinate(y1) +
          "\" x2=\"" + coordinate(x2) + "\" y2=\"" + coordinate(y2) + "\"/>";
}

void Svg::polyline(const std::vector<std::pair<double, double>>& points, std::string_view colour, double width) {
  out_ += "<polyline fill=\"none\" stroke=\"" + htmlText(colour) + "\" stroke-width=\"" + coordinate(width) +
          "\" points=\"";
  bool first = true;
  for (const auto& [x, y] : points) {
    if (!first) out_ += ' ';
    first = false;
    out_ += coordinate(x) + "," + coordinate(y);
  }
  out_ += "\"/>";
}

void Svg::circle(double x, double y, double r, std::string_view colour, std::string_view title) {
  out_ += "<circle cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(y) + "\" r=\"" + coordinate(r) + "\" fill=\"" +
          htmlText(colour) + "\"><title>" + htmlText(title) + "</title></circle>";
}

void Svg::text(double x, double y, std::string_view text, std::string_view anchor, std::string_view cssClass) {
  out_ += "<text class=\"" + htmlText(cssClass) + "\" x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) +
          "\" text-anchor=\"" + htmlText(anchor) + "\">" + htmlText(text) + "</text>";
}

std::string Svg::finish() {
  out_ += "</svg>";
  return std::move(out_);
}

}  // namespace lk::report
