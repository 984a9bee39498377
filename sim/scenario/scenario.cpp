/*
 * Turns a scenario's TOML text into a Scenario, checking each field's type and range and throwing
 * ScenarioError with file, line, column and dotted field name at the first mistake. TableReader
 * wraps one table and records each key asked for, and its finish() refuses any key left unasked,
 * so every reader asks for all the keys it accepts before finishing. parseScenario reads the
 * tables in an order the later readers depend on: [run] and [train] before [start], [route], the
 * driver actions and the expectations. routeRunScenario builds a scenario from a route alone,
 * planning its start, duration and automatic driver from the route model.
 */
#include "scenario/scenario.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "common/read_file.h"
#include "common/utf8_path.h"
#include "route/route_reader.h"
#include "run/alarm_watch.h"
#include "run/reasons.h"

namespace tovrin::sim {
namespace {

// Builds "file", "file:line" or "file:line:column". Zero stands for an unknown place, so the
// whole-file errors that pass 0, 0 show the file alone, and a column is shown only after a line.
std::string placeText(const std::string& file, int line, int column) {
    std::string s = file;
    if (line > 0) {
        s += ":" + std::to_string(line);
        if (column > 0) s += ":" + std::to_string(column);
    }
    return s;
}

// Names what a node holds for the "found ..." part of messages: scalars with their value,
// containers and dates by kind alone. A boolean is shown as bare true or false, and a float
// through a default stream, which keeps six significant digits.
std::string describe(const toml::node& n) {
    switch (n.type()) {
        case toml::node_type::string:
            return "the text \"" + std::string(*n.value<std::string>()) + "\"";
        case toml::node_type::integer:
            return "the integer " + std::to_string(*n.value<std::int64_t>());
        case toml::node_type::floating_point: {
            std::ostringstream o;
            o << "the number " << *n.value<double>();
            return o.str();
        }
        case toml::node_type::boolean:
            return *n.value<bool>() ? "true" : "false";
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::date:
            return "a date";
        case toml::node_type::time:
            return "a time";
        case toml::node_type::date_time:
            return "a date-time";
        default:
            return "nothing";
    }
}

// Formats range bounds and values for messages with %g, which keeps six significant digits: 1e9
// prints as "1e+09" and 0.001 as "0.001".
std::string numberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Reads one TOML table, remembering which keys were used so that a misspelt key is reported
// instead of silently ignored.
class TableReader {
  public:
    // Holds references to the table and to the file name, so neither may be destroyed while the
    // reader is in use. The prefix names the table in messages: with "signal[2]" the key
    // "location" is reported as "signal[2].location"; the top level has an empty prefix and
    // reports the key alone.
    TableReader(const toml::table& t, std::string prefix, const std::string& file)
        : t_(t), prefix_(std::move(prefix)), file_(file) {}

    std::string field(const std::string& key) const {
        return prefix_.empty() ? key : prefix_ + "." + key;
    }

    // Points at the offending value when there is one; with a null node, as for a missing key, the
    // error points at the start of the table itself.
    [[noreturn]] void fail(const toml::node* n, const std::string& key,
                           const std::string& what) const {
        const toml::source_region& r = n != nullptr ? n->source() : t_.source();
        throw ScenarioError(file_, static_cast<int>(r.begin.line), static_cast<int>(r.begin.column),
                            field(key), what);
    }

    // Every typed getter comes through here, so asking for a key marks it used even when it is
    // absent; finish() only ever judges keys that are present in the table.
    const toml::node* node(const std::string& key) {
        used_.insert(key);
        return t_.get(key);
    }

    // Only looks and does not mark the key used, so a key tested here must still be read through
    // node() or one of the getters.
    bool has(const std::string& key) const { return t_.contains(key); }

