#include "output/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "output/summary.h"
#include "scenario/scenario.h"

namespace tovrin::sim {
namespace {

std::string esc(const std::string& s) {
    std::string o;
    o.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                o += "&amp;";
                break;
            case '<':
                o += "&lt;";
                break;
            case '>':
                o += "&gt;";
                break;
            case '"':
                o += "&quot;";
                break;
            default:
                o += c;
        }
    }
    return o;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string fixed(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// A "nice" step for about n ticks over a span.
double tickStep(double span, int n) {
    if (!(span > 0.0)) return 1.0;
    const double raw = span / n;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / mag;
    return (r < 1.5 ? 1.0 : r < 3.5 ? 2.0 : r < 7.5 ? 5.0 : 10.0) * mag;
}

// A plot area with linear scales.
struct Plot {
    double width = 960, height = 300;
    double left = 60, right = 20, top = 20, bottom = 40;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;

    double x(double v) const { return left + (v - x0) / (x1 - x0) * (width - left - right); }
    double y(double v) const { return top + (y1 - v) / (y1 - y0) * (height - top - bottom); }
    double plotBottom() const { return height - bottom; }

    std::string open(const std::string& id, const std::string& title) const {
        return "<svg id=\"" + id + "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) +
               "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
               "\" role=\"img\"><title>" + esc(title) + "</title>" + "<rect x=\"" + num(left) +
               "\" y=\"" + num(top) + "\" width=\"" + num(width - left - right) + "\" height=\"" +
               num(height - top - bottom) + "\" fill=\"#fff\" stroke=\"#999\"/>";
    }

    std::string axes(const std::string& xLabel, const std::string& yLabel,
                     std::string (*xText)(double), bool yTicks = true) const {
        std::string s;
        // Ticks by index, so that a step lost in the rounding of a large value cannot stall.
        const double xs = tickStep(x1 - x0, 8);
        const double xFirst = std::ceil(x0 / xs) * xs;
        for (int i = 0; i <= 20; ++i) {
            const double v = xFirst + i * xs;
            if (v > x1 + 1e-9) break;
            s += "<line x1=\"" + num(x(v)) + "\" y1=\"" + num(top) + "\" x2=\"" + num(x(v)) +
                 "\" y2=\"" + num(plotBottom()) + "\" stroke=\"#eee\"/>";
            s += "<text x=\"" + num(x(v)) + "\" y=\"" + num(plotBottom() + 14) +
                 "\" font-size=\"11\" text-anchor=\"middle\">" + esc(xText(v)) + "</text>";
        }
        if (yTicks) {
            const double ys = tickStep(y1 - y0, 6);
            const double yFirst = std::ceil(y0 / ys) * ys;
            for (int i = 0; i <= 20; ++i) {
                const double v = yFirst + i * ys;
                if (v > y1 + 1e-9) break;
                s += "<line x1=\"" + num(left) + "\" y1=\"" + num(y(v)) + "\" x2=\"" +
                     num(width - right) + "\" y2=\"" + num(y(v)) + "\" stroke=\"#eee\"/>";
                s += "<text x=\"" + num(left - 6) + "\" y=\"" + num(y(v) + 4) +
                     "\" font-size=\"11\" text-anchor=\"end\">" + fixed("%g", v) + "</text>";
            }
        }
        s += "<text x=\"" + num((left + width - right) / 2) + "\" y=\"" + num(height - 6) +
             "\" font-size=\"12\" text-anchor=\"middle\">" + esc(xLabel) + "</text>";
        s += "<text x=\"14\" y=\"" + num((top + plotBottom()) / 2) +
             "\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 14 " +
             num((top + plotBottom()) / 2) + ")\">" + esc(yLabel) + "</text>";
        return s;
    }
};

std::string metres(double v) { return fixed("%g m", v); }
std::string clock(double ms) {
    const std::string t = formatTimeOfDay(static_cast<std::int64_t>(std::llround(ms)));
    return t.substr(0, t.size() - 4);
}

// Every n-th sample so that a long run stays a few thousand points per line.
std::size_t strideFor(std::size_t n) { return n <= 4000 ? 1 : (n + 3999) / 4000; }

std::string speedChart(const RunResult& r) {
    Plot p;
    p.height = 340;
    double lo = r.startLocation, hi = r.startLocation;
    for (const FrameSample& s : r.samples) {
        lo = std::min(lo, s.location);
        hi = std::max(hi, s.location);
    }
    // A stop point just beyond where the train stood belongs on the chart.
    for (const RouteMark& m : r.marks) {
        if (m.kind != "station") continue;
        if (m.location > hi && m.location - hi < 100.0) hi = m.location;
        if (m.location < lo && lo - m.location < 100.0) lo = m.location;
    }
    if (hi - lo < 10.0) hi = lo + 10.0;
    p.x0 = lo;
    p.x1 = hi;
    p.y0 = 0;
    p.y1 = std::max(10.0, std::ceil(r.topSpeed * 1.15 / 10.0) * 10.0);
    std::string s = p.open("speed-chart", "Speed over location");
    s += p.axes("location (m)", "speed (km/h)", metres);
    // Brake interventions shaded along the track.
    for (const Intervention& i : r.interventions) {
        if (i.what != "brake") continue;
        const double a = p.x(std::clamp(std::min(i.startLocation, i.endLocation), lo, hi));
        const double b = p.x(std::clamp(std::max(i.startLocation, i.endLocation), lo, hi));
        std::string why;
        for (const std::string& w : i.reasons) why += (why.empty() ? "" : ", ") + w;
        s += "<rect class=\"intervention\" x=\"" + num(a) + "\" y=\"" + num(p.top) + "\" width=\"" +
             num(std::max(1.5, b - a)) + "\" height=\"" + num(p.plotBottom() - p.top) +
             "\" fill=\"#e33\" fill-opacity=\"0.18\"><title>brake by " + esc(why) +
             "</title></rect>";
    }
    for (const RouteMark& m : r.marks) {
        if (m.location < lo || m.location > hi) continue;
        const double x = p.x(m.location);
        if (m.kind == "station") {
            s += "<line class=\"station\" x1=\"" + num(x) + "\" y1=\"" + num(p.top) + "\" x2=\"" +
                 num(x) + "\" y2=\"" + num(p.plotBottom()) +
                 "\" stroke=\"#26a\" stroke-width=\"2\"><title>" + esc(m.label) + "</title></line>";
            // Names on the right half of the chart end at their line, so they stay inside it.
            const bool rightHalf = x > (p.left + p.width - p.right) / 2;
            s += "<text x=\"" + num(rightHalf ? x - 3 : x + 3) + "\" y=\"" + num(p.top + 12) +
                 "\" font-size=\"11\" fill=\"#26a\" text-anchor=\"" +
                 (rightHalf ? "end" : "start") + "\">" + esc(m.label) + "</text>";
        } else if (m.kind == "signal") {
            s += "<g class=\"signal\"><title>" + esc(m.label) + fixed(" at %g m", m.location) +
                 "</title><line x1=\"" + num(x) + "\" y1=\"" + num(p.plotBottom()) + "\" x2=\"" +
                 num(x) + "\" y2=\"" + num(p.plotBottom() - 22) +
                 "\" stroke=\"#333\"/><circle cx=\"" + num(x) + "\" cy=\"" +
                 num(p.plotBottom() - 25) + "\" r=\"4\" fill=\"#fc3\" stroke=\"#333\"/></g>";
        } else {
            s += "<path class=\"beacon\" d=\"M" + num(x) + " " + num(p.plotBottom()) +
                 "l-4 8h8z\" fill=\"#7a3\"><title>" + esc(m.label) + fixed(" at %g m", m.location) +
                 "</title></path>";
        }
    }
    std::string d;
    const std::size_t stride = strideFor(r.samples.size());
    for (std::size_t i = 0; i < r.samples.size(); i += stride) {
        const FrameSample& f = r.samples[i];
        d += (d.empty() ? "M" : "L") + num(p.x(f.location)) + " " + num(p.y(std::fabs(f.speed)));
    }
    if (!r.samples.empty()) {
        const FrameSample& f = r.samples.back();
        d += "L" + num(p.x(f.location)) + " " + num(p.y(std::fabs(f.speed)));
    }
    s += "<path class=\"speed\" d=\"" + d +
         "\" fill=\"none\" stroke=\"#111\" stroke-width=\"1.5\"/>";
    s += "</svg>";
    return s;
}

std::string commandChart(const RunResult& r) {
    Plot p;
    p.height = 280;
    p.x0 = r.startMs;
    p.x1 = std::max<double>(r.endMs, r.startMs + 1000);
    p.y0 = -(r.brakeNotches + 1) - 0.5;
    p.y1 = r.powerNotches + 0.5;
    std::string s = p.open("command-chart", "Commands over time");
    s += p.axes("time", "power (+) / brake (-) notch", clock);
    s += "<line x1=\"" + num(p.left) + "\" y1=\"" + num(p.y(0)) + "\" x2=\"" +
         num(p.width - p.right) + "\" y2=\"" + num(p.y(0)) + "\" stroke=\"#999\"/>";
    // Step lines: the driver's handles dashed, the plug-in's commands solid.
    auto line = [&](auto value, const char* cls, const char* colour, const char* dash) {
        std::string d;
        double last = 0;
        bool first = true;
        const std::size_t stride = strideFor(r.samples.size());
        for (std::size_t i = 0; i < r.samples.size(); ++i) {
            const FrameSample& f = r.samples[i];
            const double v = value(f);
            if (first) {
                d = "M" + num(p.x(f.timeMs)) + " " + num(p.y(v));
                first = false;
            } else if (v != last) {
                d += "L" + num(p.x(f.timeMs)) + " " + num(p.y(last)) + "L" + num(p.x(f.timeMs)) +
                     " " + num(p.y(v));
            } else if (i % stride != 0 && i + 1 != r.samples.size()) {
                continue;
            }
            last = v;
        }
        if (!r.samples.empty()) d += "L" + num(p.x(r.samples.back().timeMs)) + " " + num(p.y(last));
        return "<path class=\"" + std::string(cls) + "\" d=\"" + d + "\" fill=\"none\" stroke=\"" +
               colour + "\" stroke-width=\"1.5\"" +
               (dash[0] != '\0' ? " stroke-dasharray=\"" + std::string(dash) + "\"" : "") + "/>";
    };
    s += line([](const FrameSample& f) { return static_cast<double>(f.powerHandle); },
              "power-handle", "#3a3", "4 3");
    s += line([](const FrameSample& f) { return -static_cast<double>(f.brakeHandle); },
              "brake-handle", "#c33", "4 3");
    s += line([](const FrameSample& f) { return static_cast<double>(f.power); }, "power-command",
              "#070", "");
    s += line([](const FrameSample& f) { return -static_cast<double>(f.brake); }, "brake-command",
              "#900", "");
    s += "<text x=\"" + num(p.left + 8) + "\" y=\"" + num(p.top + 14) +
         "\" font-size=\"11\">solid: commands returned; dashed: the driver's handles</text>";
    s += "</svg>";
    return s;
}

std::string lampChart(const RunResult& r) {
    Plot p;
    const double row = 18;
    p.left = 80;
    p.height =
        p.top + p.bottom + row * static_cast<double>(std::max<std::size_t>(1, r.lampPanels.size()));
    p.x0 = r.startMs;
    p.x1 = std::max<double>(r.endMs, r.startMs + 1000);
    p.y0 = 0;
    p.y1 = 1;
    std::string s = p.open("lamp-chart", "Lamp timeline");
    s += p.axes("time", "", clock, false);
    std::map<int, std::size_t> rowOf;
    for (std::size_t i = 0; i < r.lampPanels.size(); ++i) {
        rowOf[r.lampPanels[i]] = i;
        s += "<text x=\"" + num(p.left - 6) + "\" y=\"" +
             num(p.top + row * static_cast<double>(i) + 13) +
             "\" font-size=\"11\" text-anchor=\"end\">panel " + std::to_string(r.lampPanels[i]) +
             "</text>";
    }
    for (const LampSpan& l : r.lampSpans) {
        const auto it = rowOf.find(l.panel);
        if (it == rowOf.end()) continue;
        const double a = p.x(l.startMs), b = p.x(l.endMs);
        s += "<rect class=\"lamp\" x=\"" + num(a) + "\" y=\"" +
             num(p.top + row * static_cast<double>(it->second) + 3) + "\" width=\"" +
             num(std::max(1.0, b - a)) + "\" height=\"" + num(row - 6) +
             "\" fill=\"#f90\"><title>panel " + std::to_string(l.panel) + " = " +
             std::to_string(l.value) + ", " + clock(l.startMs) + " to " + clock(l.endMs) +
             "</title></rect>";
    }
    s += "</svg>";
    return s;
}

}  // namespace

std::string htmlReport(const RunResult& r) {
    std::string h;
    h.reserve(200000);
    h += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
    h += esc(r.title) +
         " - Tovrin scenario report</title>\n<style>"
         "body{font-family:sans-serif;margin:1.5em;color:#111}h1{font-size:1.4em}h2{font-size:1."
         "1em;margin-top:1.6em}"
         "pre{background:#f6f6f6;padding:.8em;overflow:auto}table{border-collapse:collapse;font-"
         "size:.9em}"
         "td,th{border:1px solid #ccc;padding:2px 6px;text-align:left}th{background:#eee}"
         "td.num{text-align:right}svg{display:block;margin:.4em 0}"
         "</style></head><body>\n";
    h += "<h1>" + esc(r.title) + "</h1>\n";
    h += "<h2>Summary</h2>\n<pre id=\"summary\">" + esc(summaryText(r)) + "</pre>\n";
    h += "<h2>Speed over location</h2>\n<p>Beacons (green triangles), signals (yellow), stations "
         "(blue "
         "lines) and the spans in which the plug-in braked against the driver (red).</p>\n";
    h += speedChart(r) + "\n";
    h += "<h2>Commands over time</h2>\n" + commandChart(r) + "\n";
    h += "<h2>Lamp timeline</h2>\n" + lampChart(r) + "\n";
    h += "<h2>Events</h2>\n<table id=\"events\"><thead><tr><th>Time</th><th>Location "
         "(m)</th><th>Kind</th>"
         "<th>Detail</th></tr></thead><tbody>\n";
    for (const EventRecord& e : r.events) {
        h += "<tr><td>" + esc(formatTimeOfDay(e.timeMs)) + "</td><td class=\"num\">" +
             fixed("%.1f", e.location) + "</td><td>" + esc(e.kind) + "</td><td>" + esc(e.detail) +
             "</td></tr>\n";
    }
    h += "</tbody></table>\n</body></html>\n";
    return h;
}

}  // namespace tovrin::sim
