// Writes sampled points of a curve as an SVG image with axes, grid and tick labels.
#include "svg_plot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <tuple>

#include "text.h"

namespace zuzizi::calc {
namespace {

// Turns a sampled curve into the text of one SVG image. The horizontal range comes from the curve,
// the vertical one from its points or its chosen limits, and an Axis for each maps values to
// pixels. Grid, labels and polylines all go through these two axes, so they stay aligned. The
// helpers append to one growing string, and their call order is the paint order: background,
// title, grid, frame, then the curve on top.
constexpr double kWidth = 720.0;
constexpr double kHeight = 450.0;
// Margins around the plot area, which leave x from 80 to 696 and y from 40 to 400 for the curve.
constexpr double kLeft = 80.0;
constexpr double kRight = 24.0;
constexpr double kTop = 40.0;
constexpr double kBottom = 50.0;
constexpr int kMaxTicks = 40;

// A range of values and its mapping onto a range of pixels. Differences are taken of halves so
// that a range from -1e308 to 1e308 does not overflow.
struct Axis {
    double low;
    double high;
    double pixelLow;
    double pixelHigh;

    double halfSpan() const { return high / 2 - low / 2; }
    // Maps linearly without clamping, so a value outside the range lands outside the pixel range.
    // With values 0 to 1 on pixels 80 to 696, 0.5 gives 388.
    double pixel(double value) const
    {
        // Bounds so close that their halves meet (subnormal ranges) put every value mid-axis.
        if (!(halfSpan() > 0)) return (pixelLow + pixelHigh) / 2;
        double fraction = (value / 2 - low / 2) / halfSpan();
        return pixelLow + fraction * (pixelHigh - pixelLow);
    }
};

// A step of 1, 2 or 5 times a power of ten that cuts `halfSpan * 2` into about six parts.
double tickStep(double halfSpan)
{
    double rough = halfSpan / 3;
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    double scaled = rough / power;
    // A range from 0 to 10 has half span 5, so rough is 1.67, the factor 2 and the step 2. From
    // 7.5 up the factor 10 moves to the next decade: rough 9 gives step 10.
    double factor = scaled < 1.5 ? 1 : scaled < 3.5 ? 2 : scaled < 7.5 ? 5 : 10;
    return factor * power;
}

// The ticks of the axis: whole multiples of the step, so that zero is exactly zero.
std::vector<double> ticks(const Axis& axis)
{
    std::vector<double> values;
    double step = tickStep(axis.halfSpan());
    // A zero half span makes the step 0 and a NaN one makes it NaN; both give an axis without
    // ticks.
    if (!(step > 0) || !std::isfinite(step)) return values;
    double first = std::ceil(axis.low / step);
    // Multiplying anew for each tick keeps rounding errors from adding up. The cap ends the loop
    // even where first is so large that adding k no longer changes it.
    for (int k = 0; k < kMaxTicks; ++k) {
        double value = (first + k) * step;
        if (value > axis.high) break;
        values.push_back(value);
    }
    return values;
}

// The value range of the points, widened by 5 % on each side, or by 1 around a constant.
void valueRange(const Curve& curve, double& low, double& high)
{
    low = INFINITY;
    high = -INFINITY;
    for (const std::vector<Point>& run : curve.runs) {
        for (const Point& point : run) {
            low = std::min(low, point.y);
            high = std::max(high, point.y);
        }
    }
    // Without points low is still above high, and the range becomes -1 to 1.
    if (!(low <= high)) {
        low = -1;
        high = 1;
    } else if (low == high) {
        // A tenth of the constant, so 50 is shown from 45 to 55; zero has no size to scale by and
        // gets 1.
        double margin = low == 0 ? 1 : std::abs(low) / 10;
        low -= margin;
        high += margin;
    } else {
        // A tenth of the half span is 5 % of the whole: 0 to 100 becomes -5 to 105.
        double margin = (high / 2 - low / 2) / 10;
        low -= margin;
        high += margin;
    }
    // Near the largest double the margin can push a bound to infinity, which would break the pixel
    // mapping.
    low = std::max(low, -DBL_MAX);
    high = std::min(high, DBL_MAX);
    // For the smallest subnormal constant a tenth rounds to zero, so the bounds are still equal
    // here.
    if (!(low < high)) {
        low -= 1;
        high += 1;
    }
}

// Works in one pass over the source, so the "&" of an entity just written is not escaped again.
std::string escapeXml(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped.push_back(c);
        }
    }
    return escaped;
}