    // value_exact takes integers only, so 3.0 is refused even though its value is whole. Both
    // bounds are inclusive.
    std::optional<std::int64_t> integer(const std::string& key, std::int64_t lo, std::int64_t hi) {
        const toml::node* n = node(key);
        if (n == nullptr) return std::nullopt;
        const auto v = n->value_exact<std::int64_t>();
        if (!v)
            fail(n, key,
                 "expected a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", found " + describe(*n));
        if (*v < lo || *v > hi)
            fail(n, key,
                 "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", found " +
                     std::to_string(*v));
        return v;
    }

    // The node is marked used in node(); numberOf itself marks nothing.
    std::optional<double> number(const std::string& key, double lo, double hi) {
        const toml::node* n = node(key);
        if (n == nullptr) return std::nullopt;
        return numberOf(n, key, lo, hi);
    }

    // Accepts a TOML integer or float, converting the integer to double, and refuses NaN and the
    // infinities through isfinite before the inclusive range check. It marks no key, so callers
    // that reach a node another way, such as an array element in perNotch or resistance, must
    // already have marked the key.
    double numberOf(const toml::node* n, const std::string& key, double lo, double hi) const {
        std::optional<double> v;
        if (n->is_integer())
            v = static_cast<double>(*n->value<std::int64_t>());
        else if (n->is_floating_point())
            v = *n->value<double>();
        if (!v) fail(n, key, "expected a number, found " + describe(*n));
        if (!std::isfinite(*v) || *v < lo || *v > hi)
            fail(n, key,
                 "must be from " + numberText(lo) + " to " + numberText(hi) + ", found " +
                     numberText(*v));
        return *v;
    }

    // Only a TOML boolean is accepted; the text "true" or the integer 1 fail with the found value
    // described.
    std::optional<bool> boolean(const std::string& key) {
        const toml::node* n = node(key);
        if (n == nullptr) return std::nullopt;
        const auto v = n->value_exact<bool>();
        if (!v) fail(n, key, "expected true or false, found " + describe(*n));
        return v;
    }

    // Only a quoted TOML string passes; a number is not converted to text.
    std::optional<std::string> text(const std::string& key) {
        const toml::node* n = node(key);
        if (n == nullptr) return std::nullopt;
        const auto v = n->value_exact<std::string>();
        if (!v) fail(n, key, "expected a text in quotes, found " + describe(*n));
        return v;
    }

    // A time of day: "10:00:30", "10:00:30.5" or a TOML time 10:00:30.
    std::optional<std::int32_t> timeOfDay(const std::string& key) {
        const toml::node* n = node(key);
        if (n == nullptr) return std::nullopt;
        return timeOfDayOf(n, key);
    }

    // A TOML time is converted to milliseconds, its nanoseconds truncated. The text form needs
    // hours, minutes and seconds: %n counts the characters read, so trailing text such as
    // "10:00:30x" fails the length check, and "10:00" converts two fields and fails too. Hours run
    // to 47 so that times after midnight can be written. For example "10:00:30.5" gives (36000 + 0
    // + 30.5) * 1000 = 36030500 ms. Anything else falls through to the failure below, which
    // throws, so no return is needed.
    std::int32_t timeOfDayOf(const toml::node* n, const std::string& key) const {
        if (const auto t = n->value_exact<toml::time>()) {
            return ((t->hour * 60 + t->minute) * 60 + t->second) * 1000 +
                   static_cast<std::int32_t>(t->nanosecond / 1000000);
        }
        if (const auto s = n->value_exact<std::string>()) {
            int h = 0, m = 0, consumed = 0;
            double sec = 0.0;
            if (std::sscanf(s->c_str(), "%d:%d:%lf%n", &h, &m, &sec, &consumed) == 3 &&
                consumed == static_cast<int>(s->size()) && h >= 0 && h < 48 && m >= 0 && m < 60 &&
                sec >= 0.0 && sec < 60.0) {
                return static_cast<std::int32_t>(
                    std::lround((h * 3600.0 + m * 60.0 + sec) * 1000.0));
            }
        }
        fail(n, key, "expected a time of day such as \"10:05:00\", found " + describe(*n));
    }

    // A moment of the run: seconds after the start as a number, or a time of day.
    std::optional<std::int32_t> runTime(const std::string& key, std::int32_t startMs) {
        const toml::node* n = node(key);
        if (n == nullptr) return std::nullopt;
        if (n->is_number()) {
            return static_cast<std::int32_t>(std::lround(numberOf(n, key, 0.0, 864000.0) * 1000.0));
        }
        const std::int32_t tod = timeOfDayOf(n, key);
        if (tod < startMs)
            fail(n, key,
                 "the time " + formatTimeOfDay(tod) + " is before the start of the run (" +
                     formatTimeOfDay(startMs) + ")");
        return tod - startMs;
    }

    // A brake notch: a number or "emergency".
    std::optional<int> brake(const std::string& key, int brakeNotches) {
        const toml::node* n = node(key);
        if (n == nullptr) return std::nullopt;
        if (const auto s = n->value_exact<std::string>()) {
            if (*s == "emergency") return -1;
        } else if (const auto v = n->value_exact<std::int64_t>()) {
            if (*v >= 0 && *v <= brakeNotches + 1) return static_cast<int>(*v);
        }
        fail(n, key,
             "expected a brake notch from 0 to " + std::to_string(brakeNotches + 1) +
                 " or \"emergency\", found " + describe(*n));
    }

    // Returns null when the key is absent, so callers can treat a missing table as "use the
    // defaults".
    const toml::table* table(const std::string& key) {
        const toml::node* n = node(key);
        if (n == nullptr) return nullptr;
        if (!n->is_table())
            fail(n, key, "expected a table [" + field(key) + "], found " + describe(*n));
        return n->as_table();
    }

    // An array of tables, [[key]].
    const toml::array* tableArray(const std::string& key) {
        const toml::node* n = node(key);
        if (n == nullptr) return nullptr;
        const toml::array* a = n->as_array();
        if (a == nullptr || !a->is_array_of_tables())
            fail(n, key,
                 "expected one or more [[" + field(key) + "]] tables, found " + describe(*n));
        return a;
    }

    // Checks only that the value is an array; the callers check the number and kind of its
    // elements.
    const toml::array* array(const std::string& key) {
        const toml::node* n = node(key);
        if (n == nullptr) return nullptr;
        if (!n->is_array()) fail(n, key, "expected an array [...], found " + describe(*n));
        return n->as_array();
    }

    // Every key of the table must have been asked for.
    void finish() const {
        for (const auto& [k, v] : t_) {
            const std::string key(k.str());
            if (used_.count(key) == 0) {
                const toml::source_region& r = k.source();
                throw ScenarioError(file_, static_cast<int>(r.begin.line),
                                    static_cast<int>(r.begin.column), field(key),
                                    "unknown field (misspelt, or in the wrong table?)");
            }
        }
    }

    // Gives direct access for tables whose keys are not fixed in advance, such as the sections of
    // [ats_ini], and for the table's own source line.
    const toml::table& raw() const { return t_; }
    const std::string& file() const { return file_; }

  private:
    const toml::table& t_;
    std::string prefix_;
    const std::string& file_;
    // The keys asked for through node(); finish() compares the table against this set.
    std::set<std::string> used_;
};

// Throws at a node that was reached without a TableReader, such as a value inside an [ats_ini]
// section or one looked up from the root.
[[noreturn]] void failAt(const std::string& file, const toml::node& n, const std::string& field,
                         const std::string& what) {
    const toml::source_region& r = n.source();
    throw ScenarioError(file, static_cast<int>(r.begin.line), static_cast<int>(r.begin.column),
                        field, what);
}

// Integer bounds that make a TOML int64 safe to cast into the int fields of the placements and
// actions.
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

// One-based, so the first [[signal]] is named "signal[1]" in messages, counting the tables in the
// order they are written in the file.
std::string indexed(const std::string& name, std::size_t i) {
    return name + "[" + std::to_string(i + 1) + "]";
}

// startTimeMs is read first because runTime offsets for signal changes, driver actions and
// expectations are all measured from it; parseScenario therefore reads [run] before them. Fields
// left out keep the RunSettings defaults.
void readRun(TableReader& r, RunSettings& run) {
    if (auto v = r.timeOfDay("start")) {
        // Later times of day are allowed for what happens after midnight, not for the start.
        if (*v >= 24 * 3600 * 1000)
            r.fail(r.node("start"), "start",
                   "the run must start before 24:00:00, found " + formatTimeOfDay(*v));
        run.startTimeMs = *v;
    }
    // Duration runs from a millisecond to ten days, in seconds.
    if (auto v = r.number("duration", 0.001, 864000.0)) run.durationS = *v;
    if (auto v = r.number("end_location", -1e9, 1e9)) run.endLocation = *v;
    if (auto v = r.boolean("end_at_last_stop")) run.endAtLastStop = *v;
    if (auto v = r.number("fps", 1.0, 1000.0)) run.fps = *v;
    if (auto v = r.boolean("expect_stops")) run.expectStops = *v;
    r.finish();
}

// A per-notch list: either one number per notch, or one number for the highest notch with
// the lower notches in proportion.
std::vector<double> perNotch(TableReader& r, const std::string& key, int notches, double dflt,
                             double hi) {
    // One value per notch. A single number, or the default when the key is absent, is spread
    // linearly: four notches with 3.0 give 0.75, 1.5, 2.25 and 3.0. An array must have exactly as
    // many values as notches, each from 0 to hi; their order is not checked. The notch count is at
    // least 1, since both counts are read with a lower bound of 1.
    std::vector<double> out(static_cast<std::size_t>(notches));
    const toml::node* n = r.node(key);
    if (n == nullptr || n->is_number()) {
        const double top = n == nullptr ? dflt : r.numberOf(n, key, 0.0, hi);
        for (int i = 0; i < notches; ++i)
            out[static_cast<std::size_t>(i)] = top * (i + 1) / notches;
        return out;
    }
    const toml::array* a = n->as_array();
    if (a == nullptr)
        r.fail(n, key,
               "expected a number or an array of one number per notch, found " + describe(*n));
    if (a->size() != static_cast<std::size_t>(notches))
        r.fail(n, key,
               "has " + std::to_string(a->size()) + " values but the train has " +
                   std::to_string(notches) + " notches");
    for (std::size_t i = 0; i < a->size(); ++i) out[i] = r.numberOf(a->get(i), key, 0.0, hi);
    return out;
}

// The notch counts are read first because the per-notch lists take their lengths from them. Fields
// left out keep the TrainSettings defaults, and the reader marks every field it knows, so finish()
// refuses only unknown keys.
void readTrain(TableReader& r, TrainSettings& t) {
    if (auto v = r.integer("brake_notches", 1, 255)) t.brakeNotches = static_cast<int>(*v);
    if (auto v = r.integer("power_notches", 1, 255)) t.powerNotches = static_cast<int>(*v);
    if (auto v = r.integer("cars", 1, 1000)) t.cars = static_cast<int>(*v);
    if (auto v = r.number("car_length", 1.0, 1000.0)) t.carLength = *v;
    if (auto v = r.integer("ats_notch", kI32Min, kI32Max)) t.atsNotch = static_cast<int>(*v);
    if (auto v = r.integer("b67_notch", kI32Min, kI32Max)) t.b67Notch = static_cast<int>(*v);
    t.powerAcceleration = perNotch(r, "power_acceleration", t.powerNotches, 3.0, 20.0);
    t.brakeDeceleration = perNotch(r, "brake_deceleration", t.brakeNotches, 4.0, 20.0);
    if (auto v = r.number("emergency_deceleration", 0.1, 20.0)) t.emergencyDeceleration = *v;
    if (auto v = r.number("balance_speed", 1.0, 1000.0)) t.balanceSpeed = *v;
    // Resistance is a + b*v + c*v^2 with v in km/h, which TrainDynamics::resistance applies to the
    // absolute speed.
    if (const toml::array* a = r.array("resistance")) {
        if (a->size() != 3)
            r.fail(a, "resistance",
                   "expected three numbers [a, b, c] for a + b*v + c*v^2, found " +
                       std::to_string(a->size()));
        t.resistanceA = r.numberOf(a->get(0), "resistance", 0.0, 10.0);
        t.resistanceB = r.numberOf(a->get(1), "resistance", 0.0, 1.0);
        t.resistanceC = r.numberOf(a->get(2), "resistance", 0.0, 1.0);
    }
    if (auto v = r.number("bc_full_service", 1.0, 2000.0)) t.bcFullService = *v;
    if (auto v = r.number("bc_time_constant", 0.0, 60.0)) t.bcTimeConstant = *v;
    if (auto v = r.number("mr_low", 0.0, 2000.0)) t.mrLow = *v;
    if (auto v = r.number("mr_high", 0.0, 2000.0)) t.mrHigh = *v;
    // Checked after both are read, so the defaults count too: an mr_high alone, lower than the
    // default mr_low, fails here.
    if (t.mrHigh < t.mrLow) r.fail(r.node("mr_high"), "mr_high", "must not be below mr_low");
    if (auto v = r.number("compressor_rate", 0.0, 1000.0)) t.compressorRate = *v;
    if (auto v = r.number("air_use", 0.0, 10.0)) t.airUse = *v;
    if (auto v = r.number("current_per_notch", 0.0, 10000.0)) t.currentPerNotch = *v;
    if (auto v = r.number("regen_current_per_notch", 0.0, 10000.0)) t.regenCurrentPerNotch = *v;
    if (auto v = r.number("regen_min_speed", 0.0, 1000.0)) t.regenMinSpeed = *v;
    if (auto v = r.number("current_time_constant", 0.0, 60.0)) t.currentTimeConstant = *v;
    // TrainDynamics divides the highest service deceleration by bc_full_service to get its
    // deceleration per kPa, then divides by that figure to find each notch's cylinder target; a
    // top notch of 0 would make that a division by zero. For example 4.0 km/h/s over 400 kPa gives
    // 0.01 per kPa, and the emergency target for 5.0 km/h/s is 500 kPa.
    const double topService = t.brakeDeceleration.back();
    if (topService <= 0.0)
        r.fail(r.node("brake_deceleration"), "brake_deceleration",
               "the highest service notch must brake (deceleration above 0)");
    r.finish();
}

// Takes the train because the allowed power and brake notches are that train's counts, which is
// why [train] must be read first.
void readStart(TableReader& r, StartSettings& s, const TrainSettings& t) {
    if (auto v = r.number("location", -1e9, 1e9)) s.location = *v;
    if (auto v = r.number("speed", 0.0, 1000.0)) s.speed = *v;
    if (auto v = r.integer("power", 0, t.powerNotches)) s.power = static_cast<int>(*v);
    if (auto v = r.brake("brake", t.brakeNotches)) s.brake = *v;
    if (auto v = r.integer("reverser", -1, 1)) s.reverser = static_cast<int>(*v);
    r.finish();
}

// Used for [ats_ini] section and key names, which are written out as INI text; an empty name is
// refused. The cast to unsigned char keeps bytes above 127 from reaching isalnum as negative
// values.
bool plainName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
    });
}

