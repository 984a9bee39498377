#include "sim_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "plugin_host.h"

namespace fs = std::filesystem;

namespace tovrin::sim::test {

TempDir::TempDir() {
    static std::atomic<int> serial{0};
    dir_ = fs::temp_directory_path() /
           ("tovrin-simtest-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string scenarioText(const std::string& extra) {
    return "[train]\nbrake_notches = 8\npower_notches = 5\ncars = 6\n" + extra;
}

FakeRun runWithFake(const Scenario& scenario, const SimOptions& options) {
    TempDir dir;
    const fs::path log = dir / "calls.log";
    ::setenv("TOVRIN_FAKE_LOG", log.c_str(), 1);
    FakeRun run;
    {
        InstalledLibrary lib(TOVRIN_FAKE_PLUGIN, scenario.atsIni);
        run.result = simulate(scenario, lib.plugin(), options);
    }
    ::unsetenv("TOVRIN_FAKE_LOG");
    std::istringstream in(readFile(log));
    for (std::string line; std::getline(in, line);) run.calls.push_back(line);
    return run;
}

int runProgram(const std::string& commandLine, const fs::path& out, const fs::path& err) {
    const std::string cmd = commandLine + " >" + out.string() + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tovrin::sim::test
