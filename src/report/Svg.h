// A small writer of inline SVG for the report's charts: lines, points, text, every text escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk::report {

// Text and attribute values for HTML and SVG: & < > " ' as references, and whatever a terminal or a
// reader would act on shown visibly (as visible() does), so that a journal's text stays text.
std::string htmlText(std::string_view text);

class Svg {
 public:
  Svg(double width, double height, std::string_view cssClass, std::string_view label);
  void line(double x1, double y1, double x2, double y2, std::string_view cssClass);
  void polyline(const std::vector<std::pair<double, double>>& points, std::string_view colour, double width);
  void circle(double x, double y, double r, std::string_view colour, std::string_view title);
  // anchor: "start", "middle" or "end".
  void text(double x, double y, std::string_view text, std::string_view anchor, std::string_view cssClass);
  std::string finish();

 private:
  std::string out_;
};

}  // namespace lk::report