// The Ats.ini text of the [ats_ini] table, with its source (see Scenario).
void readAtsIni(TableReader& r, const std::string& scenarioPath, Scenario& scenario) {
    if (r.has("file")) {
        const std::optional<std::string> rel = r.text("file");
        // The file form must stand alone; any other key in [ats_ini] is refused here rather than
        // being ignored.
        if (r.raw().size() != 1)
            r.fail(nullptr, "file", "an Ats.ini file cannot be combined with settings tables");
        namespace fs = std::filesystem;
        fs::path p = pathFromUtf8(*rel);
        if (p.is_relative()) p = pathFromUtf8(scenarioPath).parent_path() / p;
        std::string why;
        std::optional<std::string> text = readWholeFile(p, &why);
        if (!text) r.fail(r.node("file"), "file", "cannot read " + pathToUtf8(p) + ": " + why);
        scenario.atsIni = std::move(*text);
        scenario.atsIniSource = pathToUtf8(p);
        return;
    }
    std::string out;
    std::vector<std::size_t> lines;
    bool hasVersion = false;
    for (const auto& [sectionKey, sectionNode] : r.raw()) {
        const std::string section(sectionKey.str());
        // table() both marks the section used and refuses a value that is not a table, so a bare
        // key such as x = 1 at the top of [ats_ini] fails here.
        const toml::table* sec = r.table(section);
        if (!plainName(section))
            r.fail(sec, section, "section names hold letters, digits, '_' and '-' only");
        if (section == "FileVersion") hasVersion = true;
        out += "[" + section + "]\r\n";
        lines.push_back(sectionKey.source().begin.line);
        for (const auto& [k, v] : *sec) {
            const std::string key(k.str());
            const std::string field = r.field(section + "." + key);
            if (!plainName(key))
                failAt(r.file(), v, field, "key names hold letters, digits, '_' and '-' only");
            std::string value;
            // An integer is written in decimal, and a string exactly as it stands. A float or
            // boolean is refused so that nothing is written in a form the INI reader might take
            // otherwise.
            if (const auto i = v.value_exact<std::int64_t>()) {
                value = std::to_string(*i);
            } else if (const auto s = v.value_exact<std::string>()) {
                if (s->find_first_of("\r\n") != std::string::npos)
                    failAt(r.file(), v, field, "a value must stay on one line");
                value = *s;
            } else {
                failAt(r.file(), v, field,
                       "expected a whole number (or a text to write as it stands), found " +
                           describe(v));
            }
            out += key + "=" + value + "\r\n";
            lines.push_back(k.source().begin.line);
        }
    }
    if (!hasVersion) {
        out = "[FileVersion]\r\nValue=50\r\n" + out;
        lines.insert(lines.begin(), {0, 0});
    }
    scenario.atsIni = out;
    scenario.atsIniSource = scenarioPath;
    scenario.atsIniLines = lines;
}

