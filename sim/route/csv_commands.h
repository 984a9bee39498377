// The commands of CSV and RW route files into the route model: the units pre-pass, the sort by
// track position, and the two passes (every namespace but Track, then Track) in sorted order.
#pragma once

#include <optional>
#include <vector>

#include "route/csv_lexer.h"
#include "route/csv_numbers.h"
#include "route/route_model.h"

namespace tovrin::route::csv {

struct Units {
    LengthFactors length{1.0};  // metres per part of a colon form, right-aligned
    double speed = 1.0;         // km/h per unit of speed
};

// The last Options.UnitOfLength and Options.UnitOfSpeed, wherever they stand: they apply to
// the whole route, positions written before them included.
Units readUnits(const ReadContext& ctx, const std::vector<Expression>& expressions);

// A command expression with the track position it stands at (none: before any position).
struct Placed {
    const Expression* expression = nullptr;
    std::optional<double> position;
};

// Position expressions set the current position (their include's offset added) and are
// dropped; the rest are ordered by position, stably.
std::vector<Placed> sortByPosition(const ReadContext& ctx,
                                   const std::vector<Expression>& expressions, const Units& units);

struct CommandOptions {
    bool rainBeacons = false;
};

// Both passes over the sorted commands, then what the host derives once the route is read
// (station kinds, starts and ends, its own beacons, when the train becomes present).
void readCommands(const ReadContext& ctx, const std::vector<Placed>& sorted, const Units& units,
                  const CommandOptions& options, RouteModel& model);

}  // namespace tovrin::route::csv
