/*
 * Runs a call's scenarios on a pool of worker threads and prints their verdicts in the order they
 * were given. Each scenario gets a Slot that its worker fills and the main thread reads under one
 * mutex: the worker claims the next index from an atomic counter, runs the job and stores the
 * result. The main thread wakes on each result, or every 250 ms, prints every finished result that
 * continues the given order, and redraws the progress line in between. Output paths are checked
 * before any thread starts, and the JUnit and JSON files are written only after all verdicts are
 * out.
 */
#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/scenario_job.h"
#include "common/utf8_path.h"
#include "output/json_writer.h"
#include "output/junit_writer.h"
#include "output/output_file.h"
#include "scenario/scenario.h"

namespace tovrin::sim {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A job's diagnostics, kept aside while other jobs run and printed with its verdict.
class CapturedText {
  public:
    // std::tmpfile gives an anonymous file that the standard library removes when it is closed, so
    // nothing is left behind on disk.
    CapturedText() : file_(std::tmpfile()) {}
    ~CapturedText() {
        if (file_ != nullptr) std::fclose(file_);
    }
    // Copying is deleted because two copies would close the same FILE.
    CapturedText(const CapturedText&) = delete;
    CapturedText& operator=(const CapturedText&) = delete;
    // Null when no temporary file could be made: the text then goes straight to stderr.
    std::FILE* stream() const { return file_ != nullptr ? file_ : stderr; }
    // Rewinds and reads the whole file each time it is called; the file stays open, so more text
    // written afterwards would be read by a later call.
    std::string text() const {
        if (file_ == nullptr) return "";
        std::string s;
        std::rewind(file_);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) s.append(buf, n);
        return s;
    }

  private:
    std::FILE* file_;
};

// Slots are held through unique_ptr, so each keeps one address while its worker writes through
// job.progress into it. result and diagnostics are written and read only under the batch mutex.
// progress and running are atomics that the progress line reads without the lock.
struct Slot {
    std::optional<JobResult> result;
    std::string diagnostics;
    RunProgress progress;
    std::atomic<bool> running{false};
};

// Below a million, values are shown in thousands: 2,500,000 gives "2.5 M frames/s" and 45,000
// gives "45 k frames/s".
std::string rate(double framesPerSecond) {
    char buf[48];
    if (framesPerSecond >= 1e6)
        std::snprintf(buf, sizeof buf, "%.1f M frames/s", framesPerSecond / 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.0f k frames/s", framesPerSecond / 1e3);
    return buf;
}

// The line on a terminal's standard error while the scenarios run; drawn once a run has
// taken more than a moment, so that a quick call leaves no trace of it.
class ProgressLine {
  public:
    ProgressLine(std::FILE* err, bool enabled) : err_(err), enabled_(enabled) {}

    // done is counted by the caller under the mutex. The frame total sums every slot, finished
    // ones included, so the rate is the average over the whole call so far.
    void draw(const std::vector<std::unique_ptr<Slot>>& slots, std::size_t done) {
        if (!enabled_) return;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        // Nothing is drawn in the first half second, so shown_ stays false and clear() writes
        // nothing either.
        if (elapsed < 0.5) return;
        std::uint64_t frames = 0;
        std::size_t running = 0;
        const Slot* one = nullptr;
        for (const auto& s : slots) {
            frames += s->progress.frames.load(std::memory_order_relaxed);
            if (s->running.load()) {
                ++running;
                one = s.get();
            }
        }
        const double fps = frames / elapsed;
        std::string line;
        // With a single slot, one is that slot while it runs. The line then shows where the run is
        // (time of day and location) rather than counts of jobs.
        if (slots.size() == 1 && one != nullptr) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%llu frames, %s, %.1f m, ",
                          static_cast<unsigned long long>(frames),
                          formatTimeOfDay(one->progress.timeMs.load()).c_str(),
                          one->progress.location.load());
            line = buf + rate(fps);
        } else {
            line = std::to_string(done) + " of " + std::to_string(slots.size()) + " done, " +
                   std::to_string(running) + " running, " + std::to_string(frames) + " frames, " +
                   rate(fps);
        }
        // The carriage return and the ANSI erase-to-end-of-line sequence overwrite the previous
        // line in place, so the line never scrolls.
        std::fprintf(err_, "\r%s\x1b[K", line.c_str());
        std::fflush(err_);
        shown_ = true;
    }

    // Called before any verdict is printed, so the verdict starts on an empty line instead of
    // after the progress text.
    void clear() {
        if (!shown_) return;
        std::fputs("\r\x1b[K", err_);
        std::fflush(err_);
        shown_ = false;
    }

  private:
    std::FILE* err_;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
};

