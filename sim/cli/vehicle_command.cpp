/*
 * Parses check-vehicle's command line, reads the vehicle, checks it and prints a text report,
 * optionally also writing that report as JSON. Parse failures are handled by hand so that help
 * goes to out and errors go to err. A vehicle that cannot be read still gets a JSON report when
 * --json is given. The exit status comes from the check, and becomes kExitFailure only when the
 * JSON file cannot be written. When the JSON goes to standard output, the text report moves to err
 * so that out holds only JSON.
 */
#include "cli/vehicle_command.h"

#include <CLI/CLI.hpp>
#include <string>

#include "common/utf8_path.h"
#include "output/output_file.h"
#include "route/source_text.h"
#include "vehicle/vehicle_check.h"
#include "verdict/outcome.h"

namespace tovrin::sim {
namespace {

// The JSON report, written whole or not at all; false with a message on err.
bool writeJson(const std::string& path, const std::string& json, std::FILE* err) {
    // Each step runs only if the one before it succeeded. The message printed on failure is
    // whatever OutputFile recorded for the failing step.
    OutputFile file(path);
    bool ok = file.stream() != nullptr;
    if (ok) ok = std::fwrite(json.data(), 1, json.size(), file.stream()) == json.size();
    if (ok) ok = file.commit();
    if (!ok) std::fprintf(err, "tovrin-sim check-vehicle: %s\n", file.error().c_str());
    return ok;
}

}  // namespace

int vehicleCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
    CLI::App app{
        "Checks a vehicle against the plug-in: the plug-in files it names for 32 and 64 bit, "
        "the panel indices its cab reads and the sound indices it plays, against the plug-in's "
        "own table of what it writes.",
        "tovrin-sim check-vehicle"};
    std::string path;
    std::string encoding;
    std::string jsonPath;
    app.add_option("PATH", path,
                   "a train folder, train.dat, a newer vehicle file or the folder holding one")
        ->required();
    app.add_option("--encoding", encoding,
                   "decode every file so (UTF-8, Shift_JIS) instead of the byte-order mark, the "
                   "file's own declaration or the guess");
    app.add_option("--json", jsonPath,
                   "write the report as JSON to this file ('-': standard output)");
    app.footer(
        "\nExit status: 0 no errors (warnings and unused outputs may remain), 2 nothing could "
        "be read or the command line is wrong, 3 errors found, 1 the JSON file could not be "
        "written.\ndocs/vehicles.md describes what is read and checked.\n");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // get_exit_code and help() are used instead of app.exit, so the help text lands on the out
        // stream given to this function. An exit code of 0 means help was asked for.
        const int code = e.get_exit_code();
        if (code == 0) {
            std::fputs(app.help().c_str(), out);
            return 0;
        }
        std::fprintf(err, "tovrin-sim check-vehicle: %s\n", e.what());
        return vehicle::kVehicleUnreadable;
    }
    vehicle::ReadOptions options;
    if (!encoding.empty()) {
        // An unknown encoding name stops the command with status 2 before anything is read.
        if (!route::knownEncoding(encoding)) {
            std::fprintf(err, "tovrin-sim check-vehicle: unknown encoding %s\n", encoding.c_str());
            return vehicle::kVehicleUnreadable;
        }
        options.encoding = encoding;
    }
    std::string why;
    const std::optional<vehicle::Vehicle> v =
        vehicle::readVehicle(pathFromUtf8(path), options, &why);
    if (!v) {
        std::fprintf(err, "tovrin-sim check-vehicle: %s: %s\n", path.c_str(), why.c_str());
        if (jsonPath.empty()) return vehicle::kVehicleUnreadable;
        const std::string json = vehicle::unreadableJson(path, why);
        // If the JSON is written, the unreadable status 2 stands. If it is not, the command
        // returns 1.
        return writeJson(jsonPath, json, err) ? vehicle::kVehicleUnreadable : kExitFailure;
    }
    const vehicle::VehicleReport report = vehicle::checkVehicle(*v);
    // Only errors decide the status: warnings and unused outputs still give kVehicleClean.
    const int status = report.errors > 0 ? vehicle::kVehicleErrors : vehicle::kVehicleClean;
    const bool jsonToOut =
        !jsonPath.empty() && resolveOutput(jsonPath).kind == OutputKind::StandardOutput;
    const std::string text = vehicle::reportText(*v, report);
    // When the JSON takes standard output, the text report goes to err so the two never
    // interleave.
    std::fputs(text.c_str(), jsonToOut ? err : out);
    if (jsonPath.empty()) return status;
    return writeJson(jsonPath, vehicle::reportJson(*v, report, status), err) ? status
                                                                             : kExitFailure;
}

}  // namespace tovrin::sim
