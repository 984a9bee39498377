// tovrin-sim: runs a scenario file against the built plug-in, as the host would, and reports
// what the plug-in did.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "ats_ini/ini_check.h"
#include "output/atomic_file.h"
#include "output/html_report.h"
#include "output/summary.h"
#include "output/trace_writer.h"
#include "run/plugin_host.h"
#include "run/simulation.h"
#include "scenario/beacon_warnings.h"
#include "scenario/scenario.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

// tovrin-sim check-ini PATH
int checkIniCommand(int argc, char** argv) {
    CLI::App app{
        "Checks an Ats.ini the way the plug-in reads it and prints the settings it "
        "would use. Exit status: 0 clean, 3 with findings, 2 when the file cannot "
        "be read.",
        "tovrin-sim check-ini"};
    std::string path;
    app.add_option("PATH", path, "the Ats.ini to check")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitBadInput;
    }
    return tovrin::sim::runCheckIni(path, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovrin::sim;
    if (argc >= 2 && std::string(argv[1]) == "check-ini")
        return checkIniCommand(argc - 1, argv + 1);
    CLI::App app{
        "Runs a scenario against the Tovrin plug-in the way the host would, and "
        "prints what the plug-in did."};
    app.set_version_flag("--version", "tovrin-sim 1.0");
    std::string scenarioPath;
    std::string pluginPath = TOVRIN_DEFAULT_PLUGIN;
    std::string tracePath;
    std::string reportPath;
    bool quiet = false;
    app.add_option("SCENARIO", scenarioPath, "scenario file (TOML)")->required();
    app.add_option("--plugin", pluginPath, "plug-in library to load")->capture_default_str();
    app.add_option("--trace", tracePath, "write one CSV row per frame to this file");
    app.add_option("--report", reportPath, "write a self-contained HTML report to this file");
    app.add_flag("-q,--quiet", quiet, "do not print the summary");
    app.footer(
        "\ntovrin-sim check-ini PATH checks an Ats.ini without running anything.\n"
        "docs/simulator.md describes the scenario file; docs/configuration.md the check.\n");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitBadInput;
    }

    Scenario scenario;
    try {
        scenario = loadScenario(scenarioPath);
    } catch (const ScenarioError& e) {
        std::fprintf(stderr, "tovrin-sim: %s\n", e.what());
        return kExitBadInput;
    }
    // The run goes on: the warnings say where the plug-in reads the settings differently.
    warnAboutAtsIni(scenario.atsIni, scenario.atsIniSource, scenario.atsIniLines, stderr);
    // Beacons that the plug-in will ignore where they stand.
    warnAboutBeacons(scenario, stderr);

    try {
        // Outputs are written under temporary names and appear only once complete.
        std::unique_ptr<AtomicFile> trace;
        std::unique_ptr<AtomicFile> report;
        if (!tracePath.empty()) {
            trace = std::make_unique<AtomicFile>(tracePath);
            if (trace->stream() == nullptr) throw HostError(trace->error());
        }
        if (!reportPath.empty()) {
            report = std::make_unique<AtomicFile>(reportPath);
            if (report->stream() == nullptr) throw HostError(report->error());
        }
        InstalledLibrary library(pluginPath, scenario.atsIni);
        std::optional<TraceWriter> traceWriter;
        SimOptions options;
        options.keepSamples = report != nullptr;
        if (trace) {
            traceWriter.emplace(trace->stream(), scenario.output.panel, scenario.output.sound);
            options.observer = &*traceWriter;
        }
        const RunResult result = simulate(scenario, library.plugin(), options);
        if (report) {
            const std::string html = htmlReport(result);
            std::fwrite(html.data(), 1, html.size(), report->stream());
        }
        if (trace && !trace->commit()) throw HostError(trace->error());
        if (report && !report->commit()) throw HostError(report->error());
        if (!quiet) std::fputs(summaryText(result).c_str(), stdout);
        if (report && !quiet) std::printf("Report:     %s\n", reportPath.c_str());
        if (trace && !quiet) std::printf("Trace:      %s\n", tracePath.c_str());
    } catch (const HostError& e) {
        std::fprintf(stderr, "tovrin-sim: %s\n", e.what());
        return kExitFailure;
    }
    return 0;
}