// Trace and report folders of a call of several scenarios: each scenario's files are named
// after it, so two scenarios of one name cannot share them.
bool prepareOutputFolders(const std::vector<std::string>& scenarios, const BatchOptions& o,
                          std::FILE* err) {
    // Nothing is written into folders, so there is nothing to prepare and the names need no check.
    if (o.tracePath.empty() && o.reportPath.empty() && o.debugLogPath.empty()) return true;
    std::map<std::string, std::string> stems;
    for (const std::string& s : scenarios) {
        // Only the file name without its extension counts, so "a/x.toml" and "b/x.toml" both give
        // "x" and are refused.
        const std::string stem = pathToUtf8(pathFromUtf8(s).stem());
        const auto [it, fresh] = stems.emplace(stem, s);
        if (!fresh) {
            std::fprintf(err,
                         "tovrin-sim: %s and %s would write their trace or report to the same "
                         "file name (%s); run them in separate calls\n",
                         it->second.c_str(), s.c_str(), stem.c_str());
            return false;
        }
    }
    for (const std::string& dir : {o.tracePath, o.reportPath, o.debugLogPath}) {
        if (dir.empty()) continue;
        // Errors from create_directories are ignored; the is_directory test afterwards decides,
        // and it also catches a path that already exists as a file.
        std::error_code ec;
        fs::create_directories(pathFromUtf8(dir), ec);
        if (!fs::is_directory(pathFromUtf8(dir), ec)) {
            std::fprintf(err,
                         "tovrin-sim: %s: with several scenarios, --trace and --report name a "
                         "folder, and this one cannot be made\n",
                         dir.c_str());
            return false;
        }
    }
    return true;
}

// Returns "" when the option was not given, which the callers treat as no output. For example, dir
// "out" and scenario "tests/brake.toml" with ".csv" give "out/brake.csv".
std::string outputIn(const std::string& dir, const std::string& scenario, const char* ext) {
    if (dir.empty()) return "";
    return pathToUtf8(pathFromUtf8(dir) / (pathFromUtf8(scenario).stem().u8string() +
                                           std::u8string(ext, ext + std::strlen(ext))));
}

// Before anything is written: no output of the call may replace a scenario, the plug-in or
// another output (each scenario's own Ats.ini file is checked once the scenario is read).
bool outputsClearOfInputs(const std::vector<std::string>& scenarios, const BatchOptions& o,
                          std::FILE* err) {
    // With one scenario the options are file paths used as given; with several they are folders,
    // and each scenario's file name inside them is the one runBatch will use.
    const bool single = scenarios.size() == 1;
    std::vector<NamedPath> outputs;
    auto add = [&](const char* option, const std::string& path) {
        if (!path.empty()) outputs.push_back({option, path});
    };
    for (const std::string& s : scenarios) {
        add("--trace", single ? o.tracePath : outputIn(o.tracePath, s, ".csv"));
        add("--report", single ? o.reportPath : outputIn(o.reportPath, s, ".html"));
        add("--debug-log", single ? o.debugLogPath : outputIn(o.debugLogPath, s, ".log"));
    }
    add("--junit", o.junitPath);
    add("--json", o.jsonPath);
    std::vector<NamedPath> inputs;
    for (const std::string& s : scenarios) inputs.push_back({o.inputName, s});
    // The plug-in library is an input too, so no output may be given its path.
    inputs.push_back({"the plug-in", o.pluginPath});
    const std::vector<std::string> conflicts = outputConflicts(outputs, inputs);
    for (const std::string& c : conflicts) std::fprintf(err, "tovrin-sim: %s\n", c.c_str());
    return conflicts.empty();
}

