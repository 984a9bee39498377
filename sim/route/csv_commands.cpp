// The units pre-pass, the sort by position and the two passes over a CSV or RW route's
// commands; the Options and Route namespaces are read here, Track in csv_track.cpp.
#include "route/csv_commands.h"

#include <algorithm>
#include <limits>

#include "route/csv_track.h"

namespace tovrin::route::csv {
namespace {

// The prefix a command without a namespace gets: CSV's "With" (in sorted order, like any
// expression), RW's section (given in walk order).
class Scope {
  public:
    explicit Scope(Dialect dialect) : dialect_(dialect) {}

    // The command an expression holds; nullopt when it only changed the scope.
    std::optional<Command> resolve(const Expression& e) {
        Command cmd = parseCommand(e.text, dialect_);
        // An RW command takes its namespace from the section its expression came from, so
        // "Interval" under section "Train" becomes "Train.Interval". RW has no With, and a command
        // with an empty section keeps its bare name.
        if (dialect_ == Dialect::Rw) {
            if (!e.section.empty()) cmd.name = e.section + "." + cmd.name;
            return cmd;
        }
        // In CSV, With only sets the prefix and yields no command, and a With with no argument
        // clears it. The scope is fed in whatever order its caller walks, so a With applies to the
        // expressions that come after it in that walk.
        if (sameName(cmd.name, "With")) {
            prefix_ = cmd.args.empty() ? std::string() : cmd.args[0];
            return std::nullopt;
        }
        // Only names that start with a dot take the prefix: after "With Route", ".Comment" becomes
        // "Route.Comment", while "Route.Comment" written in full is left as is.
        if (!cmd.name.empty() && cmd.name[0] == '.') cmd.name = prefix_ + cmd.name;
        return cmd;
    }