// The line recorded is that of the [[signal]] header. location and aspect are required. Each entry
// of changes is an inline table read by a reader of its own, named for example
// "signal[1].changes[2]", so its unknown keys are reported with that name. Changes are sorted by
// time, and changes at the same moment keep their file order.
SignalPlacement readSignal(TableReader& r, std::int32_t startMs) {
    SignalPlacement s;
    s.line = static_cast<int>(r.raw().source().begin.line);
    const auto loc = r.number("location", -1e9, 1e9);
    if (!loc) r.fail(nullptr, "location", "missing: every signal needs a location (m)");
    s.location = *loc;
    const auto aspect = r.integer("aspect", kI32Min, kI32Max);
    if (!aspect) r.fail(nullptr, "aspect", "missing: every signal needs an aspect index");
    s.aspect = static_cast<int>(*aspect);
    if (const toml::array* a = r.array("changes")) {
        for (std::size_t i = 0; i < a->size(); ++i) {
            const toml::node* n = a->get(i);
            if (!n->is_table())
                r.fail(n, "changes",
                       "expected tables such as { at = 30, aspect = 4 }, found " + describe(*n));
            TableReader c(*n->as_table(), r.field(indexed("changes", i)), r.file());
            AspectChange ch;
            const auto at = c.runTime("at", startMs);
            if (!at) c.fail(nullptr, "at", "missing: when the aspect changes");
            ch.atMs = *at;
            const auto asp = c.integer("aspect", kI32Min, kI32Max);
            if (!asp) c.fail(nullptr, "aspect", "missing: the new aspect index");
            ch.aspect = static_cast<int>(*asp);
            c.finish();
            s.changes.push_back(ch);
        }
        std::stable_sort(
            s.changes.begin(), s.changes.end(),
            [](const AspectChange& x, const AspectChange& y) { return x.atMs < y.atMs; });
    }
    r.finish();
    return s;
}

// signal, distance and optional keep the BeaconPlacement defaults when absent. The distance bound
// stays just inside the float range, so the cast to float stays finite.
BeaconPlacement readBeacon(TableReader& r) {
    BeaconPlacement b;
    b.line = static_cast<int>(r.raw().source().begin.line);
    const auto loc = r.number("location", -1e9, 1e9);
    if (!loc) r.fail(nullptr, "location", "missing: every beacon needs a location (m)");
    b.location = *loc;
    const auto type = r.integer("type", kI32Min, kI32Max);
    if (!type) r.fail(nullptr, "type", "missing: every beacon needs a type");
    b.type = static_cast<int>(*type);
    if (auto v = r.integer("signal", kI32Min, kI32Max)) b.signal = static_cast<int>(*v);
    if (auto v = r.number("distance", -3.0e38, 3.0e38)) b.distance = static_cast<float>(*v);
    if (auto v = r.integer("optional", kI32Min, kI32Max)) b.optional = static_cast<int>(*v);
    r.finish();
    return b;
}

// The default name counts the tables in file order before any sorting, so the third [[station]]
// without a name is "Station 3".
StationPlacement readStation(TableReader& r, std::size_t index) {
    StationPlacement s;
    s.line = static_cast<int>(r.raw().source().begin.line);
    s.name = r.text("name").value_or("Station " + std::to_string(index + 1));
    const auto loc = r.number("location", -1e9, 1e9);
    if (!loc) r.fail(nullptr, "location", "missing: every station needs its stop point (m)");
    s.location = *loc;
    if (auto v = r.number("tolerance", 0.0, 1000.0)) s.tolerance = *v;
    if (auto v = r.number("dwell", 0.0, 86400.0)) s.dwellS = *v;
    if (auto v = r.timeOfDay("departure")) s.departureMs = *v;
    if (auto v = r.number("window", 0.0, 100000.0)) {
        // A stand inside the tolerance but outside the window would open no doors.
        if (*v < s.tolerance)
            r.fail(r.node("window"), "window",
                   "the window (" + numberText(*v) + " m) is smaller than the tolerance (" +
                       numberText(s.tolerance) + " m)");
        s.window = *v;
    }
    // With no window the window equals the tolerance: a tolerance of 5 m gives a 5 m window.
    if (s.window < s.tolerance) s.window = s.tolerance;
    // Left unset when absent, so a later reader can tell "not said" from false.
    s.expectStop = r.boolean("expect_stop");
    r.finish();
    return s;
}

// Exactly one trigger: comparing has_value() catches both present and both absent. The message
// names location when both were given and at when neither was. An action must set at least one
// command; a note alone is refused.
DriverAction readAction(TableReader& r, const TrainSettings& t, std::int32_t startMs) {
    DriverAction d;
    d.line = static_cast<int>(r.raw().source().begin.line);
    d.atMs = r.runTime("at", startMs);
    d.location = r.number("location", -1e9, 1e9);
    if (d.atMs.has_value() == d.location.has_value())
        r.fail(nullptr, d.atMs ? "location" : "at",
               "give either at (a time) or location (a point passed), exactly one");
    if (auto v = r.integer("power", 0, t.powerNotches)) d.power = static_cast<int>(*v);
    d.brake = r.brake("brake", t.brakeNotches);
    if (auto v = r.integer("reverser", -1, 1)) d.reverser = static_cast<int>(*v);
    if (auto v = r.integer("key", 0, 15)) d.key = static_cast<int>(*v);
    if (auto v = r.number("hold", 0.0, 86400.0)) {
        // A hold is the time a key stays pressed, so it needs the key of the same action.
        if (!d.key) r.fail(r.node("hold"), "hold", "a hold time needs a key");
        d.keyHoldS = *v;
    }
    if (auto v = r.integer("horn", 0, 2)) d.horn = static_cast<int>(*v);
    d.autoDriver = r.boolean("auto_driver");
    d.note = r.text("note").value_or("");
    if (!d.power && !d.brake && !d.reverser && !d.key && !d.horn && !d.autoDriver)
        r.fail(nullptr, "power",
               "the action does nothing: give power, brake, reverser, key, horn or auto_driver");
    r.finish();
    return d;
}

// Needs the driver actions, so parseScenario reads [[driver]] before [auto_driver].
void readAuto(TableReader& r, AutoDriverSettings& a, const std::vector<DriverAction>& actions) {
    // Given the table it is on from the start, unless an action switches it on later: then
    // that action is where it starts, and enabled = true must say otherwise.
    const bool switchedOnLater = std::any_of(
        actions.begin(), actions.end(), [](const auto& d) { return d.autoDriver.value_or(false); });
    a.enabled = r.boolean("enabled").value_or(!switchedOnLater);
    if (auto v = r.number("speed", 0.0, 1000.0)) a.speed = *v;
    if (auto v = r.boolean("stop_at_stations")) a.stopAtStations = *v;
    if (auto v = r.number("deceleration", 0.1, 20.0)) a.planDeceleration = *v;
    if (auto v = r.boolean("acknowledge_vigilance")) a.acknowledgeVigilance = *v;
    r.finish();
}

