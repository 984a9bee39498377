// Helpers for the simulator's tests: scenarios from text, runs against the stand-in plug-in
// or the real one, and the programs' paths.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "run/run_result.h"
#include "run/simulation.h"
#include "scenario/scenario.h"

namespace tovrin::sim::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

  private:
    std::filesystem::path dir_;
};

// Writes text to a file.
void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

// A minimal scenario with the given tables appended.
std::string scenarioText(const std::string& extra);

// A run against the stand-in plug-in: its result and the calls it recorded, one per line.
struct FakeRun {
    RunResult result;
    std::vector<std::string> calls;
};
FakeRun runWithFake(const Scenario& scenario, const SimOptions& options = {});

// Runs a program and returns its exit status; output and errors go to the given files.
int runProgram(const std::string& commandLine, const std::filesystem::path& out,
               const std::filesystem::path& err);

// The command line of tovrin-sim with these arguments, against the stand-in plug-in unless
// another is named.
std::string simCommand(const std::string& args, const std::string& plugin = TOVRIN_FAKE_PLUGIN);

// Runs an example of examples/scenarios (name without ".toml") with the real plug-in, writing
// its report and trace into dir (report.html, trace.csv); returns its summary. A run that
// does not exit 0 or leaves no report fails the calling test.
std::string runExample(const std::string& name, const TempDir& dir);

// A trace written by --trace: its header's column names and one row of numbers per frame.
struct Trace {
    std::vector<std::string> columns;
    std::vector<std::vector<double>> rows;
    // Index of a column by name; fails the calling test (and returns 0) when it is missing.
    std::size_t column(const std::string& name) const;
};
Trace readTrace(const std::filesystem::path& path);

// Whether headless Chromium is there to load a report; the DOM it builds from an HTML file.
bool haveChromium();
std::string domOf(const std::filesystem::path& page, const TempDir& dir);

// The "start to end m, v0 to v1 km/h: brake (up to notch N) by REASONS" lines of a summary;
// "(up to the emergency notch)" gives emergency, and "by 3 × REASONS" (short spans merged)
// a count of 3.
struct BrakeSpan {
    double startLocation, endLocation, startSpeed, endSpeed;
    int notch;  // 0 for the emergency notch
    bool emergency;
    int count;
    std::string reasons;
};
std::vector<BrakeSpan> brakeSpans(const std::string& summary);

}  // namespace tovrin::sim::test
