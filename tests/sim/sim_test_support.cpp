/*
 * Implements the test helpers: unique temporary folders, whole-file I/O, simulate runs against
 * TOVRIN_FAKE_PLUGIN with its call log passed back through TOVRIN_FAKE_LOG, and shell runs of
 * tovrin-sim and headless Chromium. Each shell helper lets the shell redirect output and errors
 * into files under a TempDir and reads them back with readFile. Failures are non-fatal gtest
 * checks, so the caller goes on with whatever was read.
 */
#include "sim_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "run/plugin_host.h"

namespace fs = std::filesystem;

namespace tovrin::sim::test {

TempDir::TempDir() {
    // The process id keeps the folders of concurrent test processes apart, and the counter keeps
    // those of one process apart; remove_all first clears a folder left by an earlier process with
    // the same id.
    static std::atomic<int> serial{0};
    dir_ = fs::temp_directory_path() /
           ("tovrin-simtest-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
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
    // A program ended by a signal gives -1; otherwise the exit code is returned as the program
    // gave it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string simCommand(const std::string& args, const std::string& plugin) {
    return std::string(TOVRIN_SIM_EXE) + " --plugin " + plugin + " " + args;
}

std::string runExample(const std::string& name, const TempDir& dir) {
    const std::string scenario = std::string(TOVRIN_EXAMPLES_DIR) + "/" + name + ".toml";
    const int status =
        runProgram(simCommand(scenario + " --report " + (dir / "report.html").string() +
                                  " --trace " + (dir / "trace.csv").string(),
                              TOVRIN_PLUGIN_PATH),
                   dir / "out", dir / "err");
    EXPECT_EQ(status, 0) << readFile(dir / "err");
    EXPECT_TRUE(fs::exists(dir / "report.html"));
    return readFile(dir / "out");
}

std::size_t Trace::column(const std::string& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == name) return i;
    ADD_FAILURE() << "no column " << name << " in the trace";
    return 0;
}

Trace readTrace(const fs::path& path) {
    Trace trace;
    std::istringstream in(readFile(path));
    std::string line;
    // An empty file gives a trace with no columns and no rows; std::stod throws on a cell that is
    // not a number.
    if (!std::getline(in, line)) return trace;
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, ',');) trace.columns.push_back(name);
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
        trace.rows.push_back(std::move(row));
    }
    return trace;
}

bool haveChromium() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }

std::string domOf(const fs::path& page, const TempDir& dir) {
    // A profile folder inside dir keeps each run apart from any other Chromium profile; --dump-dom
    // prints the built DOM to stdout, which lands in dir/dom.
    const int status = runProgram(
        "chromium --headless --no-sandbox --disable-gpu --disable-quic "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--no-first-run --user-data-dir=" +
            (dir / "profile").string() + " --dump-dom file://" + page.string(),
        dir / "dom", dir / "chromium.err");
    EXPECT_EQ(status, 0) << readFile(dir / "chromium.err");
    return readFile(dir / "dom");
}

std::vector<BrakeSpan> brakeSpans(const std::string& summary) {
    static const std::regex line(
        R"(([-\d.]+) to ([-\d.]+) m, ([-\d.]+) to ([-\d.]+) km/h: brake \(up to (notch (\d+)|the emergency notch)\) by (?:(\d+) × )?([^\n]*))");
    std::vector<BrakeSpan> spans;
    for (std::sregex_iterator it(summary.begin(), summary.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        // Group 6 holds the notch digits and matches only for "notch N", so its absence means the
        // emergency notch; group 7 is the optional merge count, 1 when absent. "10 to 250 m, 80 to
        // 40 km/h: brake (up to notch 4) by 3 × signal" gives {10, 250, 80, 40, 4, false, 3,
        // "signal"}.
        const bool emergency = !m[6].matched;
        spans.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]),
                         emergency ? 0 : std::stoi(m[6]), emergency,
                         m[7].matched ? std::stoi(m[7]) : 1, m[8]});
    }
    return spans;
}

}  // namespace tovrin::sim::test
