// Writes sampled points of a curve as an SVG image with axes, grid and tick labels.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuzizi::calc {

struct Point {
    double x;
    double y;
};

// The points of a curve in runs: a sample that could not be evaluated ends a run, so the curve
// is not drawn across it. `title` is plain text (it is escaped here).
struct Curve {
    std::string title;
    double xFrom = 0.0;
    double xTo = 1.0;
    std::optional<std::pair<double, double>> yLimits;  // the range of values shown, when chosen
    std::vector<std::vector<Point>> runs;
};

// The SVG document of `curve`: one polyline per run, every point of a run in it.
std::string renderSvg(const Curve& curve);

}  // namespace zuzizi::calc