  private:
    Dialect dialect_;
    std::string prefix_;
};

// The namespace (lower case) and the rest of a command name.
std::pair<std::string, std::string> splitNamespace(const std::string& name) {
    // Only the first dot splits, and both halves are lowered, so "Track.Sta" gives {"track",
    // "sta"}. A name with no dot gets an empty namespace, which other() checks for the bare Signal
    // form.
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return {std::string(), lower(name)};
    return {lower(std::string_view(name).substr(0, dot)),
            lower(std::string_view(name).substr(dot + 1))};
}

bool inList(std::string_view name, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Per factor: empty gives 1 for the last and 0 for the others, invalid 1 for the first and 0
// for the others, 0 or less 1 for the last and 0 for the others.
LengthFactors lengthFactors(const Command& cmd) {
    // No arguments gives a single factor of 1.
    if (cmd.args.empty()) return {1.0};
    LengthFactors f(cmd.args.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        // As a worked case, "UnitOfLength , 5" gives {0, 5}, because the empty first factor is not
        // last. A lone "0" gives {1}, because that factor is last.
        const bool last = i + 1 == f.size();
        const auto v = looseFloat(cmd.args[i]);
        if (cmd.args[i].empty() || (v && *v <= 0.0)) {
            f[i] = last ? 1.0 : 0.0;
        } else if (!v) {
            f[i] = i == 0 ? 1.0 : 0.0;
        } else {
            f[i] = *v;
        }
    }
    return f;
}

// Negative infinity stands for "no position yet". It sorts before every real position and cannot
// collide with one, because negative positions are rejected.
constexpr double kNoPosition = -std::numeric_limits<double>::infinity();

// A position followed by a command in one expression ("1000 .Sta X"): the host ignores it all.
bool positionWithCommand(std::string_view text, const Units& units, Dialect dialect) {
    // The loop scans up to the first space. If the text before that space parses as a position and
    // more text follows it, the expression mixed a position with a command.
    std::size_t i = 0;
    while (i < text.size() && spaceLength(text, i) == 0) ++i;
    return i < text.size() &&
           parsePosition(text.substr(0, i), units.length, dialect == Dialect::Rw).has_value();
}

// Reads every namespace but Track during the first pass. It records SectionBehavior so the Track
// pass can be told whether sections are value based, which is the case for setting 1.
class PassReader {
  public:
    PassReader(const ReadContext& ctx, const Units& units, RouteModel& model)
        : ctx_(ctx), units_(units), model_(model) {}

    void other(const Expression& e, const Command& cmd, const std::string& ns,
               const std::string& name);
    bool valueBased() const { return sectionBehavior_ == 1; }

  private:
    void options(const Expression& e, const Command& cmd, const std::string& name);
    void route(const Expression& e, const Command& cmd, const std::string& name);
    void unknown(const Expression& e, const Command& cmd) {
        ctx_.warn(e, "unknown-command", "'" + cmd.name + "' is no command the host knows; skipped");
    }

    const ReadContext& ctx_;
    const Units& units_;
    RouteModel& model_;
    int sectionBehavior_ = 0;
};

void PassReader::other(const Expression& e, const Command& cmd, const std::string& ns,
                       const std::string& name) {
    if (ns == "options") return options(e, cmd, name);
    if (ns == "route") return route(e, cmd, name);
    if (ns == "train") {
        // Train.Interval is the only Train command that gets reported. All other Train commands
        // are dropped without a message.
        if (name == "interval")
            ctx_.error(e, "other-trains", "other trains on the line are not simulated");
        return;
    }
    // Scenery, textures, signal objects and timetable pictures change nothing for a plug-in
    // ("Signal(i) file" names its namespace without a dot).
    if (inList(ns, {"structure", "texture", "cycle", "signal"})) return;
    if (ns.empty() && name == "signal") return;
    unknown(e, cmd);
}

void PassReader::options(const Expression& e, const Command& cmd, const std::string& name) {
    const ArgReader a(ctx_, e, cmd);
    if (name == "unitoflength" || name == "unitofspeed") return;  // read before the sort
    if (name == "sectionbehavior") {
        // Values other than 0 or 1 warn and leave the earlier setting in place, so the last valid
        // SectionBehavior in sorted order decides.
        const int v = a.integer(0, 0, "section behaviour");
        if (v == 0 || v == 1) {
            sectionBehavior_ = v;
        } else {
            ctx_.warn(e, "number-invalid", "SectionBehavior is 0 or 1; the setting stays");
        }
    } else if (name == "blocklength") {
        const double v = a.length(0, 25.0, units_.length, "block length");
        // The host does not check this; a block of no length has no start to place anything
        // at, so keep the default instead.
        if (v > 0.0) {
            model_.blockLength = v;
        } else {
            ctx_.warn(e, "number-invalid", "a block length must be above 0; 25 m kept");
        }
    } else if (name == "reversedirection") {
        // Only the value 1 is an error; any other switch value is accepted without a message.
        if (a.integer(0, 0, "switch") == 1)
            ctx_.error(e, "reverse-direction", "a route driven in reverse is not simulated");
    } else if (!inList(name, {"objectvisibility", "cantbehavior", "fogbehavior",
                              "compatibletransparencymode", "enablebvetshacks", "enablehacks"})) {
        unknown(e, cmd);
    }
}

void PassReader::route(const Expression& e, const Command& cmd, const std::string& name) {
    const ArgReader a(ctx_, e, cmd);
    if (name == "starttime") {
        const ParsedTime t = parseTime(a.text(0));
        // An invalid StartTime is always an error. A valid one is stored only while no start time
        // is set yet, so the first valid one in sorted order wins, and only that one can raise the
        // truncation warning.
        if (!t.seconds) {
            ctx_.error(e, "time-invalid",
                       "'" + std::string(a.text(0)) + "' is not a time the host reads (h.mmss)");
        } else if (!model_.startTime) {
            model_.startTime = t.seconds;
            if (t.truncated)
                ctx_.warn(e, "time-truncated", "more than four digits after the hours");
        }
    } else if (name == "change") {
        const int v = a.integer(0, 0, "mode");
        // Out-of-range values fall back to 0 with a warning, so "Change 2" gives mode 0.
        model_.initializeMode = v >= -1 && v <= 1 ? v : 0;
        if (v < -1 || v > 1) ctx_.warn(e, "number-invalid", "Change is -1, 0 or 1; 0 used");
    } else if (name == "comment") {
        std::string title;
        // The arguments are joined back together with ';' between them, so args "A" and "B" give
        // the title "A;B". A later Comment replaces an earlier one.
        for (const std::string& s : cmd.args) title += (title.empty() ? "" : ";") + s;
        model_.title = title;
    } else if (name == "runinterval" || name == "tfoxml") {
        ctx_.error(e, "other-trains", "other trains on the line are not simulated");
    } else if (!inList(name, {"image", "timetable", "gauge", "signal", "accelerationduetogravity",
                              "elevation", "temperature", "pressure", "displayspeed",
                              "loadingscreen", "dynamiclight", "ambientlight", "directionallight",
                              "lightdirection", "developerid", "initialviewpoint"})) {
        unknown(e, cmd);
    }
}

}  // namespace

// Uses its own Scope over the unsorted expressions, so With prefixes resolve in file order. Each
// UnitOfLength or UnitOfSpeed overwrites the one before it, and a missing, unreadable or
// non-positive speed unit gives 1.
Units readUnits(const ReadContext& ctx, const std::vector<Expression>& expressions) {
    Units units;
    Scope scope(ctx.dialect);
    for (const Expression& e : expressions) {
        const auto cmd = scope.resolve(e);
        if (!cmd) continue;
        const auto [ns, name] = splitNamespace(cmd->name);
        if (ns != "options") continue;
        if (name == "unitoflength") units.length = lengthFactors(*cmd);
        if (name == "unitofspeed") {
            const auto v = cmd->args.empty() ? std::nullopt : looseFloat(cmd->args[0]);
            units.speed = v && *v > 0.0 ? *v : 1.0;
        }
    }
    return units;
}

std::vector<Placed> sortByPosition(const ReadContext& ctx,
                                   const std::vector<Expression>& expressions, const Units& units) {
    const bool rw = ctx.dialect == Dialect::Rw;
    std::vector<std::pair<double, Placed>> keyed;
    keyed.reserve(expressions.size());
    double current = kNoPosition;
    for (const Expression& e : expressions) {
        if (e.text == ".") continue;  // a lone dot: nothing, as to the host
        // RW: numbers are positions in [Railway] only (or before any section).
        if (!rw || e.section.empty() || e.section == "Track") {
            if (const auto p = parsePosition(e.text, units.length, rw)) {
                // The include's offset is added, so "100" in a file included at 500 m places the
                // following commands at 600 m.
                const double at = *p + ctx.nodes[static_cast<std::size_t>(e.node)].offset;
                // A negative result leaves the current position unchanged, so the commands that
                // follow stay at the previous position.
                if (at < 0.0) {
                    ctx.warn(e, "position-negative", "a negative position; the previous one stays");
                } else {
                    current = at;
                }
                continue;
            }
            // This is checked only after a pure position has failed to parse. An expression like
            // "1000 .Sta X" is warned about and dropped whole, neither moving the position nor
            // placing the command.
            if (positionWithCommand(e.text, units, ctx.dialect)) {
                ctx.warn(e, "position-with-command",
                         "a position must stand alone (a comma after it is missing); the host "
                         "ignores this expression");
                continue;
            }
        }
        // Commands before the first position carry no position but get the sort key -infinity, so
        // they come first. readCommands later reads them as standing at 0 m.
        Placed p{&e, current == kNoPosition ? std::nullopt : std::optional<double>(current)};
        keyed.emplace_back(current, p);
    }
    // A stable sort keeps file order among commands at the same position, and that order is what
    // the With scopes in readCommands see.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Placed> sorted;
    sorted.reserve(keyed.size());
    for (const auto& k : keyed) sorted.push_back(k.second);
    return sorted;
}

void readCommands(const ReadContext& ctx, const std::vector<Placed>& sorted, const Units& units,
                  const CommandOptions& options, RouteModel& model) {
    // The first pass must finish before TrackReader is built, because it needs the SectionBehavior
    // read there. Each pass gets its own Scope so that the With prefix starts empty again for the
    // second walk.
    PassReader pass(ctx, units, model);
    Scope first(ctx.dialect);
    for (const Placed& p : sorted) {
        const Expression& e = *p.expression;
        const auto cmd = first.resolve(e);
        if (!cmd) continue;
        const auto [ns, name] = splitNamespace(cmd->name);
        // This warning comes from the first pass only, so it is given once per expression even
        // though each expression is resolved twice.
        if (cmd->closedParenthesis)
            ctx.warn(e, "parenthesis-missing", "a ')' is missing; the host adds it at the end");
        if (ns != "track") pass.other(e, *cmd, ns, name);
    }
    TrackReader track(ctx, units, model, pass.valueBased());
    Scope second(ctx.dialect);
    for (const Placed& p : sorted) {
        const auto cmd = second.resolve(*p.expression);
        if (!cmd) continue;
        const auto [ns, name] = splitNamespace(cmd->name);
        // A Track command with no position yet is read as if it stood at 0 m.
        if (ns == "track") track.read(*p.expression, *cmd, name, p.position.value_or(0.0));
    }
    // Runs after every Track command has been read, so the items derived once the route is read
    // can see the whole route.
    track.finish(options);
}

}  // namespace tovrin::route::csv
