// Helpers for the simulator's tests: scenarios from text, runs against the stand-in plug-in
// or the real one, and the programs' paths.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "run_result.h"
#include "scenario.h"
#include "simulation.h"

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

}  // namespace tovrin::sim::test
