/*
 * Builds one self-contained HTML page for a run: the summary, the expectations table, inline SVG
 * charts drawn by string concatenation, and the event table. Every chart takes its geometry from
 * chartFrame, so the left margins match and the time axes of the command chart and the cab
 * timeline line up. The speed and section charts share lineExtent's padded location range. Text
 * from the run enters markup only through esc. htmlReport is the only entry point; everything else
 * is local to the file.
 */
#include "output/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "output/beacon_text.h"
#include "output/index_names.h"
#include "output/summary.h"
#include "run/intervention_watch.h"
#include "run/track.h"
#include "scenario/scenario.h"

namespace tovrin::sim {
namespace {

// Only & < > and double quotes are escaped, so every attribute built here must use double quotes.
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

// Coordinates and sizes are written with one decimal.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// f must take exactly one double.
std::string fixed(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// A "nice" step for about n ticks over a span.
double tickStep(double span, int n) {
    // A zero, negative or NaN span gets step 1. For example, span 1234 with 8 ticks: raw 154.25,
    // magnitude 100, ratio 1.54, which rounds to 2, so the step is 200.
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

    // This maps x0..x1 onto left..width-right and needs x1 != x0; the callers give every range a
    // nonzero width.
    double x(double v) const { return left + (v - x0) / (x1 - x0) * (width - left - right); }
    // Inverted, so that y1 sits at the top of the plot area.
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
        // The first tick is the first multiple of the step at or past x0: x0 = -37 with step 200
        // gives 0.
        const double xFirst = std::ceil(x0 / xs) * xs;
        // At most 21 ticks, whatever the step.
        for (int i = 0; i <= 20; ++i) {
            const double v = xFirst + i * xs;
            // The small tolerance keeps a tick that lands exactly on x1 despite rounding.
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
        // The axis name beside the tick labels, however wide the left margin.
        const double yx = std::max(14.0, left - 44);
        s += "<text x=\"" + num(yx) + "\" y=\"" + num((top + plotBottom()) / 2) +
             "\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 " + num(yx) + " " +
             num((top + plotBottom()) / 2) + ")\">" + esc(yLabel) + "</text>";
        return s;
    }
};

std::string metres(double v) { return fixed("%g m", v); }
std::string clock(double ms) {
    // Labels drop the last four characters of formatTimeOfDay's text.
    const std::string t = formatTimeOfDay(static_cast<std::int64_t>(std::llround(ms)));
    return t.substr(0, t.size() - 4);
}

// Every n-th sample so that a long run stays a few thousand points per line.
std::size_t strideFor(std::size_t n) { return n <= 4000 ? 1 : (n + 3999) / 4000; }

// The leading space lets calls be chained straight after an element name.
std::string attr(const char* name, double v) {
    return std::string(" ") + name + "=\"" + num(v) + "\"";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
    return "<line" + attr("x1", x1) + attr("y1", y1) + attr("x2", x2) + attr("y2", y2) + " " +
           style + "/>";
}

std::string rect(const std::string& cls, double x, double y, double w, double h,
                 const std::string& style, const std::string& title) {
    return "<rect class=\"" + cls + "\"" + attr("x", x) + attr("y", y) + attr("width", w) +
           attr("height", h) + " " + style + "><title>" + esc(title) + "</title></rect>";
}

std::string text(double x, double y, const std::string& s, const std::string& style) {
    return "<text" + attr("x", x) + attr("y", y) + " " + style + ">" + esc(s) + "</text>";
}

// A signal's colour by its aspect: stop red, the pattern ATS's reduced aspects (1 to 3)
// yellow, clear aspects and ATC running codes green, the ATC's stop pattern orange, the
// ATC's invalid codes grey.
const char* aspectColour(int aspect) {
    if (aspect == 0 || aspect == 10 || aspect == 102) return "#d22";
    if (aspect >= 1 && aspect <= 3) return "#eb0";
    if (aspect == 35) return "#f70";
    if ((aspect >= 4 && aspect <= 9) || (aspect >= 11 && aspect <= 33) ||
        (aspect >= 103 && aspect <= 112))
        return "#2a2";
    // Grey for everything else, such as negative values, 34, 36 to 101, and anything above 112.
    return "#999";
}

std::string aspectMeaning(int aspect) {
    static const char* const kPattern[] = {"0 km/h", "25 km/h", "45 km/h", "75 km/h"};
    std::string s = "pattern ATS: ";
    // Both readings of the same number are given; only aspects 0 to 3 have a pattern ATS speed.
    s += aspect >= 0 && aspect <= 3 ? kPattern[aspect] : "default speed";
    return s + "; ATC: " + atcCodeText(aspect);
}

// Where the train went, and everything placed along the line, wherever the run ended.
std::pair<double, double> lineExtent(const RunResult& r, bool padded) {
    // Starting from the start location gives a range even when there are no samples.
    double lo = r.startLocation, hi = r.startLocation;
    for (const FrameSample& s : r.samples) {
        lo = std::min(lo, s.location);
        hi = std::max(hi, s.location);
    }
    lo = std::min(lo, r.endLocation);
    hi = std::max(hi, r.endLocation);
    for (const RouteMark& m : r.marks) {
        lo = std::min(lo, m.location);
        hi = std::max(hi, m.location);
    }
    if (r.track) {
        // The route's sections past the implicit one at 0, and its stations' stop points.
        for (std::size_t i = 1; i < r.track->sections.size(); ++i) {
            lo = std::min(lo, r.track->sections[i].position);
            hi = std::max(hi, r.track->sections[i].position);
        }
        for (const TrackStation& st : r.track->stations) {
            // A station widens the range by its whole door stretch, not just its stop point.
            lo = std::min(lo, st.stopPoint - st.backward);
            hi = std::max(hi, st.stopPoint + st.forward);
        }
    }
    // The padding is 2% of the span but at least 10 m: a 3000 m span gets 60 m on each side.
    const double pad = padded ? std::max(10.0, (hi - lo) * 0.02) : 0.0;
    return {lo - pad, hi + pad};
}

// One row of the cab timeline.
struct TimelineRow {
    bool sound = false;
    int index = 0;
    std::string label;
    IndexKind kind = IndexKind::lamp;
    int blank = kNoBlank;
};

std::vector<TimelineRow> timelineRows(const RunResult& r) {
    // Panels come first, then sounds, each in the run's order; a row's position here is its row in
    // cabChart, and its label length sizes chartFrame's margin. A panel without a name entry is
    // treated as a number with no blank value.
    std::vector<TimelineRow> rows;
    for (int i : r.lampPanels) {
        const IndexName* n = panelName(i);
        rows.push_back({false, i, panelLabel(i), n != nullptr ? n->kind : IndexKind::number,
                        n != nullptr ? n->blank : kNoBlank});
    }
    for (int i : r.soundIndices) rows.push_back({true, i, soundLabel(i), IndexKind::sound});
    return rows;
}

// The charts share one plot area, wide enough on the left for the cab timeline's names, so
// that the two time axes line up.
Plot chartFrame(const RunResult& r) {
    Plot p;
    // Labels shorter than 10 characters still get the 60-pixel minimum margin. A 30-character
    // label gives 14 + 180 = 194 pixels, and the margin is capped at 380.
    std::size_t longest = 10;
    for (const TimelineRow& t : timelineRows(r)) longest = std::max(longest, t.label.size());
    p.left = std::clamp(14 + 6.0 * static_cast<double>(longest), 60.0, 380.0);
    // width - left stays at least 760, so the plot area is at least 740 pixels wide.
    p.width = std::max(1000.0, p.left + 760);
    return p;
}

std::string speedChart(const RunResult& r) {
    Plot p = chartFrame(r);
    p.height = 360;
    p.top = 34;
    // The padded range sets the axes; the unpadded one bounds the grey not-reached stretches.
    const auto [lo, hi] = lineExtent(r, true);
    const auto [lineLo, lineHi] = lineExtent(r, false);
    double reachedLo = std::min(r.startLocation, r.endLocation);
    double reachedHi = std::max(r.startLocation, r.endLocation);
    double topLimit = 0;
    for (const FrameSample& s : r.samples) {
        reachedLo = std::min(reachedLo, s.location);
        reachedHi = std::max(reachedHi, s.location);
        // The sample's limit is divided by ten to put it on the km/h axis; zero and negative
        // limits are left out.
        if (s.limit > 0) topLimit = std::max(topLimit, s.limit / 10.0);
    }
    p.x0 = lo;
    p.x1 = hi;
    p.y0 = 0;
    for (const RouteMark& m : r.marks)
        if (m.kind == "limit" && m.speed) topLimit = std::max(topLimit, *m.speed);
    // Adds 15% headroom and rounds up to 10 km/h, with 10 as the minimum: a top of 83 gives 95.45,
    // so the axis ends at 100.
    p.y1 = std::max(10.0, std::ceil(std::max(r.topSpeed, topLimit) * 1.15 / 10.0) * 10.0);
    std::string s = p.open("speed-chart", "Speed over location");
    s += p.axes("location (m)", "speed (km/h)", metres);
    // The line beyond where the train went, greyed.
    const auto notReached = [&](double a, double b) {
        // An empty or reversed stretch draws nothing, as when the train reached the line's end.
        if (b - a <= 0) return;
        s += rect("not-reached", p.x(a), p.top, p.x(b) - p.x(a), p.plotBottom() - p.top,
                  "fill=\"#000\" fill-opacity=\"0.06\"", "not reached in this run");
    };
    notReached(lineLo, reachedLo);
    notReached(reachedHi, lineHi);
    // Brake interventions shaded along the track.
    for (const Intervention& i : r.interventions) {
        if (i.what != "brake") continue;
        // min and max give a positive width even for a backward movement; the 1.5-pixel minimum
        // keeps a brief intervention visible.
        const double a = p.x(std::min(i.startLocation, i.endLocation));
        const double b = p.x(std::max(i.startLocation, i.endLocation));
        s += rect("intervention", a, p.top, std::max(1.5, b - a), p.plotBottom() - p.top,
                  "fill=\"#e33\" fill-opacity=\"0.18\"",
                  "brake (up to " + brakeNotchText(i.strongestBrake, r.brakeNotches) + ") by " +
                      reasonText(i) + fixed(", %.1f", i.startLocation) +
                      fixed(" to %.1f m", i.endLocation));
    }
    // Station names alternate between two lines so that neighbours do not overwrite each
    // other; names on the right half end at their line, so they stay inside the chart.
    int stationRow = 0;
    for (const RouteMark& m : r.marks) {
        const double x = p.x(m.location);
        if (m.kind == "station") {
            s += "<g class=\"station\"><title>" + esc(m.label) +
                 fixed(", stop point %g m", m.location) + "</title>" +
                 line(x, p.top, x, p.plotBottom(), "stroke=\"#26a\" stroke-width=\"2\"");
            // The test is against the middle of the plot area.
            const bool rightHalf = x > (p.left + p.width - p.right) / 2;
            // stationRow is shared with the route stations below, so the alternation carries on
            // across both loops.
            s += text(rightHalf ? x - 3 : x + 3, p.top + 12 + 13 * (stationRow++ % 2), m.label,
                      std::string("font-size=\"11\" fill=\"#26a\" text-anchor=\"") +
                          (rightHalf ? "end" : "start") + "\"") +
                 "</g>";
        } else if (m.kind == "signal") {
            const double yb = p.plotBottom();
            s += "<g class=\"signal\" data-aspect=\"" + std::to_string(m.aspect) +
                 "\"><title>signal at " + fixed("%g m: ", m.location) + esc(m.label) + " (" +
                 esc(aspectMeaning(m.aspect)) + ")</title>" +
                 line(x, yb, x, yb - 22, "stroke=\"#333\"") + "<circle" + attr("cx", x) +
                 attr("cy", yb - 27) + " r=\"5\" fill=\"" + aspectColour(m.aspect) +
                 "\" stroke=\"#333\"/>" +
                 text(x, yb - 35, std::to_string(m.aspect),
                      "font-size=\"10\" text-anchor=\"middle\" fill=\"#333\"") +
                 "</g>";
        } else if (m.kind == "beacon") {
            // A small triangle below the axis, its tip at the beacon's location.
            s += "<path class=\"beacon\" d=\"M" + num(x) + " " + num(p.plotBottom()) +
                 "l-4 8h8z\" fill=\"#7a3\"><title>" + fixed("beacon at %g m, ", m.location) +
                 esc(m.label) + "</title></path>";
        }
    }
    // The route's stations: the stop point, and the stretch around it in which the doors open.
    if (r.track) {
        for (const TrackStation& st : r.track->stations) {
            // Only stations that come from the route file are drawn here.
            if (!st.fromRoute) continue;
            const double x = p.x(st.stopPoint);
            const double a = p.x(st.stopPoint - st.backward), b = p.x(st.stopPoint + st.forward);
            const std::string title = st.name + fixed(", stop point %g m", st.stopPoint) +
                                      fixed(" (-%g", st.backward) + fixed(" / +%g m)", st.forward) +
                                      (st.playerStops ? "" : ", passed by the player's train");
            s += "<g class=\"route-station\"><title>" + esc(title) + "</title>" +
                 rect("stop-zone", a, p.top, std::max(1.0, b - a), p.plotBottom() - p.top,
                      "fill=\"#26a\" fill-opacity=\"0.15\"", title) +
                 line(x, p.top, x, p.plotBottom(),
                      std::string("stroke=\"#26a\" stroke-width=\"2\"") +
                          (st.playerStops ? "" : " stroke-dasharray=\"3 3\""));
            const bool rightHalf = x > (p.left + p.width - p.right) / 2;
            s += text(rightHalf ? x - 3 : x + 3, p.top + 12 + 13 * (stationRow++ % 2), st.name,
                      std::string("font-size=\"11\" fill=\"#26a\" text-anchor=\"") +
                          (rightHalf ? "end" : "start") + "\"") +
                 "</g>";
        }
        for (const TrackBeacon& b : r.track->beacons) {
            if (!b.fromRoute) continue;
            // A negative section means the beacon takes its signal and distance from the first red
            // section ahead.
            const std::string ref = b.section >= 0 ? "section " + std::to_string(b.section)
                                                   : std::string("the first red section ahead");
            s += "<path class=\"beacon route-beacon\" d=\"M" + num(p.x(b.position)) + " " +
                 num(p.plotBottom()) + "l-4 8h8z\" fill=\"#7a3\"><title>" +
                 fixed("beacon at %g m, ", b.position) +
                 esc("type " + std::to_string(b.type) + ", data " + std::to_string(b.data) +
                     ", signal and distance from " + ref +
                     (b.hostAdded ? ", added by the host (" + b.origin + ")" : "")) +
                 "</title></path>";
        }
    }
    // The route's speed limits as steps: none drawn where no limit holds.
    std::string routeLimit;
    {
        std::vector<const RouteMark*> limits;
        for (const RouteMark& m : r.marks)
            if (m.kind == "limit") limits.push_back(&m);
        // stable_sort keeps limits at the same location in their listed order.
        std::stable_sort(limits.begin(), limits.end(), [](const RouteMark* a, const RouteMark* b) {
            return a->location < b->location;
        });
        for (std::size_t i = 0; i < limits.size(); ++i) {
            // A limit without a speed draws nothing up to the next limit, so the brown line has a
            // gap there.
            if (!limits[i]->speed) continue;
            const double a = limits[i]->location;
            // The last limit runs to the unpadded end of the line.
            const double b = i + 1 < limits.size() ? limits[i + 1]->location : lineHi;
            const double y = p.y(std::min(*limits[i]->speed, p.y1));
            // Each step is clipped to the chart's range: a limit from -500 m starts at lo.
            routeLimit +=
                "M" + num(p.x(std::max(a, lo))) + " " + num(y) + "H" + num(p.x(std::min(b, hi)));
            // A riser joins this step to the next one only when the next has a speed; otherwise
            // the next step starts its own subpath with M.
            if (i + 1 < limits.size() && limits[i + 1]->speed)
                routeLimit += "V" + num(p.y(std::min(*limits[i + 1]->speed, p.y1)));
        }
        if (!routeLimit.empty()) {
            std::string title = "the route's speed limits:";
            for (const RouteMark* m : limits)
                title += fixed(" %g m ", m->location) +
                         (m->speed ? fixed("%g km/h;", *m->speed) : std::string("none;"));
            // This drops the trailing ';' of the last entry; routeLimit is non-empty only when
            // there is at least one limit.
            title.pop_back();
            s += "<path class=\"route-limit\" d=\"" + routeLimit +
                 "\" fill=\"none\" stroke=\"#a50\" stroke-width=\"2\"><title>" + esc(title) +
                 "</title></path>";
        }
    }
    // The limit the cab showed, as steps over location; broken where none was shown.
    std::string limit;
    double lastLimit = -1;
    for (const FrameSample& f : r.samples) {
        // A negative limit means none was shown, and it breaks the line until the next sample that
        // shows one.
        const double v = f.limit < 0 ? -1 : f.limit / 10.0;
        if (v < 0) {
            lastLimit = -1;
            continue;
        }
        // After a gap a new subpath starts. A change draws a horizontal run at the old value to
        // this location and then a vertical one to the new value; an equal value just extends the
        // line.
        if (lastLimit < 0)
            limit += "M" + num(p.x(f.location)) + " " + num(p.y(v));
        else if (v != lastLimit)
            limit += "L" + num(p.x(f.location)) + " " + num(p.y(lastLimit)) + "L" +
                     num(p.x(f.location)) + " " + num(p.y(v));
        else
            limit += "L" + num(p.x(f.location)) + " " + num(p.y(v));
        lastLimit = v;
    }
    if (!limit.empty())
        s += "<path class=\"limit\" d=\"" + limit +
             "\" fill=\"none\" stroke=\"#e70\" stroke-width=\"2\" stroke-dasharray=\"6 3\"><title>"
             "the ATC limit the cab showed</title></path>";
    std::string d;
    // The stride thins the speed line; changes of limit above are never thinned.
    const std::size_t stride = strideFor(r.samples.size());
    for (std::size_t i = 0; i < r.samples.size(); i += stride) {
        const FrameSample& f = r.samples[i];
        // fabs draws a reversing train at a positive speed.
        d += (d.empty() ? "M" : "L") + num(p.x(f.location)) + " " + num(p.y(std::fabs(f.speed)));
    }
    if (!r.samples.empty()) {
        const FrameSample& f = r.samples.back();
        // The last sample is always added, so the line reaches where the run ended even when the
        // stride skips it.
        d += "L" + num(p.x(f.location)) + " " + num(p.y(std::fabs(f.speed)));
    }
    s += "<path class=\"speed\" d=\"" + d +
         "\" fill=\"none\" stroke=\"#111\" stroke-width=\"1.5\"/>";
    // The legend above the plot area, clear of the lines.
    double lx = p.left;
    const auto key = [&](const std::string& mark, const std::string& label) {
        s += mark + text(lx + 22, 16, label, "font-size=\"11\"");
        // Each entry advances by 30 pixels for its symbol plus about 6 per character of its label.
        lx += 30 + 6.0 * static_cast<double>(label.size());
    };
    key(line(lx, 12, lx + 18, 12, "stroke=\"#111\" stroke-width=\"1.5\""), "speed");
    if (!limit.empty())
        key(line(lx, 12, lx + 18, 12,
                 "stroke=\"#e70\" stroke-width=\"2\" stroke-dasharray=\"6 3\""),
            "ATC limit shown");
    if (!routeLimit.empty())
        key(line(lx, 12, lx + 18, 12, "stroke=\"#a50\" stroke-width=\"2\""), "speed limit");
    key(rect("key", lx + 2, 5, 14, 14, "fill=\"#e33\" fill-opacity=\"0.18\"", ""),
        "brake intervention");
    key(rect("key", lx + 2, 5, 14, 14, "fill=\"#000\" fill-opacity=\"0.06\"", ""), "not reached");
    key(line(lx + 9, 5, lx + 9, 19, "stroke=\"#26a\" stroke-width=\"2\""), "station");
    key("<circle" + attr("cx", lx + 9) + " cy=\"12\" r=\"5\" fill=\"#2a2\" stroke=\"#333\"/>",
        "signal (aspect)");
    key("<path d=\"M" + num(lx + 9) + " 6l-5 10h10z\" fill=\"#7a3\"/>", "beacon");
    s += "</svg>";
    return s;
}

// Whether the run played a route file: its sections are then drawn along the line.
bool hasRoute(const RunResult& r) {
    return r.track && std::any_of(r.track->sections.begin(), r.track->sections.end(),
                                  [](const TrackSection& c) { return c.origin == "route"; });
}

std::string aspectText(const std::vector<int>& aspects) {
    std::string s;
    // Space-separated; no aspects give an empty string.
    for (int a : aspects) s += (s.empty() ? "" : " ") + std::to_string(a);
    return s;
}

// The signalling sections along the line, on the speed chart's scale: each from its start to
// the next one's, with its number and aspects, the held ones outlined red.
std::string sectionChart(const RunResult& r) {
    // Needs r.track: htmlReport calls this only when hasRoute holds.
    const Track& t = *r.track;
    Plot p = chartFrame(r);
    p.height = 140;
    p.top = 20;
    p.bottom = 30;
    const auto [lo, hi] = lineExtent(r, true);
    p.x0 = lo;
    p.x1 = hi;
    p.y0 = 0;
    p.y1 = 1;
    std::string s = p.open("section-chart", "Signalling sections along the line");
    s += p.axes("location (m)", "", metres, false);
    // The upper row the sections, the lower one the aspect SetSignal passed, from where it was
    // sent to where the next was.
    const double aspectRow = 22;
    const double top = p.top + 4, h = p.plotBottom() - p.top - 12 - aspectRow;
    for (std::size_t i = 0; i < t.sections.size(); ++i) {
        const TrackSection& c = t.sections[i];
        // Sections at one point: only the last of them reaches to the next point.
        double end = hi;
        for (std::size_t j = i + 1; j < t.sections.size(); ++j) {
            if (t.sections[j].position > c.position) {
                end = t.sections[j].position;
                break;
            }
        }
        // A section followed by one at the same point gets no length (the 0.5-pixel minimum
        // below). For example, with sections at 0, 500, 500 and 900, section 1 is a sliver at 500
        // and section 2 runs to 900.
        if (i + 1 < t.sections.size() && t.sections[i + 1].position <= c.position) end = c.position;
        const double a = p.x(std::max(c.position, lo)), b = p.x(std::min(end, hi));
        std::string what = "section " + std::to_string(i) + fixed(" from %g m", c.position);
        std::string aspects;
        if (c.givenAspect) {
            aspects = "given " + std::to_string(*c.givenAspect);
            what += ", a [[signal]] given aspect " + std::to_string(*c.givenAspect);
        } else {
            aspects = aspectText(c.aspects);
            what += std::string(c.kind == route::SectionKind::IndexBased ? ", index-based"
                                                                         : ", value-based") +
                    ", aspects " + aspectText(c.aspects);
        }
        std::string held;
        // A negative heldBy or one past the station list means not held.
        if (c.heldBy >= 0 && static_cast<std::size_t>(c.heldBy) < t.stations.size()) {
            held = "held by " + t.stations[static_cast<std::size_t>(c.heldBy)].name;
            what += ", " + held;
        }
        if (c.invisible) what += ", invisible";
        if (c.permissive) what += ", permissive";
        if (c.line > 0) what += ", line " + std::to_string(c.line);
        s += "<g class=\"section\" data-section=\"" + std::to_string(i) + "\" data-aspects=\"" +
             esc(aspects) + "\">" +
             rect("section-band", a, top, std::max(0.5, b - a), h,
                  std::string("fill=\"") + (i % 2 == 0 ? "#eef3f8" : "#dde7f1") + "\" stroke=\"" +
                      (held.empty() ? "#89a" : "#d22") + "\" stroke-width=\"" +
                      (held.empty() ? "0.5" : "2") + "\"",
                  what);
        const double room = b - a;
        // Text is drawn only where it fits: 16 pixels for the number, and for the aspects and the
        // hold about 6 pixels per character plus 6.
        if (room >= 16)
            s += text(a + 3, top + 14, "#" + std::to_string(i), "font-size=\"11\" fill=\"#234\"");
        if (room >= 6.0 * static_cast<double>(aspects.size()) + 6)
            s += text(a + 3, top + 30, aspects, "font-size=\"11\" fill=\"#234\"");
        if (!held.empty() && room >= 6.0 * static_cast<double>(held.size()) + 6)
            s += text(a + 3, top + 46, held, "font-size=\"11\" fill=\"#d22\"");
        s += "</g>";
    }
    std::vector<std::pair<const EventRecord*, int>> sent;
    for (const EventRecord& e : r.events) {
        int aspect = 0;
        // Only signal events whose detail begins "aspect N" become bands; any others are skipped.
        if (e.kind == "signal" && std::sscanf(e.detail.c_str(), "aspect %d", &aspect) == 1)
            sent.emplace_back(&e, aspect);
    }
    const double y = p.plotBottom() - 4 - aspectRow;
    s += text(p.left - 6, y + 15, "SetSignal", "font-size=\"11\" text-anchor=\"end\"");
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const EventRecord& e = *sent[i].first;
        const double from = e.location;
        // Each sent aspect runs to where the next one was sent, the last to where the run ended.
        // The band is clamped into the chart and ordered, so a backward movement still draws.
        const double to = i + 1 < sent.size() ? sent[i + 1].first->location : r.endLocation;
        const double a = p.x(std::clamp(std::min(from, to), lo, hi));
        const double b = p.x(std::clamp(std::max(from, to), lo, hi));
        const std::string aspect = std::to_string(sent[i].second);
        s += "<g class=\"sent-aspect\" data-aspect=\"" + aspect + "\">" +
             rect("sent", a, y, std::max(1.0, b - a), aspectRow,
                  std::string("fill=\"") + aspectColour(sent[i].second) +
                      "\" fill-opacity=\"0.55\" stroke=\"#333\" stroke-width=\"0.5\"",
                  "SetSignal " + aspect + " at " + clock(e.timeMs) + fixed(", %.1f m", e.location) +
                      " (" + aspectMeaning(sent[i].second) + ")") +
             (b - a >= 12 ? text(a + 3, y + 15, aspect, "font-size=\"11\" fill=\"#111\"")
                          : std::string()) +
             "</g>";
    }
    s += "</svg>";
    return s;
}

std::string commandChart(const RunResult& r) {
    Plot p = chartFrame(r);
    p.height = 300;
    p.top = 34;
    p.x0 = r.startMs;
    // At least one second, so that x1 > x0 even for an empty run.
    p.x1 = std::max<double>(r.endMs, r.startMs + 1000);
    // Zero sits between power above and brake below, with one notch past the brake notches for the
    // emergency notch and half a notch of margin: 5 power and 8 brake notches give -9.5 to 5.5.
    p.y0 = -(r.brakeNotches + 1) - 0.5;
    p.y1 = r.powerNotches + 0.5;
    std::string s = p.open("command-chart", "Commands over time");
    s += p.axes("time", "power (+) / brake (-) notch", clock);
    s += line(p.left, p.y(0), p.width - p.right, p.y(0), "stroke=\"#999\"");
    // Step lines: the driver's handles dashed, the plug-in's commands solid.
    auto steps = [&](auto value, const char* cls, const char* colour, const char* dash) {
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
        // The line is carried to the last sample's time at the final value.
        if (!r.samples.empty()) d += "L" + num(p.x(r.samples.back().timeMs)) + " " + num(p.y(last));
        return "<path class=\"" + std::string(cls) + "\" d=\"" + d + "\" fill=\"none\" stroke=\"" +
               colour + "\" stroke-width=\"1.5\"" +
               (dash[0] != '\0' ? " stroke-dasharray=\"" + std::string(dash) + "\"" : "") + "/>";
    };
    s += steps([](const FrameSample& f) { return static_cast<double>(f.powerHandle); },
               "power-handle", "#3a3", "4 3");
    s += steps([](const FrameSample& f) { return -static_cast<double>(f.brakeHandle); },
               "brake-handle", "#c33", "4 3");
    s += steps([](const FrameSample& f) { return static_cast<double>(f.power); }, "power-command",
               "#070", "");
    s += steps([](const FrameSample& f) { return -static_cast<double>(f.brake); }, "brake-command",
               "#900", "");
    // The legend above the plot area, where no line runs.
    double lx = p.left;
    const auto key = [&](const char* colour, const char* dash, const std::string& label) {
        s += line(lx, 12, lx + 22, 12,
                  std::string("stroke=\"") + colour + "\" stroke-width=\"1.5\"" +
                      (dash[0] != '\0' ? std::string(" stroke-dasharray=\"") + dash + "\"" : ""));
        s += text(lx + 26, 16, label, "font-size=\"11\"");
        lx += 36 + 6.0 * static_cast<double>(label.size());
    };
    key("#070", "", "power command");
    key("#900", "", "brake command");
    key("#3a3", "4 3", "power handle (driver)");
    key("#c33", "4 3", "brake handle (driver)");
    s += "</svg>";
    return s;
}

std::string cabChart(const RunResult& r) {
    const std::vector<TimelineRow> rows = timelineRows(r);
    Plot p = chartFrame(r);
    const double row = 20;
    // 20 pixels per row, with room for at least one row when nothing was chosen.
    p.height = p.top + p.bottom + row * static_cast<double>(std::max<std::size_t>(1, rows.size()));
    p.x0 = r.startMs;
    p.x1 = std::max<double>(r.endMs, r.startMs + 1000);
    p.y0 = 0;
    p.y1 = 1;
    std::string s = p.open("lamp-chart", "Cab timeline: the chosen panel and sound entries");
    s += p.axes("time", "", clock, false);
    std::map<std::pair<bool, int>, std::size_t> rowOf;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows are looked up by whether they are a sound and by their index; spans for entries not
        // chosen find no row and are skipped.
        rowOf[{rows[i].sound, rows[i].index}] = i;
        const double y = p.top + row * static_cast<double>(i);
        if (i % 2 == 1)
            s += "<rect" + attr("x", p.left) + attr("y", y) +
                 attr("width", p.width - p.left - p.right) + attr("height", row) +
                 " fill=\"#f4f4f4\"/>";
        s += "<text class=\"row-label\"" + attr("x", p.left - 6) + attr("y", y + 14) +
             " font-size=\"11\" text-anchor=\"end\">" + esc(rows[i].label) + "</text>";
    }
    const auto rowTop = [&](std::size_t i) { return p.top + row * static_cast<double>(i); };
    // Panels: a lamp lit is a bar; a number or code is a band with its value written in it
    // where it changes (where there is room), a blank value is dark like an unlit lamp.
    // Values that change faster than the chart can draw are one grey band.
    std::map<std::size_t, std::pair<double, int>> pending;  // row: start x, values merged
    std::map<std::size_t, bool> shade;
    for (const LampSpan& l : r.lampSpans) {
        const auto it = rowOf.find({false, l.panel});
        if (it == rowOf.end()) continue;
        const TimelineRow& t = rows[it->second];
        const double y = rowTop(it->second);
        const double a = p.x(l.startMs), b = p.x(l.endMs);
        const std::string when = ", " + clock(l.startMs) + " to " + clock(l.endMs);
        if (t.kind == IndexKind::lamp) {
            // An unlit span (value 0) draws nothing.
            if (l.value == 0) continue;
            s += rect("lamp", a, y + 4, std::max(1.0, b - a), row - 8, "fill=\"#f90\"",
                      t.label + " lit (" + std::to_string(l.value) + ")" + when);
            continue;
        }
        // A blank value is left dark, like an unlit lamp.
        if (l.value == t.blank) continue;
        const std::string v = std::to_string(l.value);
        // The shade flips with each band in a row, so that neighbouring bands can be told apart; a
        // row's first band gets "#cde".
        const bool alt = (shade[it->second] = !shade[it->second]);
        s += rect("value", a, y + 3, std::max(0.8, b - a), row - 6,
                  std::string("fill=\"") + (alt ? "#cde" : "#bcd8ee") +
                      "\" stroke=\"#68a\" stroke-width=\"0.5\"",
                  t.label + " = " + v + when);
        // The value is written only when the band has about 6.5 pixels per digit plus 3.
        if (b - a >= 6.5 * static_cast<double>(v.size()) + 3)
            s += "<text class=\"value\"" + attr("x", a + 2) + attr("y", y + 14) +
                 " font-size=\"10\">" + v + "</text>";
    }
    // Sounds: a loop is a bar from its start to its stop; a start once is a mark (a cue
    // started in every frame of a stretch is a thin bar between two marks).
    for (const SoundSpan& sp : r.soundSpans) {
        const auto it = rowOf.find({true, sp.sound});
        if (it == rowOf.end()) continue;
        const TimelineRow& t = rows[it->second];
        const double y = rowTop(it->second);
        const double a = p.x(sp.startMs), b = p.x(sp.endMs);
        const std::string when =
            clock(sp.startMs) + (sp.endMs != sp.startMs ? " to " + clock(sp.endMs) : "");
        if (sp.loop) {
            s += rect("sound-loop", a, y + 5, std::max(1.0, b - a), row - 10, "fill=\"#57c\"",
                      t.label + " looping, " + when);
            continue;
        }
        std::string title =
            t.label + (sp.endMs != sp.startMs ? " started in every frame, " : " played once, ") +
            when;
        s += "<g class=\"sound-once\"><title>" + esc(title) + "</title>";
        // The thin bar is drawn only when the two marks are more than a pixel apart.
        if (b - a > 1)
            s += "<rect" + attr("x", a) + attr("y", y + 9) + attr("width", b - a) +
                 " height=\"2\" fill=\"#a3c\"/>";
        for (double x : {a, b}) {
            s += "<path d=\"M" + num(x) + " " + num(y + 3) + "l4 7-4 7-4-7z\" fill=\"#a3c\"/>";
            // Marks closer than a pixel are drawn once.
            if (b - a <= 1) break;
        }
        s += "</g>";
    }
    s += "</svg>";
    return s;
}

// One row per expectation, the failed ones marked, as the summary lists them.
std::string expectationTable(const std::vector<ExpectationResult>& expectations) {
    std::size_t failed = 0;
    // The passed count is what remains, so size() - failed cannot underflow.
    for (const ExpectationResult& e : expectations) failed += e.passed ? 0 : 1;
    std::string h = "<h2>Expectations</h2>\n<p>" + std::to_string(expectations.size() - failed) +
                    " passed, " + std::to_string(failed) +
                    " failed. What the scenario states must happen, checked after the run (the "
                    "line of its <code>[[expect]]</code>; the stops at every station are "
                    "expected unless the scenario says otherwise).</p>\n"
                    "<table id=\"expectations\"><thead><tr><th>Verdict</th><th>Line</th>"
                    "<th>Expected</th><th>Measured</th></tr></thead><tbody>\n";
    for (const ExpectationResult& e : expectations) {
        h += std::string("<tr class=\"") + (e.passed ? "passed" : "failed") + "\"><td>" +
             (e.passed ? "passed" : "FAILED") + "</td><td class=\"num\">" +
             (e.line > 0 ? std::to_string(e.line) : std::string("default")) + "</td><td>" +
             esc(e.description) + "</td><td>" + esc(e.measured) + "</td></tr>\n";
    }
    return h + "</tbody></table>\n";
}

}  // namespace

