#include "cli/scenario_job.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ats_ini/ini_check.h"
#include "common/read_file.h"
#include "common/utf8_path.h"
#include "output/html_report.h"
#include "output/output_file.h"
#include "output/output_size.h"
#include "output/route_listing.h"
#include "output/summary.h"
#include "output/trace_writer.h"
#include "run/plugin_host.h"
#include "scenario/beacon_warnings.h"
#include "scenario/scenario.h"

namespace tovrin::sim {
namespace {

// Everything worth saying about a scenario before it runs: it runs all the same.
void warnBeforeRun(const Scenario& scenario, std::FILE* err) {
    // What the route reader tolerated, as the host would, with where it stands.
    if (scenario.route) {
        // The seed, so that a route's random choices can be had again.
        std::fprintf(err, "tovrin-sim: route %s read with seed %llu\n",
                     scenario.routeSettings ? scenario.routeSettings->path.c_str() : "",
                     static_cast<unsigned long long>(scenario.route->seed));
        for (const route::Diagnostic& d : scenario.route->diagnostics)
            std::fprintf(err, "tovrin-sim: %s\n", route::formatDiagnostic(d).c_str());
        // And what it chose where the route leaves a choice (the map a draw took).
        for (const std::string& note : scenario.route->notes)
            std::fprintf(err, "tovrin-sim: note: %s\n", note.c_str());
    }
    // Where the plug-in reads the Ats.ini settings differently from how they are written.
    warnAboutAtsIni(scenario.atsIni, scenario.atsIniSource, scenario.atsIniLines, err);
    // Beacons that the plug-in will ignore where they stand.
    warnAboutBeacons(scenario, err);
}

// The scenario's output files, opened before the run so that a path that cannot be written
// fails before any time is spent. A regular file appears only once complete (output_file.h).
struct Outputs {
    std::unique_ptr<OutputFile> trace;
    std::unique_ptr<OutputFile> report;
    std::unique_ptr<OutputFile> debugLog;
    bool debugLogWritten = false;
};

std::unique_ptr<OutputFile> openOutput(const std::string& path) {
    if (path.empty()) return nullptr;
    auto file = std::make_unique<OutputFile>(path);
    if (file->stream() == nullptr) throw HostError(file->error());
    return file;
}

void openOutputs(const JobOptions& options, Outputs& o) {
    o.trace = openOutput(options.tracePath);
    o.report = openOutput(options.reportPath);
    o.debugLog = openOutput(options.debugLogPath);
}

void commitOutputs(Outputs& o) {
    if (o.trace && !o.trace->commit()) throw HostError(o.trace->error());
    if (o.report && !o.report->commit()) throw HostError(o.report->error());
}

// Copies the plug-in's debug.log into the --debug-log output before its folder is removed.
DebugLogKeeper debugLogKeeper(Outputs& o) {
    if (!o.debugLog) return {};
    return [&o](const std::filesystem::path& log) {
        std::string why;
        const std::optional<std::string> text = readWholeFile(log, &why);
        if (!text) return;
        o.debugLogWritten =
            std::fwrite(text->data(), 1, text->size(), o.debugLog->stream()) == text->size();
    };
}

// The debug log is kept whatever became of the run: it is what tells why a run failed.
// Returns an error message, empty when it was written or not asked for. A run that went
// its whole way without one says so.
std::string commitDebugLog(Outputs& o, bool ranToTheEnd, std::FILE* err) {
    if (!o.debugLog) return "";
    if (!o.debugLogWritten) {
        if (ranToTheEnd)
            std::fprintf(err,
                         "tovrin-sim: warning: the plug-in wrote no debug.log (Developer.Debug "
                         "= 1 in its Ats.ini switches it on); %s is not written\n",
                         o.debugLog->path().c_str());
        o.debugLog.reset();
        return "";
    }
    return o.debugLog->commit() ? "" : o.debugLog->error();
}

// Refused before anything is written: the output would be larger than anyone means.
struct TooLarge {
    std::string message;
};

// An output that names the scenario's own files. The call has compared the outputs of all
// its scenarios with each other and with the scenario files; an Ats.ini file named by the
// scenario is known only now that it is read.
std::string inputConflict(const std::string& scenarioPath, const Scenario& scenario,
                          const JobOptions& options) {
    std::vector<NamedPath> outputs;
    if (!options.tracePath.empty()) outputs.push_back({"--trace", options.tracePath});
    if (!options.reportPath.empty()) outputs.push_back({"--report", options.reportPath});
    if (!options.debugLogPath.empty()) outputs.push_back({"--debug-log", options.debugLogPath});
    std::vector<NamedPath> inputs = {{"the scenario", scenarioPath},
                                     {"its Ats.ini", scenario.atsIniSource},
                                     {"the plug-in", options.pluginPath}};
    if (scenario.routeSettings) inputs.push_back({"its route", scenario.routeSettings->path});
    const std::vector<std::string> conflicts = outputConflicts(outputs, inputs);
    return conflicts.empty() ? "" : conflicts.front();
}

}  // namespace

JobResult runScenarioJob(const std::string& scenarioPath, const JobOptions& options) {
    return runJob(scenarioPath, options, loadScenario);
}

JobResult runJob(const std::string& scenarioPath, const JobOptions& options,
                 const std::function<Scenario(const std::string&)>& load) {
    const auto started = std::chrono::steady_clock::now();
    JobResult job;
    ScenarioOutcome& out = job.outcome;
    out.path = scenarioPath;
    out.title = scenarioPath;
    auto fail = [&](int status, const std::string& message) {
        out.status = status;
        out.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        out.error = message;
        std::fprintf(options.diagnostics, "tovrin-sim: %s\n", message.c_str());
    };
    Scenario scenario;
    try {
        scenario = load(scenarioPath);
        out.title = scenario.title;
    } catch (const ScenarioError& e) {
        for (const std::string& note : e.notes())
            std::fprintf(options.diagnostics, "tovrin-sim: %s\n", note.c_str());
        fail(kExitBadInput, e.what());
        return job;
    }
    if (const std::string conflict = inputConflict(scenarioPath, scenario, options);
        !conflict.empty()) {
        fail(kExitBadInput, conflict);
        return job;
    }
    if (!options.tracePath.empty() && !options.allowLargeOutput) {
        const std::string refusal = traceSizeRefusal(scenario, "--trace " + options.tracePath);
        if (!refusal.empty()) {
            fail(kExitBadInput, refusal);
            return job;
        }
    }
    warnBeforeRun(scenario, options.diagnostics);

    Outputs outputs;
    std::vector<ExpectationResult> checked;  // the report shows them, so checked before it
    try {
        openOutputs(options, outputs);
        {
            InstalledLibrary library(pathFromUtf8(options.pluginPath), scenario.atsIni,
                                     debugLogKeeper(outputs));
            std::optional<TraceWriter> traceWriter;
            SimOptions sim;
            sim.keepSamples = outputs.report != nullptr;
            sim.progress = options.progress;
            requestMeasurements(scenario, sim);
            if (outputs.trace) {
                traceWriter.emplace(outputs.trace->stream(), scenario.output.panel,
                                    scenario.output.sound);
                sim.observer = &*traceWriter;
            }
            out.result = simulate(scenario, library.plugin(), sim);
            if (scenario.route) {
                for (RouteMark& m : routeLimitMarks(*scenario.route))
                    out.result->marks.push_back(std::move(m));
            }
            checked = checkExpectations(scenario, *out.result);
            if (outputs.report) {
                const std::string html = htmlReport(*out.result, checked);
                if (!options.allowLargeOutput) {
                    std::string refusal =
                        reportSizeRefusal(html.size(), "--report " + options.reportPath);
                    if (!refusal.empty()) throw TooLarge{std::move(refusal)};
                }
                std::fwrite(html.data(), 1, html.size(), outputs.report->stream());
            }
        }
        commitOutputs(outputs);
    } catch (const HostError& e) {
        const std::string logError = commitDebugLog(outputs, false, options.diagnostics);
        fail(kExitFailure, e.what() + (logError.empty() ? "" : "; " + logError));
        out.result.reset();
        return job;
    } catch (const TooLarge& e) {
        const std::string logError = commitDebugLog(outputs, false, options.diagnostics);
        fail(kExitBadInput, e.message + (logError.empty() ? "" : "; " + logError));
        out.result.reset();
        return job;
    }
    if (const std::string logError = commitDebugLog(outputs, true, options.diagnostics);
        !logError.empty()) {
        fail(kExitFailure, logError);
        out.result.reset();
        return job;
    }
    out.expectations = std::move(checked);
    if (failedCount(out.expectations) > 0) out.status = kExitExpectationsFailed;
    job.summary = summaryText(*out.result);
    job.expectations = expectationText(out.expectations, false);
    job.failedExpectations = expectationText(out.expectations, true);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return job;
}

}  // namespace tovrin::sim
