/*
 * Turns scenario outcomes into one JSON document. jsonReport builds a top object with the tool
 * name, the overall status and one object per scenario: its path, title, status, verdict word,
 * error, time, run summary and expectations. Every value is first rendered to JSON text by str,
 * num, opt or boolean, then joined into objects by Obj and into arrays by list, so Obj never
 * escapes a value itself. Absent data becomes null: no error, no result, an empty optional or a
 * non-finite number.
 */
#include "output/json_writer.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace tovrin::sim {
namespace {

std::string str(const std::string& s) { return jsonString(s); }

// JSON has no infinities or NaN: those are null.
std::string num(double v) {
    // NaN and both infinities are caught here, so every number in the report stays readable by a
    // strict JSON parser.
    if (!std::isfinite(v)) return "null";
    char buf[40];
    // Seventeen significant digits are enough for any double to read back as the same value, so
    // 0.1 prints as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

template <typename T>
std::string opt(const std::optional<T>& v) {
    // An empty optional gives null rather than 0, so a missing figure such as a stop error cannot
    // be mistaken for a measured zero.
    return v ? num(static_cast<double>(*v)) : "null";
}

std::string boolean(bool b) { return b ? "true" : "false"; }

// Builds one object's members: "key": value, separated by commas.
class Obj {
  public:
    // The key is quoted here, but rawValue is inserted as is and must already be JSON text. The
    // first member gets no leading comma.
    Obj& add(const char* key, const std::string& rawValue) {
        s_ += (s_.empty() ? "" : ", ") + str(key) + ": " + rawValue;
        return *this;
    }
    std::string text() const { return "{" + s_ + "}"; }

  private:
    std::string s_;
};

template <typename T, typename F>
std::string list(const std::vector<T>& items, F each) {
    std::string s;
    // Each item is rendered by the caller's function, which must return JSON text; an empty vector
    // yields [].
    for (const T& i : items) s += (s.empty() ? "" : ", ") + each(i);
    return "[" + s + "]";
}

std::string summary(const RunResult& r) {
    Obj o;
    o.add("start_ms", num(r.startMs))
        .add("end_ms", num(r.endMs))
        .add("frames", num(static_cast<double>(r.frames)));
    o.add("end_reason", str(r.endReason));
    o.add("start_location_m", num(r.startLocation)).add("end_location_m", num(r.endLocation));
    o.add("distance_m", num(r.distance));
    o.add("top_speed_kmh", num(r.topSpeed)).add("top_speed_location_m", num(r.topSpeedLocation));
    o.add("stations", list(r.stations, [](const StationResult& s) {
              return Obj()
                  .add("name", str(s.name))
                  .add("stop_point_m", num(s.stopPoint))
                  .add("tolerance_m", num(s.tolerance))
                  .add("stop_error_m", opt(s.stopError))
                  .add("outcome", str(s.outcome))
                  .add("doors_opened", boolean(s.doorsOpened))
                  .add("origin", boolean(s.origin))
                  .add("open_ms", opt(s.openMs))
                  .add("close_ms", opt(s.closeMs))
                  .text();
          }));
    o.add("interventions", list(r.interventions, [](const Intervention& i) {
              return Obj()
                  .add("what", str(i.what))
                  .add("start_ms", num(i.startMs))
                  .add("end_ms", num(i.endMs))
                  .add("start_location_m", num(i.startLocation))
                  .add("end_location_m", num(i.endLocation))
                  .add("start_speed_kmh", num(i.startSpeed))
                  .add("end_speed_kmh", num(i.endSpeed))
                  .add("strongest_brake", num(i.strongestBrake))
                  .add("frames", num(static_cast<double>(i.frames)))
                  .add("reasons", list(i.reasons, [](const std::string& w) { return str(w); }))
                  .text();
          }));
    o.add("alarms", list(r.alarms, [](const AlarmRecord& a) {
              return Obj()
                  .add("sound", num(a.sound))
                  .add("name", str(a.name))
                  .add("starts", num(a.starts))
                  .add("first_ms", num(a.firstMs))
                  .add("first_location_m", num(a.firstLocation))
                  .text();
          }));
    o.add("emergency_brakes", list(r.emergencyBrakes, [](const EmergencyBrakeRecord& b) {
              return Obj()
                  .add("time_ms", num(b.timeMs))
                  .add("location_m", num(b.location))
                  .add("speed_kmh", num(b.speed))
                  .text();
          }));
    return o.text();
}

// Only the two exit statuses of a finished run name a result; any other status reads as error.
const char* verdict(int status) {
    switch (status) {
        case kExitPassed:
            return "passed";
        case kExitExpectationsFailed:
            return "failed";
        default:
            return "error";
    }
}

}  // namespace

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        // The byte is taken as unsigned, so only 0x00 to 0x1f count as control characters, while
        // bytes of 0x80 and above, as in UTF-8 sequences, pass through untouched.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonReport(const std::vector<ScenarioOutcome>& outcomes, int status) {
    Obj top;
    top.add("tool", str("tovrin-sim")).add("status", num(status));
    top.add("scenarios", list(outcomes, [](const ScenarioOutcome& o) {
                Obj s;
                s.add("path", str(o.path)).add("title", str(o.title));
                s.add("status", num(o.status)).add("verdict", str(verdict(o.status)));
                // An empty error string means there was no error and is written as null, not as
                // "".
                s.add("error", o.error.empty() ? "null" : str(o.error));
                s.add("seconds", num(o.seconds));
                // A scenario that produced no result gets null for its whole summary.
                s.add("summary", o.result ? summary(*o.result) : "null");
                s.add("expectations", list(o.expectations, [](const ExpectationResult& e) {
                          return Obj()
                              .add("kind", str(e.kind))
                              .add("line", e.line > 0 ? num(e.line) : "null")
                              .add("description", str(e.description))
                              .add("passed", boolean(e.passed))
                              .add("measured", str(e.measured))
                              .add("value", opt(e.value))
                              .text();
                      }));
                return s.text();
            }));
    // The trailing newline makes the document end with a line break in a file or on a terminal.
    return top.text() + "\n";
}

}  // namespace tovrin::sim
