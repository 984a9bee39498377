// Track commands of CSV and RW route files: sections and signals, beacons, speed patterns and
// limits (stations are in csv_stations.cpp).
#include "route/csv_track.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "route/csv_numbers.h"

namespace tovrin::route::csv {

// Arguments are numbered from 1 in the message, so i = 0 reads as "argument 1".
void ArgReader::invalid(std::size_t i, const char* what) const {
    ctx_.warn(e_, "number-invalid",
              std::string("argument ") + std::to_string(i + 1) + " (" + what + ") '" +
                  std::string(text(i)) + "' is not a number; the default is used");
}

// When the argument is not given, the fallback is returned silently. When it is given but
// unparsable, a warning is issued and the fallback is used.
double ArgReader::real(std::size_t i, double fallback, const char* what) const {
    if (!given(i)) return fallback;
    const auto v = looseFloat(text(i));
    if (!v) invalid(i, what);
    return v.value_or(fallback);
}

// Same rule as real, with looseInt.
int ArgReader::integer(std::size_t i, int fallback, const char* what) const {
    if (!given(i)) return fallback;
    const auto v = looseInt(text(i));
    if (!v) invalid(i, what);
    return v.value_or(fallback);
}

// Same rule as real; parseLength applies the factors in f, so the result is in f's length unit.
double ArgReader::length(std::size_t i, double fallback, const LengthFactors& f,
                         const char* what) const {
    if (!given(i)) return fallback;
    const auto v = parseLength(text(i), f);
    if (!v) invalid(i, what);
    return v.value_or(fallback);
}

namespace {

// Exact, case-sensitive comparison: the listed names must be spelled as read passes them.
bool oneOf(const std::string& name, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Track commands that only draw or sound something, or move the host's train in ways a
// plug-in does not see (gradient, curvature): skipped without a word.
bool sceneryOnly(const std::string& name) {
    return oneOf(name, {"rail",
                        "railstart",
                        "railend",
                        "railtype",
                        "accuracy",
                        "adhesion",
                        "pitch",
                        "curve",
                        "turn",
                        "height",
                        "freeobj",
                        "wall",
                        "wallend",
                        "dike",
                        "dikeend",
                        "pole",
                        "poleend",
                        "crack",
                        "ground",
                        "back",
                        "background",
                        "fog",
                        "brightness",
                        "marker",
                        "textmarker",
                        "pointofinterest",
                        "poi",
                        "announce",
                        "announceall",
                        "doppler",
                        "dopplerall",
                        "micsound",
                        "horn",
                        "hornblow",
                        "destination",
                        "snow",
                        "rain",
                        "sigf",
                        "relay",
                        "form",
                        "ambientlight",
                        "directionallight",
                        "lightdirection",
                        "dynamiclight",
                        "powersupply",
                        "powersupplyend",
                        "facing",
                        "trailing"});
}

// The aspects a Track.Signal type shows (after the host's corrections).
std::vector<int> signalAspects(int type) {
    // Inputs outside the listed cases, -2 among them, give {0, 4}. signal has already mapped its
    // types into -5..6 before calling.
    switch (type) {
        case 1:
            return {0, 2, 3};
        case 2:
            return {0, 2};
        case 3:
        case -3:
            return {0, 2, 4};
        case 4:
            return {0, 1, 2, 4};
        case -4:
            return {0, 2, 3, 4};
        case 5:
            return {0, 1, 2, 3, 4};
        case -5:
            return {0, 2, 3, 4, 5};
        case 6:
            return {0, 1, 2, 3, 4, 5};
        default:
            return {0, 4};  // -2
    }
}

// The km/h the host sends for a pattern speed: its conversion constant is a hair above
// 1/3.6, so exact halves round up; 0 means no restriction.
int patternKmh(double v, double speedUnit) {
    // 0 gives the int maximum, meaning no restriction. A product slightly above 1 makes an exact
    // half such as 42.5 land just above it, so it rounds to 43. The clamp keeps the cast within
    // int's range.
    if (v == 0.0) return 2147483647;
    const double r = std::nearbyint(v * (speedUnit * 0.277777777777778) * 3.6);
    return static_cast<int>(std::clamp(r, -2147483648.0, 2147483647.0));
}

}  // namespace

// The first command of any kind sets firstPosition_, which finish uses for the route's start
// block. name is compared with lowercase spellings, while cmd.name is kept for messages and beacon
// origins.
void TrackReader::read(const Expression& e, const Command& cmd, const std::string& name,
                       double position) {
    if (!firstPosition_) firstPosition_ = position;
    const ArgReader a(ctx_, e, cmd);
    // Plain Section follows valueBased_; Sections forces value-based; SectionP keeps the mode but
    // is permissive.
    if (name == "section") return section(a, cmd, position, valueBased_, false);
    if (name == "sections") return section(a, cmd, position, true, false);
    if (name == "sectionp") return section(a, cmd, position, valueBased_, true);
    if (name == "signal" || name == "sig") return signal(a, cmd, position);
    if (name == "beacon") return beacon(a, position);
    if (name == "transponder" || name == "tr") return transponder(a, position, cmd.name);
    if (name == "atssn") return ownBeacon(a, position, 0, cmd.name);
    if (name == "atsp") return ownBeacon(a, position, 3, cmd.name);
    if (name == "pattern") return pattern(a, position, false);
    if (name == "plimit") return pattern(a, position, true);
    if (name == "limit") return limit(a, position);
    if (name == "sta") return station(a, position, true);
    if (name == "station") return station(a, position, false);
    if (name == "stop" || name == "stoppos") return stop(a, position);
    if (name == "buffer") return model_.buffers.push_back(position);
    if (name == "rain") {
        rain_.push_back({position, a.integer(0, 0, "intensity")});
        return;
    }
    if (name == "pretrain")
        return ctx_.error(e, "other-trains", "other trains on the line are not simulated");
    if (oneOf(name, {"playerpath", "switch", "switcht"}))
        return ctx_.error(e, "other-player-path", "switches and other paths are not simulated");
    if (name == "stationxml")
        return ctx_.error(e, "station-xml", "stations from an XML file are not read");
    // Names handled neither above nor in the scenery list get a warning; scenery names pass
    // silently.
    if (!sceneryOnly(name))
        ctx_.warn(e, "unknown-command", "'" + cmd.name + "' is no command the host knows; skipped");
}

void TrackReader::appendSection(Section s) {
    // A forced-red station's departure holds the first section after its first stop point,
    // unless the latest stop point is for a negative number of cars.
    if (holdArmed_ && latestStopCars_ >= 0) {
        s.heldBy = holdStation_;
        holdArmed_ = false;
        holdStation_ = -1;
    }
    model_.sections.push_back(std::move(s));
}

// Each argument becomes one aspect. A non-number or a negative value is reported and stored as -1,
// so positions are kept.
void TrackReader::section(const ArgReader& a, const Command& cmd, double position, bool valueBased,
                          bool permissive) {
    const Expression& e = a.expression();
    Section s;
    s.position = position;
    s.kind = valueBased ? SectionKind::ValueBased : SectionKind::IndexBased;
    s.permissive = permissive;
    s.place = ctx_.place(e);
    for (const std::string& arg : cmd.args) {
        // "0;2;4.Signal ..." (a comma missing): the list ends with the 4.
        std::string_view text = arg;
        // A dot ends the list only when a letter follows it: "4.Signal" yields 4 and stops the
        // loop.
        const std::size_t dot = text.find('.');
        const bool ends = dot != std::string_view::npos && dot + 1 < text.size() &&
                          std::isalpha(static_cast<unsigned char>(text[dot + 1]));
        if (ends) text = text.substr(0, dot);
        const auto v = text.empty() ? std::nullopt : looseInt(text);
        if (!v || *v < 0)
            ctx_.error(e, "section-bad-aspect",
                       "aspect '" + arg + "' is not a whole number of 0 or more");
        s.aspects.push_back(v && *v >= 0 ? *v : -1);
        if (ends) break;
    }
    // An empty section is reported but still appended.
    if (s.aspects.empty())
        ctx_.error(e, "section-without-aspects", "a section needs at least one aspect");
    // Value-based aspects are sorted ascending, so any -1 placeholders come first.
    if (valueBased) std::sort(s.aspects.begin(), s.aspects.end());
    if (permissive)
        ctx_.warn(e, "permissive-section",
                  "a permissive section stays red while the train is in the section before it: "
                  "the driver's key that lets it through reaches no plug-in and is not simulated");
    appendSection(std::move(s));
}

void TrackReader::signal(const ArgReader& a, const Command& cmd, double position) {
    const Expression& e = a.expression();
    // A missing type is -2, and an unreadable one warns and becomes -2.
    int type = -2;
    if (a.given(0)) {
        const auto v = looseInt(a.text(0));
        if (!v) ctx_.warn(e, "signal-type-unsupported", "the signal type is no number; -2 used");
        type = v.value_or(-2);
    }
    // Type 0 is read as -2 (RW always, CSV with the host's compatibility reading, its default).
    if (type == 0) type = -2;
    // -6 and -1 are negated with a warning, e.g. -6 becomes 6 with aspects 0 to 5. Anything else
    // outside -5..6 becomes -4.
    if (type == -6 || type == -1) {
        ctx_.warn(e, "signal-type-unsupported",
                  "signal type " + std::to_string(type) + " is read as " + std::to_string(-type));
        type = -type;
    }
    if (type < -5 || type > 6 || type == 0) {
        ctx_.warn(e, "signal-type-unsupported",
                  "signal type " + std::to_string(type) + " is unknown; the host uses -4");
        type = -4;
    }
    Section s;
    s.position = position;
    s.kind = SectionKind::ValueBased;
    s.aspects = signalAspects(type);
    // A signal at x = 0 has no post beside the track: entering it keeps the current section.
    s.invisible = a.real(2, 0.0, "x") == 0.0;
    s.place = ctx_.place(e);
    appendSection(std::move(s));
    // The signal is recorded after its section is appended, so current() here is read after that
    // section is added.
    model_.signals.push_back(
        {position, current(), cmd.name + " " + std::to_string(type), ctx_.place(e)});
}

void TrackReader::addBeacon(const Expression& e, double position, int type, int section, int data,
                            const std::string& origin) {
    Beacon b;
    b.position = position;
    b.type = type;
    b.section = section;
    b.data = data;
    b.origin = origin;
    b.place = ctx_.place(e);
    model_.beacons.push_back(std::move(b));
}

// A negative type is dropped with an error. Argument 2 is an offset from current(): 0 gives the
// current section and 1 the next. -1 gives kFirstRedAhead, and values below -1 are warned about
// and treated as 1. Argument 3 is the data.
void TrackReader::beacon(const ArgReader& a, double position) {
    const Expression& e = a.expression();
    const int type = a.integer(0, 0, "type");
    if (type < 0) {
        ctx_.error(e, "beacon-negative-type",
                   "beacon type " + std::to_string(type) + " is negative; the host drops it");
        return;
    }
    const int k = a.integer(2, 0, "section");
    int section = current() + k;
    if (k == -1) {
        section = kFirstRedAhead;
    } else if (k < -1) {
        ctx_.warn(e, "beacon-bad-section",
                  "section " + std::to_string(k) + " is read as the next section");
        section = current() + 1;
    }
    addBeacon(e, position, type, section, a.integer(3, 0, "data"), "Track.Beacon");
}

void TrackReader::transponder(const ArgReader& a, double position, const std::string& origin) {
    const Expression& e = a.expression();
    // The signal count starts at the next section: 0 gives current() + 1 and 2 gives current() +
    // 3. Negative counts become 0.
    int n = a.integer(1, 0, "signal");
    if (n < 0) {
        ctx_.warn(e, "beacon-bad-section", "a negative signal is read as the next one");
        n = 0;
    }
    // The switch argument is the beacon's data.
    addBeacon(e, position, a.integer(0, 0, "type"), current() + 1 + n, a.integer(2, 0, "switch"),
              origin);
}

void TrackReader::ownBeacon(const ArgReader& a, double position, int type,
                            const std::string& origin) {
    // The type is fixed by the caller (0 for AtsSN, 3 for AtsP). The beacon always targets the
    // next section with data 0.
    addBeacon(a.expression(), position, type, current() + 1, 0, origin);
}

void TrackReader::pattern(const ArgReader& a, double position, bool plimit) {
    const Expression& e = a.expression();
    // PLimit takes its speed from argument 0 and is always kind 1. Pattern reads kind from
    // argument 0 and speed from argument 1.
    const int kind = plimit ? 1 : a.integer(0, 0, "kind");
    const int kmh = patternKmh(a.real(plimit ? 0 : 1, 0.0, "speed"), units_.speed);
    // Only kind 0 is also kept in patterns_, which finish passes to addPatternCopies; every other
    // kind gets the second beacon type.
    if (kind == 0) {
        addBeacon(e, position, -16777201, kFirstRedAhead, kmh, "Track.Pattern");
        patterns_.push_back({position, kmh});
    } else {
        addBeacon(e, position, -16777212, kFirstRedAhead, kmh,
                  plimit ? "Track.PLimit" : "Track.Pattern");
    }
}

void TrackReader::limit(const ArgReader& a, double position) {
    // The speed is scaled by the route's speed factor before the sign test. A negative limit is
    // warned about and skipped, while 0 adds a limit whose kmh keeps SpeedLimit's default.
    const double v = a.real(0, 0.0, "speed") * units_.speed;
    if (v < 0.0) {
        ctx_.warn(a.expression(), "number-invalid", "a negative speed limit; the host ignores it");
        return;
    }
    SpeedLimit l;
    l.position = position;
    if (v > 0.0) l.kmh = v;
    l.place = ctx_.place(a.expression());
    model_.limits.push_back(std::move(l));
}

}  // namespace tovrin::route::csv