// Each entry must be an integer from 0 to 255; duplicates are not refused. An empty array gives an
// empty list, which defaultOutput then replaces with the default indices.
std::vector<int> indexList(TableReader& r, const std::string& key) {
    std::vector<int> out;
    const toml::array* a = r.array(key);
    if (a == nullptr) return out;
    for (std::size_t i = 0; i < a->size(); ++i) {
        const toml::node* n = a->get(i);
        const auto v = n->value_exact<std::int64_t>();
        if (!v || *v < 0 || *v > 255)
            r.fail(n, key, "expected indices from 0 to 255, found " + describe(*n));
        out.push_back(static_cast<int>(*v));
    }
    return out;
}

// Two placements of one kind at one point: which of them the run would use is not what the
// author can tell from the file.
template <typename Placement>
void refuseSamePlace(const std::vector<Placement>& placed, const toml::array& tables,
                     const std::string& what, const std::string& name, const std::string& file) {
    // Compares locations exactly, so 100.0 and 100.0001 do not clash. Index i of placed must match
    // table i of the file, so this has to run before the placements are sorted by location;
    // parseScenario calls it before its sorts. The later table is reported, naming the earlier
    // one's line.
    std::map<double, std::size_t> seen;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto [it, fresh] = seen.emplace(placed[i].location, i);
        if (fresh) continue;
        const toml::node& n = *tables.get(i)->as_table()->get("location");
        failAt(file, n, indexed(name, i) + ".location",
               what + " at " + numberText(placed[i].location) + " m as " +
                   indexed(name, it->second) + " (line " + std::to_string(placed[it->second].line) +
                   "); move one of them");
    }
}

// A station of the route by its name: its index, or a mistake at the node naming it.
int routeStationNamed(const TableReader& r, const toml::node* n, const std::string& key,
                      const route::RouteModel& model, const std::string& name) {
    int found = -1;
    for (std::size_t i = 0; i < model.stations.size(); ++i) {
        if (model.stations[i].name != name) continue;
        if (found >= 0)
            r.fail(n, key,
                   "the route has more than one station named \"" + name +
                       "\"; give a location (m) instead");
        found = static_cast<int>(i);
    }
    if (found < 0) r.fail(n, key, "the route has no station named \"" + name + "\"");
    return found;
}

// One end of the stretch to run: a location (m) or a station of the route by name.
struct StretchEnd {
    std::optional<double> location;
    std::optional<int> station;
};

// A location here must be from 0 to 1e9, unlike the locations of the scenario's own tables, which
// may be negative.
StretchEnd readStretchEnd(TableReader& r, const std::string& key, const route::RouteModel& model) {
    StretchEnd end;
    const toml::node* n = r.node(key);
    if (n == nullptr) return end;
    if (const auto name = n->value_exact<std::string>()) {
        end.station = routeStationNamed(r, n, key, model, *name);
        return end;
    }
    if (!n->is_number())
        r.fail(
            n, key,
            "expected a location (m) or the name of a station of the route, found " + describe(*n));
    end.location = r.numberOf(n, key, 0.0, 1e9);
    return end;
}

// Where a station of the route counts as left behind, for a run that is to end there: just
// past its stop point's forward tolerance, so that the run ends once the train leaves the
// station (or overruns it).
double stationEnd(const route::Station& st, int cars) {
    if (st.stops.empty()) return st.position;
    const route::StopPoint& stop = route::chooseStop(st, cars);
    return stop.position + stop.forward + 1.0;
}

// A route the reader refused: every other diagnostic goes before the message, which names the
// first error's place.
[[noreturn]] void refuseRoute(const route::RouteModel& model) {
    // The first error becomes the message and every other diagnostic, warnings and later errors
    // alike, becomes a note in model order. A refused model holding three errors reads, for
    // example, "error: <message> [code] (in: command); the route has 3 errors". The field is left
    // empty, so the message carries no "field '...'" part.
    const route::Diagnostic* first = nullptr;
    std::vector<std::string> notes;
    std::size_t errors = 0;
    for (const route::Diagnostic& d : model.diagnostics) {
        if (d.level != route::Diagnostic::Level::Error) {
            notes.push_back(route::formatDiagnostic(d));
            continue;
        }
        ++errors;
        if (first == nullptr)
            first = &d;
        else
            notes.push_back(route::formatDiagnostic(d));
    }
    std::string what = "error: " + first->message;
    if (!first->code.empty()) what += " [" + first->code + "]";
    if (!first->command.empty()) what += " (in: " + first->command + ")";
    if (errors > 1) what += "; the route has " + std::to_string(errors) + " errors";
    throw ScenarioError(first->place.file, first->place.line, first->place.column, "", what,
                        std::move(notes));
}

}  // namespace

// Copies only the settings the route reader takes; file, from, to and line stay with the scenario.
route::ReadOptions readOptions(const RouteSettings& settings) {
    route::ReadOptions options;
    options.seed = settings.seed;
    options.encoding = settings.encoding;
    options.holdLeadFromList = settings.holdLeadFromList;
    options.beaconCountsLaterSections = settings.beaconCountsLaterSections;
    options.mapChoice = settings.mapChoice;
    return options;
}

// Throws ScenarioError at the route's first error when the reader refused the route. The model is
// held as shared and const, so every holder sees one unchanging copy.
std::shared_ptr<const route::RouteModel> loadRoute(const RouteSettings& settings) {
    const route::ReadOptions options = readOptions(settings);
    auto model = std::make_shared<route::RouteModel>(route::readRoute(settings.path, options));
    if (model->refused()) refuseRoute(*model);
    return model;
}

