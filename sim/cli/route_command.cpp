/*
 * Parses the route subcommand's command line into a RouteRunRequest and BatchOptions, then either
 * lists the route as read or runs it once through runBatch. Option values are checked and folded
 * into request.route only after parsing. The hold-lead and beacon-sections words become two
 * booleans, and the map choice and speed are set only when given. A run routes the summary away
 * from standard output when an output file claims it, and builds its scenario with
 * routeRunScenario from the request instead of loading the path.
 */
#include "cli/route_command.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#if defined(_WIN32)
#include <io.h>
#define TOVRIN_ISATTY _isatty
#else
#include <unistd.h>
#define TOVRIN_ISATTY ::isatty
#endif

#include "cli/batch.h"
#include "output/output_file.h"
#include "output/route_listing.h"
#include "route/route_reader.h"
#include "scenario/scenario.h"
#include "verdict/outcome.h"

namespace tovrin::sim {
namespace {

// --list: the route as read, its diagnostics included; refused routes are listed too, with
// exit status 2.
int listRoute(const RouteRunRequest& request) {
    // Without --train the listing uses TrainSettings' defaults. A bad train file stops the listing
    // before the route is read.
    TrainSettings train;
    if (!request.trainFile.empty()) {
        try {
            train = loadTrainSettings(request.trainFile);
        } catch (const ScenarioError& e) {
            std::fprintf(stderr, "tovrin-sim: %s\n", e.what());
            return kExitBadInput;
        }
    }
    const route::RouteModel model = route::readRoute(request.route.path, readOptions(request.route));
    // The third argument is the train length. For example, 6 cars of 20 m each pass 120.
    const std::string text = routeListing(model, train.cars, train.cars * train.carLength);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return model.refused() ? kExitBadInput : kExitPassed;
}

// --hold-lead and --beacon-sections into the route's settings; false (with a message) for a
// value neither rule has.
bool mapRule(const std::string& holdLead, const std::string& beaconSections,
             RouteSettings& route) {
    // Both words are checked before either field is set, so a rejected value leaves the route
    // settings untouched.
    if (holdLead != "fixed" && holdLead != "stop-time") {
        std::fprintf(stderr, "tovrin-sim: --hold-lead is fixed or stop-time, not \"%s\"\n",
                     holdLead.c_str());
        return false;
    }
    if (beaconSections != "before" && beaconSections != "at-distance") {
        std::fprintf(stderr,
                     "tovrin-sim: --beacon-sections is before or at-distance, not \"%s\"\n",
                     beaconSections.c_str());
        return false;
    }
    // The mapping is "fixed" to false and "stop-time" to true, then "before" to false and
    // "at-distance" to true.
    route.holdLeadFromList = holdLead == "stop-time";
    route.beaconCountsLaterSections = beaconSections == "at-distance";
    return true;
}

}  // namespace

int routeCommand(int argc, char** argv, const char* defaultPlugin) {
    CLI::App app{
        "Runs a whole route file against the plug-in: the automatic driver stops wherever the "
        "player's train stops, the run ends at the last such station, and every stop within its "
        "tolerance and no emergency brake are expected. --list prints what was read instead.",
        "tovrin-sim route"};
    RouteRunRequest request;
    BatchOptions options;
    // capture_default_str on --plugin shows this path as the default in the help text.
    options.pluginPath = defaultPlugin;
    options.inputName = "the route";
    bool list = false;
    std::string encoding;
    // 0.0 marks "not given": the Range(1, 1000) check means any speed given is positive, so the
    // test further down sets request.speed only from the command line.
    double speed = 0.0;
    std::string holdLead = "fixed";
    std::string beaconSections = "before";
    // -1 marks "not given": NonNegativeNumber rejects negative values, so any choice actually
    // given is at least 0.
    int mapChoice = -1;
    app.add_option("ROUTE", request.route.path,
                   "the route: a CSV or RW file, a map file or the scenario file naming one")
        ->required();
    app.add_option("--train", request.trainFile,
                   "a TOML file whose [train] table is the train (a scenario's will do)");
    app.add_option("--ats-ini", request.atsIniFile, "the Ats.ini the plug-in reads");
    app.add_option("--seed", request.route.seed,
                   "seed of the route's random choices ($Rnd, weighted includes, rand(), a "
                   "scenario's choice of map)")
        ->capture_default_str();
    app.add_option("--encoding", encoding,
                   "decode every file of the route so (UTF-8, Shift_JIS) instead of guessing");
    app.add_option("--hold-lead", holdLead,
                   "map files: a held departure signal clears 15 s before the departure time "
                   "(fixed) or the station's stop time before it (stop-time)")
        ->capture_default_str();
    app.add_option("--beacon-sections", beaconSections,
                   "map files: a beacon's section index counts the sections written before it "
                   "at its distance (before) or every section at its distance (at-distance)")
        ->capture_default_str();
    app.add_option("--map", mapChoice,
                   "a map scenario file's Route entry to load (0 for the first) instead of "
                   "drawing one by the seed")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--speed", speed,
                   "km/h the automatic driver holds where the limits allow (default: the route's "
                   "highest limit, 60 without one)")
        ->check(CLI::Range(1.0, 1000.0));
    app.add_flag("--list", list, "print what was read, without running");
    app.add_option("--plugin", options.pluginPath, "plug-in library to load")
        ->capture_default_str();
    app.add_option("--trace", options.tracePath, "write one CSV row per frame to this file");
    app.add_option("--report", options.reportPath, "write a self-contained HTML report");
    app.add_option("--debug-log", options.debugLogPath,
                   "keep the debug.log the plug-in writes with Developer.Debug = 1 in this file");
    app.add_flag("--allow-large-output", options.allowLargeOutput,
                 "write a trace over 1 GB or a report over 100 MB");
    app.add_option("--junit", options.junitPath, "write JUnit XML: one test case per expectation");
    app.add_option("--json", options.jsonPath, "write JSON: the summary and expectations");
    app.add_flag("-q,--quiet", options.quiet, "print no summary, only what failed");
    app.footer(
        "\nExit status: 0 every expectation passed (--list: the route was read), 1 the plug-in "
        "could not run or an output could not be written, 2 the route is refused or the command "
        "line is wrong, 3 an expectation failed.\ndocs/routes.md describes what is read and "
        "what is refused.\n");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the parse error and returns CLI11's code. Help ends with 0,
        // and every other parse failure is reported as 2 whatever CLI11's own code was.
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitBadInput;
    }
    // An empty --encoding leaves the request's encoding as it was.
    if (!encoding.empty()) request.route.encoding = encoding;
    request.route.file = request.route.path;
    if (!mapRule(holdLead, beaconSections, request.route)) return kExitBadInput;
    if (mapChoice >= 0) request.route.mapChoice = mapChoice;
    if (speed > 0.0) request.speed = speed;
    if (list) {
        // The paths are checked in the order trace, report, debug log, JUnit, JSON. Only the first
        // one set is named before refusing.
        for (const std::string* path :
             {&options.tracePath, &options.reportPath, &options.debugLogPath, &options.junitPath,
              &options.jsonPath}) {
            if (path->empty()) continue;
            std::fprintf(stderr,
                         "tovrin-sim: --list runs nothing, so there is nothing to write to %s\n",
                         path->c_str());
            return kExitBadInput;
        }
        // The seed goes to stderr so that stdout carries nothing but the listing.
        std::fprintf(stderr, "tovrin-sim: route %s read with seed %llu\n",
                     request.route.path.c_str(), static_cast<unsigned long long>(request.route.seed));
        return listRoute(request);
    }

    // Progress is shown only when descriptor 2, stderr, is a terminal.
    options.progress = TOVRIN_ISATTY(2) != 0;
    std::FILE* out = stdout;
    for (const std::string* path : {&options.tracePath, &options.reportPath, &options.debugLogPath,
                                    &options.junitPath, &options.jsonPath}) {
        // If any output resolves to standard output, the batch's own printing moves to stderr so
        // it does not mix into that output.
        if (!path->empty() && resolveOutput(*path).kind == OutputKind::StandardOutput) out = stderr;
    }
    // The loader ignores the path it is given and builds the scenario from the captured request.
    // The capture is by reference, which holds because runBatch returns before request goes out of
    // scope.
    const JobRunner runner = [&request](const std::string& path, const JobOptions& job) {
        return runJob(path, job,
                      [&request](const std::string&) { return routeRunScenario(request); });
    };
    // The batch has exactly one input, the route path, which names the job in the outcome.
    return runBatch({request.route.path}, options, out, stderr, runner);
}

}  // namespace tovrin::sim