// quiet hides only passed scenarios. A failed scenario lists each expectation that failed, with
// its source, and any other status prints the status and the error.
void printVerdict(const JobResult& job, bool quiet, std::FILE* out) {
    const ScenarioOutcome& o = job.outcome;
    const std::size_t failed = failedCount(o.expectations);
    if (o.status == kExitPassed) {
        if (!quiet)
            std::fprintf(out, "passed  %s (%zu expectation%s)\n", o.path.c_str(),
                         o.expectations.size(), o.expectations.size() == 1 ? "" : "s");
    } else if (o.status == kExitExpectationsFailed) {
        std::fprintf(out, "FAILED  %s: %zu of %zu expectations failed\n", o.path.c_str(), failed,
                     o.expectations.size());
        for (const ExpectationResult& e : o.expectations) {
            if (e.passed) continue;
            std::fprintf(out, "          %s: %s: %s\n", expectationSource(e).c_str(),
                         e.description.c_str(), e.measured.c_str());
        }
    } else {
        std::fprintf(out, "ERROR   %s (exit status %d): %s\n", o.path.c_str(), o.status,
                     o.error.c_str());
    }
}

// Nothing is printed here when the outcome holds no run result. In that case the verdict's error
// goes out only through the job's own diagnostics.
void printSingle(const JobResult& job, const BatchOptions& o, std::FILE* out) {
    if (!job.outcome.result) return;
    if (o.quiet) {
        std::fputs(job.failedExpectations.c_str(), out);
        return;
    }
    std::fputs(job.summary.c_str(), out);
    std::fputs(job.expectations.c_str(), out);
    if (!o.reportPath.empty()) std::fprintf(out, "Report:     %s\n", o.reportPath.c_str());
    if (!o.tracePath.empty()) std::fprintf(out, "Trace:      %s\n", o.tracePath.c_str());
}

// The JUnit and JSON files, written whole once every scenario has its verdict.
int writeMachineOutputs(const std::vector<ScenarioOutcome>& outcomes, const BatchOptions& o,
                        int status, std::FILE* err) {
    // Each file goes through OutputFile and commit(). The error is reported whether opening,
    // writing (a short fwrite) or committing failed.
    auto write = [&](const std::string& path, const std::string& text) {
        if (path.empty()) return true;
        OutputFile file(path);
        bool ok = file.stream() != nullptr;
        if (ok) ok = std::fwrite(text.data(), 1, text.size(), file.stream()) == text.size();
        if (ok) ok = file.commit();
        if (!ok) std::fprintf(err, "tovrin-sim: %s\n", file.error().c_str());
        return ok;
    };
    bool ok = write(o.junitPath, junitXml(outcomes));
    // The JSON file is still written when the JUnit file failed, because write() is evaluated
    // before "&& ok".
    ok = write(o.jsonPath, jsonReport(outcomes, status)) && ok;
    // A failed write raises the call's status toward kExitFailure but keeps the scenarios' own
    // status when it is already the worse of the two.
    return ok ? status : worstStatus(status, kExitFailure);
}

}  // namespace