std::string htmlReport(const RunResult& r, const std::vector<ExpectationResult>& expectations) {
    std::string h;
    // Reserving up front avoids repeated regrowth while the sections are appended.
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
         "tr.failed td{background:#fde2e2;font-weight:bold}tr.passed td:first-child{color:#176f2c}"
         "</style></head><body>\n";
    h += "<h1>" + esc(r.title) + "</h1>\n";
    h += "<h2>Summary</h2>\n<pre id=\"summary\">" + esc(summaryText(r)) + "</pre>\n";
    if (!expectations.empty()) h += expectationTable(expectations);
    // Decides which of the two sentences about the ATC limit follows.
    const bool limitShown = std::any_of(r.samples.begin(), r.samples.end(),
                                        [](const FrameSample& f) { return f.limit >= 0; });
    h += "<h2>Speed over location</h2>\n<p>The whole line, from the first to the last thing "
         "placed on it; where the train did not go is grey. Signals are coloured by their aspect "
         "at the start, written above them: red stop (aspect 0, ATC codes 10 and 102), yellow "
         "the pattern ATS's reduced aspects (1 to 3), orange the ATC stop pattern (35), green "
         "clear aspects and ATC running codes, grey an invalid ATC code. Red shading: the "
         "plug-in braked against the driver. ";
    h += limitShown ? "The dashed orange line is the ATC limit the cab showed (its limit lamps, "
                      "panels 200 to 218, and the stop-pattern figure, panel 197). "
                    : "The cab showed no ATC limit in this run (limit lamps 200 to 218 and the "
                      "stop-pattern figure 197 stayed dark). ";
    h += "The pattern and speed-check ATS show their limits on no panel. Point at a mark for "
         "its details: beacons say what the plug-in reads in them.</p>\n";
    h += speedChart(r) + "\n";
    // The section chart appears only for a run with a route file's sections; sectionChart relies
    // on r.track, which hasRoute checks.
    if (hasRoute(r)) {
        h += "<h2>Sections along the line</h2>\n<p>The route's signalling sections on the speed "
             "chart's scale, each from its start to the next one's, with its number and its "
             "aspects (an index-based section shows the k-th of its aspects, counting from 0, when "
             "k sections up to the next red one are free, itself included; "
             "a value-based one the smallest of its aspects above the next section's; "
             "docs/routes.md). Outlined red: held at red by a station's departure. Below them, "
             "the aspect SetSignal passed to the plug-in, from where it was sent, coloured as the "
             "signals are. The speed "
             "chart draws the route's stations with the stretch in which the doors open, and its "
             "speed limits as a solid brown line. Point at a section for its details.</p>\n" +
             sectionChart(r) + "\n";
    }
    h += "<h2>Commands over time</h2>\n<p>The plug-in's commands (solid) against the driver's "
         "handles (dashed): power notches up, brake notches down, the emergency notch "
         "lowest.</p>\n" +
         commandChart(r) + "\n";
    h += "<h2>Cab timeline</h2>\n<p>The panel and sound entries chosen in <code>[output]</code>, "
         "named as in docs/panels-and-sounds.md. Lamps: orange while lit. Numbers and codes: a "
         "band per value, the value written where it changes (point at a band for it where there "
         "is no room); a value that shows nothing (a blank digit) is left dark. Sounds: a bar "
         "while looping, a mark where played once.</p>\n" +
         cabChart(r) + "\n";
    h += "<h2>Events</h2>\n<table id=\"events\"><thead><tr><th>Time</th><th>Location "
         "(m)</th><th>Kind</th>"
         "<th>Detail</th></tr></thead><tbody>\n";
    for (const EventRecord& e : r.events) {
        // Events are listed in the order the run recorded them, each with its full time.
        h += "<tr><td>" + esc(formatTimeOfDay(e.timeMs)) + "</td><td class=\"num\">" +
             fixed("%.1f", e.location) + "</td><td>" + esc(e.kind) + "</td><td>" + esc(e.detail) +
             "</td></tr>\n";
    }
    h += "</tbody></table>\n</body></html>\n";
    return h;
}

}  // namespace tovrin::sim