namespace {

// [route]: the route file, read now so that station names elsewhere can name its stations.
void readRouteTable(TableReader& r, const std::string& scenarioPath, Scenario& s) {
    RouteSettings rs;
    rs.line = static_cast<int>(r.raw().source().begin.line);
    const std::optional<std::string> file = r.text("file");
    if (!file || file->empty())
        r.fail(r.node("file"), "file", "missing: the route file (relative to the scenario)");
    rs.file = *file;
    std::filesystem::path p(*file);
    if (p.is_relative()) p = std::filesystem::path(scenarioPath).parent_path() / p;
    rs.path = p.string();
    // A seed from 0 to the int64 maximum, cast to the unsigned field.
    if (auto v = r.integer("seed", 0, std::numeric_limits<std::int64_t>::max()))
        rs.seed = static_cast<std::uint64_t>(*v);
    rs.encoding = r.text("encoding");
    if (rs.encoding && rs.encoding->empty())
        r.fail(r.node("encoding"), "encoding",
               "name an encoding, such as \"UTF-8\" or \"Shift_JIS\"");
    if (const auto v = r.text("hold_lead")) {
        if (*v != "fixed" && *v != "stop-time")
            r.fail(r.node("hold_lead"), "hold_lead", "\"fixed\" or \"stop-time\"");
        // Only "fixed" and "stop-time" are accepted; "stop-time" takes the hold lead from the
        // list.
        rs.holdLeadFromList = *v == "stop-time";
    }
    if (const auto v = r.text("beacon_sections")) {
        if (*v != "before" && *v != "at-distance")
            r.fail(r.node("beacon_sections"), "beacon_sections",
                   "\"before\" or \"at-distance\"");
        // Only "before" and "at-distance" are accepted; "at-distance" lets a beacon count later
        // sections.
        rs.beaconCountsLaterSections = *v == "at-distance";
    }
    if (auto v = r.integer("map", 0, 1000000)) rs.mapChoice = static_cast<int>(*v);

    const std::shared_ptr<const route::RouteModel> model = loadRoute(rs);

    const StretchEnd from = readStretchEnd(r, "from", *model);
    const StretchEnd to = readStretchEnd(r, "to", *model);
    rs.fromStation = from.station;
    rs.fromLocation = from.location;
    if ((to.station || to.location) && s.run.endLocation)
        r.fail(r.node("to"), "to", "[run] end_location ends the run already; give one of them");
    // A station named as the end becomes a location through stationEnd, so the run ends once the
    // train is past that stop's forward tolerance.
    if (to.station)
        s.run.endLocation =
            stationEnd(model->stations[static_cast<std::size_t>(*to.station)], s.train.cars);
    else if (to.location)
        s.run.endLocation = to.location;
    // The check runs only when both ends are known: a from station counts from its chosen stop
    // point, or its position if it has none. Starting at a stop at 500 m with to = 400 fails, and
    // so does an end equal to the beginning.
    if (to.station || to.location) {
        std::optional<double> begin = from.location;
        if (from.station) {
            const route::Station& st = model->stations[static_cast<std::size_t>(*from.station)];
            begin = st.stops.empty() ? st.position : route::chooseStop(st, s.train.cars).position;
        }
        if (begin && *s.run.endLocation <= *begin)
            r.fail(r.node("to"), "to",
                   "the stretch ends (" + numberText(*s.run.endLocation) +
                       " m) before it begins (" + numberText(*begin) + " m)");
    }
    r.finish();
    s.routeSettings = std::move(rs);
    s.route = model;
}

// The output indices a scenario without [output] traces and draws.
void defaultOutput(OutputSettings& o) {
    if (o.panel.empty()) o.panel = {5, 11, 12, 40, 41, 43, 130, 131, 140, 194, 198, 199, 219, 225};
    if (o.sound.empty()) o.sound = {0, 1, 10, 20, 41};
}

// The same two lines readAtsIni prepends when [FileVersion] is missing; callers using it set
// atsIniLines to {0, 0} to match.
constexpr const char* kDefaultAtsIni = "[FileVersion]\r\nValue=50\r\n";

// How a written kind maps to an expectation; a "no_" kind sets count to 0, and readCount then
// never marks count, so a count written under a "no_" kind is refused as an unknown field.
struct KindInfo {
    const char* name;
    ExpectKind kind;
    bool none;  // "no_...": the count is 0
};

constexpr KindInfo kKinds[] = {
    {"stop", ExpectKind::Stop, false},
    {"emergency_brake", ExpectKind::EmergencyBrake, false},
    {"no_emergency_brake", ExpectKind::EmergencyBrake, true},
    {"max_speed", ExpectKind::MaxSpeed, false},
    {"intervention", ExpectKind::Intervention, false},
    {"no_intervention", ExpectKind::Intervention, true},
    {"alarm", ExpectKind::Alarm, false},
    {"no_alarm", ExpectKind::Alarm, true},
    {"panel", ExpectKind::Panel, false},
    {"sound", ExpectKind::Sound, false},
    {"ends_at_last_stop", ExpectKind::EndsAtLastStop, false},
};

// The kind names in table order, joined by ", ", for messages about a missing or unknown kind.
std::string kindList() {
    std::string out;
    for (const KindInfo& k : kKinds) {
        if (!out.empty()) out += ", ";
        out += k.name;
    }
    return out;
}

// from and to: a stretch of the line, either end open.
void readStretch(TableReader& r, Expectation& e) {
    e.from = r.number("from", -1e9, 1e9);
    e.to = r.number("to", -1e9, 1e9);
    if (e.from && e.to && *e.to < *e.from)
        r.fail(r.node("to"), "to",
               "the stretch ends (" + numberText(*e.to) + " m) before it begins (" +
                   numberText(*e.from) + " m)");
}

void readCount(TableReader& r, Expectation& e, bool none) {
    if (none) return;
    if (auto v = r.integer("count", 0, 1000000)) e.count = static_cast<int>(*v);
}

// Each kind marks only the keys it reads, so finish() refuses a key that belongs to another kind,
// such as value under a stop. [[station]] and [route] are read before [[expect]], so station names
// can be checked here.
Expectation readExpectation(TableReader& r, const Scenario& sc) {
    Expectation e;
    const toml::source_region& where = r.raw().source();
    e.line = static_cast<int>(where.begin.line);
    e.column = static_cast<int>(where.begin.column);
    const std::optional<std::string> kind = r.text("kind");
    if (!kind) r.fail(nullptr, "kind", "missing: one of " + kindList());
    const KindInfo* info = nullptr;
    for (const KindInfo& k : kKinds)
        if (*kind == k.name) info = &k;
    if (info == nullptr)
        r.fail(r.node("kind"), "kind", "unknown kind \"" + *kind + "\"; one of " + kindList());
    e.kind = info->kind;
    e.kindName = info->name;
    if (info->none) e.count = 0;
    switch (e.kind) {
        case ExpectKind::Stop: {
            const auto name = r.text("station");
            if (!name) r.fail(nullptr, "station", "missing: the name of the station");
            // The scenario's own stations and the route's are one line.
            auto matches =
                std::count_if(sc.stations.begin(), sc.stations.end(),
                              [&](const StationPlacement& p) { return p.name == *name; });
            if (sc.route)
                matches +=
                    std::count_if(sc.route->stations.begin(), sc.route->stations.end(),
                                  [&](const route::Station& st) { return st.name == *name; });
            if (matches != 1)
                r.fail(r.node("station"), "station",
                       matches == 0 ? "no station is named \"" + *name + "\""
                                    : "more than one station is named \"" + *name + "\"");
            e.station = *name;
            e.tolerance = r.number("tolerance", 0.0, 1000.0);
            break;
        }
        case ExpectKind::EmergencyBrake:
            readStretch(r, e);
            readCount(r, e, info->none);
            break;
        case ExpectKind::MaxSpeed: {
            const auto v = r.number("value", 0.0, 1000.0);
            if (!v) r.fail(nullptr, "value", "missing: the highest speed allowed (km/h)");
            e.maxSpeed = *v;
            readStretch(r, e);
            break;
        }
        case ExpectKind::Intervention: {
            if (const auto why = r.text("reason")) {
                // All bits set asks for every known reason name, which forms the list of accepted
                // reasons.
                const std::vector<std::string> names = reasonNames(~0u);
                if (std::find(names.begin(), names.end(), *why) == names.end()) {
                    std::string list;
                    for (const std::string& n : names)
                        list += (list.empty() ? "\"" : ", \"") + n + "\"";
                    r.fail(r.node("reason"), "reason",
                           "unknown reason \"" + *why + "\"; one of " + list);
                }
                e.reason = *why;
            }
            readStretch(r, e);
            readCount(r, e, info->none);
            break;
        }
        case ExpectKind::Alarm: {
            if (const toml::node* n = r.node("alarm")) {
                // A text node matches an alarm by name and an integer node matches it by sound
                // index, since an empty optional compares unequal to anything. Without the alarm
                // key no alarm is chosen here.
                const std::vector<AlarmRecord> alarms = AlarmWatch::watched();
                for (const AlarmRecord& a : alarms) {
                    if (n->value_exact<std::string>() == a.name ||
                        n->value_exact<std::int64_t>() == a.sound)
                        e.alarmSound = a.sound;
                }
                if (e.alarmSound < 0) {
                    std::string list;
                    for (const AlarmRecord& a : alarms)
                        list += (list.empty() ? "\"" : ", \"") + a.name + "\" (" +
                                std::to_string(a.sound) + ")";
                    r.fail(n, "alarm",
                           "expected an alarm's name or sound index, one of " + list + "; found " +
                               describe(*n));
                }
            }
            readCount(r, e, info->none);
            break;
        }
        case ExpectKind::Panel:
        case ExpectKind::Sound: {
            // The index key is named after the kind: panel = 12 for a panel expectation, sound = 3
            // for a sound one.
            const std::string entry = e.kind == ExpectKind::Panel ? "panel" : "sound";
            const auto index = r.integer(entry, 0, 255);
            if (!index) r.fail(nullptr, entry, "missing: the " + entry + " index (0 to 255)");
            e.index = static_cast<int>(*index);
            const auto value = r.integer("value", kI32Min, kI32Max);
            if (!value) r.fail(nullptr, "value", "missing: the value expected");
            e.value = static_cast<int>(*value);
            e.atMs = r.runTime("at", sc.run.startTimeMs);
            e.location = r.number("location", -1e9, 1e9);
            if (e.atMs.has_value() == e.location.has_value())
                r.fail(nullptr, e.atMs ? "location" : "at",
                       "give either at (a time) or location (a point reached), exactly one");
            break;
        }
        // A last stop needs at least one station, from the scenario or from the route.
        case ExpectKind::EndsAtLastStop:
            if (sc.stations.empty() && (!sc.route || sc.route->stations.empty()))
                r.fail(r.node("kind"), "kind", "the scenario has no [[station]] and no route");
            break;
    }
    r.finish();
    return e;
}

}  // namespace