// Paths that are not folders, including ones that do not exist, are passed on unchanged for the
// job to report. A folder is listed one level deep, and its files are sorted only among
// themselves, so the order of the arguments is kept.
std::vector<std::string> expandScenarioPaths(const std::vector<std::string>& given,
                                             std::string* error) {
    std::vector<std::string> out;
    for (const std::string& g : given) {
        std::error_code ec;
        if (!fs::is_directory(pathFromUtf8(g), ec)) {
            out.push_back(g);
            continue;
        }
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(pathFromUtf8(g), ec)) {
            if (e.path().extension() == ".toml" && !e.is_directory(ec))
                found.push_back(pathToUtf8(e.path()));
        }
        if (found.empty()) {
            *error = g + ": the folder holds no scenario (*.toml) files";
            // The error also empties the whole result, even when earlier arguments were fine; the
            // caller takes an empty list as failure.
            return {};
        }
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

int runBatch(const std::vector<std::string>& scenarios, const BatchOptions& options, std::FILE* out,
             std::FILE* err, const JobRunner& runner) {
    const bool single = scenarios.size() == 1;
    // A single scenario writes to the paths as given, so only several need the folders and the
    // name check.
    if (!single && !prepareOutputFolders(scenarios, options, err)) return kExitBadInput;
    if (!outputsClearOfInputs(scenarios, options, err)) return kExitBadInput;
    // hardware_concurrency may answer 0, which the clamp raises to 1. No more threads start than
    // there are scenarios: for example, 8 cores and 3 scenarios give 3 threads.
    unsigned jobs = options.jobs != 0 ? options.jobs : std::thread::hardware_concurrency();
    jobs = std::clamp<unsigned>(jobs, 1, static_cast<unsigned>(scenarios.size()));

    std::vector<std::unique_ptr<Slot>> slots;
    for (std::size_t i = 0; i < scenarios.size(); ++i) slots.push_back(std::make_unique<Slot>());
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};

    auto worker = [&] {
        // fetch_add hands each index to exactly one worker. A worker stops once the counter passes
        // the last scenario.
        for (std::size_t i; (i = next.fetch_add(1)) < scenarios.size();) {
            Slot& slot = *slots[i];
            JobOptions job;
            job.pluginPath = options.pluginPath;
            job.tracePath =
                single ? options.tracePath : outputIn(options.tracePath, scenarios[i], ".csv");
            job.reportPath =
                single ? options.reportPath : outputIn(options.reportPath, scenarios[i], ".html");
            job.debugLogPath = single ? options.debugLogPath
                                      : outputIn(options.debugLogPath, scenarios[i], ".log");
            job.allowLargeOutput = options.allowLargeOutput;
            job.progress = &slot.progress;
            // Set before the run so the progress line counts the job while it is still in
            // runner().
            slot.running = true;
            // One scenario's warnings are printed as they come; several keep theirs for
            // their verdict, so that the messages of different scenarios do not interleave.
            std::optional<CapturedText> captured;
            // With several scenarios each job writes its diagnostics to its own temporary file.
            // The file closes when captured goes out of scope at the end of the iteration, after
            // its text has been copied.
            if (!single) captured.emplace();
            job.diagnostics = captured ? captured->stream() : err;
            JobResult result = runner(scenarios[i], job);
            slot.running = false;
            // The result and diagnostics are stored under the lock and then announced, so the main
            // thread never sees a result without its diagnostics.
            std::lock_guard<std::mutex> lock(mutex);
            if (captured) slot.diagnostics = captured->text();
            slot.result = std::move(result);
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);

    ProgressLine progress(err, options.progress);
    std::vector<ScenarioOutcome> outcomes;
    int status = kExitPassed;
    std::size_t printed = 0;
    std::size_t passed = 0, failed = 0, errors = 0;
    {
        // The lock is released while waiting, which lets workers store their results.
        std::unique_lock<std::mutex> lock(mutex);
        while (printed < scenarios.size()) {
            // The timeout wakes the loop even when no job finishes, so the progress line keeps
            // being redrawn during long runs.
            changed.wait_for(lock, std::chrono::milliseconds(250));
            std::size_t done = 0;
            for (const auto& s : slots) done += s->result ? 1 : 0;
            // The line is cleared only when a verdict is about to be printed, not every time the
            // loop wakes.
            if (printed < scenarios.size() && slots[printed]->result) progress.clear();
            // Verdicts are printed strictly in the given order. If scenario 2 finishes before
            // scenario 1, it waits in its slot until scenario 1's result arrives, and then both
            // are printed in one pass.
            for (; printed < scenarios.size() && slots[printed]->result; ++printed) {
                Slot& s = *slots[printed];
                const JobResult& r = *s.result;
                if (single) {
                    printSingle(r, options, out);
                } else {
                    // A scenario's held diagnostics go to err just before its verdict, so each
                    // scenario's messages stay together.
                    std::fputs(s.diagnostics.c_str(), err);
                    printVerdict(r, options.quiet, out);
                }
                std::fflush(out);
                // status keeps the worst of the statuses seen so far, as worstStatus ranks them.
                status = worstStatus(status, r.outcome.status);
                (r.outcome.status == kExitPassed               ? passed
                 : r.outcome.status == kExitExpectationsFailed ? failed
                                                               : errors)++;
                // Only the JSON file needs a run's figures once its verdict is out.
                ScenarioOutcome o = std::move(s.result->outcome);
                // Dropping the run result frees its memory while the other scenarios are still
                // running.
                if (options.jsonPath.empty()) o.result.reset();
                outcomes.push_back(std::move(o));
            }
            if (printed < scenarios.size()) progress.draw(slots, done);
        }
    }
    // Every result is in by now, so each worker has left its loop or is about to; join only waits
    // for the threads to end.
    for (std::thread& t : threads) t.join();
    progress.clear();
    // With one scenario, its summary already stands for the total.
    if (!single) {
        std::fprintf(out, "%zu scenarios: %zu passed, %zu failed, %zu not run\n", scenarios.size(),
                     passed, failed, errors);
    }
    return writeMachineOutputs(outcomes, options, status, err);
}

}  // namespace tovrin::sim