// Rounds to hundredths of a pixel, which keeps the point lists short.
std::string pixelText(double pixel)
{
    return formatShort(std::round(pixel * 100) / 100, 7);
}

void appendLine(std::string& svg, double x1, double y1, double x2, double y2, const char* style)
{
    svg += "<line x1=\"" + pixelText(x1) + "\" y1=\"" + pixelText(y1) + "\" x2=\"" + pixelText(x2) +
           "\" y2=\"" + pixelText(y2) + "\" class=\"" + style + "\"/>\n";
}

// Escapes the text itself, so callers pass it raw; the anchor goes in unchanged.
void appendText(std::string& svg, double x, double y, const char* anchor, std::string_view text)
{
    svg += "<text x=\"" + pixelText(x) + "\" y=\"" + pixelText(y) + "\" text-anchor=\"" + anchor +
           "\">" + escapeXml(text) + "</text>\n";
}

void appendGrid(std::string& svg, const Axis& xAxis, const Axis& yAxis)
{
    for (double x : ticks(xAxis)) {
        double px = xAxis.pixel(x);
        appendLine(svg, px, kTop, px, kHeight - kBottom, "grid");
        appendText(svg, px, kHeight - kBottom + 18, "middle", formatShort(x, 6));
    }
    for (double y : ticks(yAxis)) {
        double py = yAxis.pixel(y);
        appendLine(svg, kLeft, py, kWidth - kRight, py, "grid");
        // The shift by 4 lowers the baseline so that the 12px label sits centred on its grid line.
        appendText(svg, kLeft - 6, py + 4, "end", formatShort(y, 6));
    }
    // The axes through the origin, where it is in view.
    if (xAxis.low <= 0 && 0 <= xAxis.high) {
        double px = xAxis.pixel(0);
        appendLine(svg, px, kTop, px, kHeight - kBottom, "axis");
    }
    // Drawn after the grid, so the darker line covers the grid line of the zero tick.
    if (yAxis.low <= 0 && 0 <= yAxis.high) {
        double py = yAxis.pixel(0);
        appendLine(svg, kLeft, py, kWidth - kRight, py, "axis");
    }
}

void appendCurve(std::string& svg, const Curve& curve, const Axis& xAxis, const Axis& yAxis)
{
    for (const std::vector<Point>& run : curve.runs) {
        if (run.empty()) continue;
        svg += "<polyline class=\"curve\" points=\"";
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (i > 0) svg.push_back(' ');
            svg += pixelText(xAxis.pixel(run[i].x)) + "," + pixelText(yAxis.pixel(run[i].y));
        }
        svg += "\"/>\n";
    }
}

}  // namespace

std::string renderSvg(const Curve& curve)
{
    double low = 0;
    double high = 0;
    valueRange(curve, low, high);
    if (curve.yLimits) std::tie(low, high) = *curve.yLimits;
    Axis xAxis{curve.xFrom, curve.xTo, kLeft, kWidth - kRight};
    // SVG y grows downward, so the low value maps to the larger pixel: low lies at 400, high at
    // 40.
    Axis yAxis{low, high, kHeight - kBottom, kTop};

    // The sizes in this literal repeat kWidth and kHeight and must change with them; the class
    // names must match those passed to appendLine.
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"450\" "
        "viewBox=\"0 0 720 450\">\n"
        "<style>\n"
        "text { font: 12px sans-serif; fill: #333; }\n"
        ".grid { stroke: #e4e4e4; stroke-width: 1; }\n"
        ".axis { stroke: #555; stroke-width: 1.2; }\n"
        ".frame { fill: none; stroke: #999; stroke-width: 1; }\n"
        ".curve { fill: none; stroke: #1f6fb4; stroke-width: 1.8; stroke-linejoin: round; }\n"
        "</style>\n"
        "<rect width=\"720\" height=\"450\" fill=\"white\"/>\n";
    svg += "<title>" + escapeXml(curve.title) + "</title>\n";
    appendText(svg, kWidth / 2, kTop - 14, "middle", curve.title);
    appendGrid(svg, xAxis, yAxis);
    svg += "<rect class=\"frame\" x=\"" + pixelText(kLeft) + "\" y=\"" + pixelText(kTop) +
           "\" width=\"" + pixelText(kWidth - kLeft - kRight) + "\" height=\"" +
           pixelText(kHeight - kTop - kBottom) + "\"/>\n";
    appendCurve(svg, curve, xAxis, yAxis);
    svg += "</svg>\n";
    return svg;
}

}  // namespace zuzizi::calc