// what() reads "file:line:column: field 'x': message", or drops the field part when the field is
// empty. The notes are kept apart from the message.
ScenarioError::ScenarioError(std::string file, int line, int column, std::string field,
                             std::string what, std::vector<std::string> notes)
    : std::runtime_error(placeText(file, line, column) + ": " +
                         (field.empty() ? what : "field '" + field + "': " + what)),
      file_(std::move(file)),
      line_(line),
      column_(column),
      field_(std::move(field)),
      notes_(std::move(notes)) {}

// Hours are not wrapped at 24, so times after midnight stay readable: 90000000 ms prints as
// "25:00:00.000", and 36030500 as "10:00:30.500". Negative values get a leading "-".
std::string formatTimeOfDay(std::int64_t ms) {
    const bool neg = ms < 0;
    std::int64_t a = neg ? -ms : ms;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld.%03lld", neg ? "-" : "",
                  static_cast<long long>(a / 3600000), static_cast<long long>(a / 60000 % 60),
                  static_cast<long long>(a / 1000 % 60), static_cast<long long>(a % 1000));
    return buf;
}

Scenario parseScenario(const std::string& text, const std::string& path) {
    toml::table root;
    try {
        root = toml::parse(text, path);
    } catch (const toml::parse_error& e) {
        const toml::source_region& r = e.source();
        throw ScenarioError(path, static_cast<int>(r.begin.line), static_cast<int>(r.begin.column),
                            "", "not valid TOML: " + std::string(e.description()));
    }
    Scenario s;
    s.path = path;
    TableReader top(root, "", path);
    // Without a title, the file name without its extension is used.
    s.title = top.text("title").value_or(std::filesystem::path(path).stem().string());
    if (const toml::table* t = top.table("run")) {
        TableReader r(*t, "run", path);
        readRun(r, s.run);
    }
    if (const toml::table* t = top.table("train")) {
        TableReader r(*t, "train", path);
        readTrain(r, s.train);
    } else {
        // fail never returns, so s.train is always read from the file past this point.
        top.fail(nullptr, "train", "missing: the scenario needs a [train] table");
    }
    if (const toml::table* t = top.table("start")) {
        TableReader r(*t, "start", path);
        readStart(r, s.start, s.train);
    }
    if (const toml::table* t = top.table("route")) {
        TableReader r(*t, "route", path);
        readRouteTable(r, path, s);
        // A run over a route starts where, when and how the host starts it: a start written
        // here would be silently replaced.
        const std::pair<const char*, const char*> replaced[] = {
            {"run", "start"}, {"start", "location"}, {"start", "speed"}, {"start", "brake"}};
        for (const auto& [table, key] : replaced) {
            // These keys were already read and marked used above; finding any of them in the file
            // is enough to refuse it.
            if (const toml::node* n = root[table][key].node())
                failAt(path, *n, std::string(table) + "." + key,
                       "a run over a route starts as the host starts it, at the route's first "
                       "station and time; give [route] from to start elsewhere");
        }
    }
    if (const toml::table* t = top.table("ats_ini")) {
        TableReader r(*t, "ats_ini", path);
        readAtsIni(r, path, s);
    } else {
        s.atsIni = kDefaultAtsIni;
        s.atsIniSource = path;
        s.atsIniLines = {0, 0};
    }
    // tableArray has already checked that every element is a table, so as_table() is not null
    // here.
    if (const toml::array* a = top.tableArray("signal")) {
        for (std::size_t i = 0; i < a->size(); ++i) {
            TableReader r(*a->get(i)->as_table(), indexed("signal", i), path);
            s.signals.push_back(readSignal(r, s.run.startTimeMs));
        }
    }
    if (const toml::array* a = top.tableArray("beacon")) {
        for (std::size_t i = 0; i < a->size(); ++i) {
            TableReader r(*a->get(i)->as_table(), indexed("beacon", i), path);
            s.beacons.push_back(readBeacon(r));
        }
    }
    if (const toml::array* a = top.tableArray("station")) {
        for (std::size_t i = 0; i < a->size(); ++i) {
            TableReader r(*a->get(i)->as_table(), indexed("station", i), path);
            s.stations.push_back(readStation(r, i));
        }
    }
    if (const toml::array* a = top.tableArray("driver")) {
        for (std::size_t i = 0; i < a->size(); ++i) {
            TableReader r(*a->get(i)->as_table(), indexed("driver", i), path);
            s.driver.push_back(readAction(r, s.train, s.run.startTimeMs));
        }
    }
    if (const toml::array* a = top.tableArray("expect")) {
        for (std::size_t i = 0; i < a->size(); ++i) {
            TableReader r(*a->get(i)->as_table(), indexed("expect", i), path);
            s.expectations.push_back(readExpectation(r, s));
        }
    }
    if (const toml::table* t = top.table("auto_driver")) {
        TableReader r(*t, "auto_driver", path);
        readAuto(r, s.autoDriver, s.driver);
    }
    if (const toml::table* t = top.table("output")) {
        TableReader r(*t, "output", path);
        if (r.has("panel")) s.output.panel = indexList(r, "panel");
        if (r.has("sound")) s.output.sound = indexList(r, "sound");
        r.finish();
    }
    defaultOutput(s.output);
    // Runs after every top-level table has been asked for, so only an unknown top-level key or
    // table fails here.
    top.finish();

    if (const toml::array* a = root["signal"].as_array())
        refuseSamePlace(s.signals, *a, "a second signal", "signal", path);
    if (const toml::array* a = root["station"].as_array())
        refuseSamePlace(s.stations, *a, "a second station", "station", path);
    // Without a route only [run] end_location can set endLocation, so the node looked up here
    // exists. A route run gets its start from the host instead, so the check is skipped there.
    if (s.run.endLocation && !s.route && *s.run.endLocation <= s.start.location) {
        failAt(path, *root["run"]["end_location"].node(), "run.end_location",
               "the end location (" + numberText(*s.run.endLocation) +
                   " m) is not ahead of the start (" + numberText(s.start.location) +
                   " m): the run would end at its first frame");
    }

    // Stable sorts keep file order among equal locations; beacons may share a point, while signals
    // and stations at one point were refused above.
    auto byLocation = [](const auto& x, const auto& y) { return x.location < y.location; };
    std::stable_sort(s.signals.begin(), s.signals.end(), byLocation);
    std::stable_sort(s.beacons.begin(), s.beacons.end(), byLocation);
    std::stable_sort(s.stations.begin(), s.stations.end(), byLocation);
    return s;
}

