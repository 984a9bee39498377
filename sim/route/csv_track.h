// The Track namespace of CSV and RW route files read into the route model: sections and
// signals, beacons, speed patterns and limits, stations and their stop points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "route/csv_commands.h"
#include "route/csv_host_beacons.h"
#include "route/csv_lexer.h"
#include "route/route_model.h"

namespace tovrin::route::csv {

// One command's arguments as the host reads them: missing or empty means the default, an
// invalid one means the default too and draws a warning.
class ArgReader {
  public:
    ArgReader(const ReadContext& ctx, const Expression& e, const Command& cmd)
        : ctx_(ctx), e_(e), cmd_(cmd) {}

    std::string_view text(std::size_t i) const {
        return i < cmd_.args.size() ? std::string_view(cmd_.args[i]) : std::string_view();
    }
    bool given(std::size_t i) const { return !text(i).empty(); }
    double real(std::size_t i, double fallback, const char* what) const;
    int integer(std::size_t i, int fallback, const char* what) const;
    double length(std::size_t i, double fallback, const LengthFactors& f, const char* what) const;
    const Expression& expression() const { return e_; }

  private:
    void invalid(std::size_t i, const char* what) const;
    const ReadContext& ctx_;
    const Expression& e_;
    const Command& cmd_;
};

class TrackReader {
  public:
    TrackReader(const ReadContext& ctx, const Units& units, RouteModel& model,
                bool valueBasedSections)
        : ctx_(ctx), units_(units), model_(model), valueBased_(valueBasedSections) {}

    // name: the command's name after "Track.", lower case.
    void read(const Expression& e, const Command& cmd, const std::string& name, double position);
    // What the host derives once every command is read.
    void finish(const CommandOptions& options);

  private:
    void section(const ArgReader& a, const Command& cmd, double position, bool valueBased,
                 bool permissive);
    void signal(const ArgReader& a, const Command& cmd, double position);
    void appendSection(Section s);
    void beacon(const ArgReader& a, double position);
    void transponder(const ArgReader& a, double position, const std::string& origin);
    void ownBeacon(const ArgReader& a, double position, int type, const std::string& origin);
    void pattern(const ArgReader& a, double position, bool plimit);
    void limit(const ArgReader& a, double position);
    void station(const ArgReader& a, double position, bool sta);
    void stop(const ArgReader& a, double position);
    void finishStations();
    void placeStations();
    int current() const { return static_cast<int>(model_.sections.size()) - 1; }
    void addBeacon(const Expression& e, double position, int type, int section, int data,
                   const std::string& origin);

    const ReadContext& ctx_;
    const Units& units_;
    RouteModel& model_;
    bool valueBased_;
    // The forced-red station waiting for the section its departure holds (after its first
    // stop point), and the car count of the latest stop point.
    int holdStation_ = -1;
    bool holdArmed_ = false;
    int latestStopCars_ = 0;
    std::vector<PatternMark> patterns_;
    std::vector<RainMark> rain_;
    std::optional<double> firstPosition_;
};

}  // namespace tovrin::route::csv