Scenario loadScenario(const std::string& path) {
    std::string why;
    const std::optional<std::string> text = readWholeFile(pathFromUtf8(path), &why);
    if (!text) throw ScenarioError(path, 0, 0, "", "cannot open the scenario file: " + why);
    return parseScenario(*text, path);
}

// Other tables in the file are neither read nor checked, but [train] itself is still checked key
// by key through readTrain's finish().
TrainSettings loadTrainSettings(const std::string& path) {
    std::string why;
    const std::optional<std::string> text = readWholeFile(pathFromUtf8(path), &why);
    if (!text) throw ScenarioError(path, 0, 0, "", "cannot open the train file: " + why);
    toml::table root;
    try {
        root = toml::parse(*text, path);
    } catch (const toml::parse_error& e) {
        const toml::source_region& r = e.source();
        throw ScenarioError(path, static_cast<int>(r.begin.line), static_cast<int>(r.begin.column),
                            "", "not valid TOML: " + std::string(e.description()));
    }
    // Only [train] is read, so that a scenario file can lend its train.
    TableReader top(root, "", path);
    const toml::table* t = top.table("train");
    if (t == nullptr) top.fail(nullptr, "train", "missing: the file needs a [train] table");
    TrainSettings train;
    TableReader r(*t, "train", path);
    readTrain(r, train);
    return train;
}

Scenario routeRunScenario(const RouteRunRequest& request) {
    Scenario s;
    s.path = request.route.path;
    if (!request.trainFile.empty()) s.train = loadTrainSettings(request.trainFile);
    // An empty acceleration list means no train file was read; reading an empty table sets the
    // per-notch lists from their defaults and leaves the other fields at theirs.
    if (s.train.powerAcceleration.empty()) {
        // The defaults of a [train] table that gives no field.
        toml::table empty;
        TableReader r(empty, "train", request.route.path);
        readTrain(r, s.train);
    }
    // A given Ats.ini file is taken whole and leaves atsIniLines empty, as for an [ats_ini] file.
    if (!request.atsIniFile.empty()) {
        std::string why;
        std::optional<std::string> text = readWholeFile(pathFromUtf8(request.atsIniFile), &why);
        if (!text)
            throw ScenarioError(request.atsIniFile, 0, 0, "",
                                "cannot read the Ats.ini file: " + why);
        s.atsIni = std::move(*text);
        s.atsIniSource = request.atsIniFile;
    } else {
        s.atsIni = kDefaultAtsIni;
        s.atsIniSource = request.route.path;
        s.atsIniLines = {0, 0};
    }
    defaultOutput(s.output);

    const RouteSettings& rs = request.route;
    s.route = loadRoute(rs);
    s.routeSettings = rs;
    const route::RouteModel& model = *s.route;
    s.title = model.title.empty() ? std::filesystem::path(request.route.path).filename().string()
                                  : model.title;

    // The train's length, cars times car length, together with its car count is what the route's
    // start planner uses to choose where the train stands.
    const double trainLength = s.train.cars * s.train.carLength;
    const std::optional<route::RouteStart> start =
        route::planStart(model, s.train.cars, trainLength);
    if (!start)
        throw ScenarioError(request.route.path, 0, 0, "",
                            "the route has no station with a stop point to start at "
                            "[no-stopping-station]");
    // planStart gives seconds since midnight; the run keeps milliseconds, rounded.
    s.run.startTimeMs = static_cast<std::int32_t>(std::llround(start->time * 1000.0));
    s.start.location = start->position;
    s.run.endAtLastStop = true;

    // Long enough for the whole line at a crawl and every timetable wait; a train that stands
    // for good ends the run at this limit, its stations not reached.
    double last = start->position;
    // The last stop point reached, the sum of dwell times and the latest timetable time, over the
    // stations where the player stops.
    double waits = 0.0;
    double lastTime = start->time;
    for (const route::Station& st : model.stations) {
        if (!st.playerStops() || st.stops.empty()) continue;
        last = std::max(last, route::chooseStop(st, s.train.cars).position);
        waits += st.stopDuration;
        for (const std::optional<double>& t : {st.arrival, st.departure})
            if (t) lastTime = std::max(lastTime, *t);
    }
    // The timetable span, plus the distance at 20 km/h, plus every dwell, plus ten minutes. A
    // start at 0 m and 36000 s, a last stop at 10000 m, a latest time of 37800 s and 300 s of
    // dwells give 1800 + 1800 + 300 + 600 = 4500 s.
    s.run.durationS =
        (lastTime - start->time) + (last - start->position) / (20.0 / 3.6) + waits + 600.0;

    s.autoDriver.enabled = true;
    s.autoDriver.stopAtStations = true;
    if (request.speed) {
        s.autoDriver.speed = *request.speed;
    } else {
        // The line's highest limit; a line without limits at the automatic driver's default.
        double top = 0.0;
        for (const route::SpeedLimit& l : model.limits)
            if (l.kmh) top = std::max(top, *l.kmh);
        if (top > 0.0) s.autoDriver.speed = top;
    }

    // Every route run expects no emergency brake, with no stretch given and a count of 0.
    Expectation noEmergency;
    noEmergency.kind = ExpectKind::EmergencyBrake;
    noEmergency.kindName = "no_emergency_brake";
    noEmergency.count = 0;
    s.expectations.push_back(noEmergency);
    return s;
}

}  // namespace tovrin::sim
