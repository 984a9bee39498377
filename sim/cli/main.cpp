// tovrin-sim: runs scenario files against the built plug-in, as the host would, reports what
// the plug-in did and checks what each scenario expects of it.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define TOVRIN_ISATTY _isatty
#else
#include <unistd.h>
#define TOVRIN_ISATTY ::isatty
#endif

#include "ats_ini/ini_check.h"
#include "cli/batch.h"
#include "cli/route_command.h"
#include "cli/vehicle_command.h"
#include "common/native_files.h"
#include "common/temporary_paths.h"
#include "output/output_file.h"
#include "plugin_library.h"
#include "verdict/outcome.h"

namespace {

using namespace tovrin::sim;

// Adjacent string literals are joined at compile time, so TOVRIN_VERSION must be a string literal.
constexpr const char* kVersion = "tovrin-sim " TOVRIN_VERSION;

// The plug-in loaded when --plugin is not given: the library beside the program, as a release
// package places it, else (Linux) the one this build made.
std::string defaultPlugin() {
#if defined(_WIN32)
    // Starts at MAX_PATH wide characters; longer paths are handled by the loop below.
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        // If the program's own path cannot be found, the bare default name is returned and left to
        // the library loader to find.
        if (n == 0) return TOVRIN_DEFAULT_PLUGIN;
        // A result equal to the buffer size means the path was cut short. The buffer is then
        // doubled (260, 520, ...) and the call is repeated until the path fits.
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);
    }
    return pathToUtf8(std::filesystem::path(self).parent_path() / TOVRIN_DEFAULT_PLUGIN);
#else
    std::error_code ec;
    // /proc/self/exe is the link Linux keeps to the running program. If it cannot be read, the
    // build's default is used.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside = self.parent_path() / "libtovrin_ats.so";
        // Only a regular file beside the program is taken, else the plug-in this build made.
        if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    }
    return TOVRIN_DEFAULT_PLUGIN;
#endif
}

// tovrin-sim check-ini PATH
int checkIniCommand(int argc, char** argv) {
    CLI::App app{
        "Checks an Ats.ini the way the plug-in reads it and prints the settings it "
        "would use. Exit status: 0 clean, 3 with findings, 2 when the file cannot "
        "be read.",
        "tovrin-sim check-ini"};
    std::string path;
    // required() makes a missing PATH a parse error, and so exit status 2.
    app.add_option("PATH", path, "the Ats.ini to check")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the error. --help gives 0, and every other parse error
        // becomes kExitBadInput instead of CLI11's own code.
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitBadInput;
    }
    return runCheckIni(path, stdout, stderr);
}

// The simulator's version and the interface version the plug-in answers.
int printVersion(const std::string& pluginPath) {
    // The simulator's own version is printed even when the plug-in then cannot be loaded.
    std::printf("%s\n", kVersion);
    tovrin::host::PluginLibrary plugin;
    if (!plugin.open(pluginPath)) {
        std::printf("plug-in:    %s cannot be loaded: %s\n", pluginPath.c_str(),
                    plugin.error().c_str());
        return kExitFailure;
    }
    // The high 16 bits are the major version and the low 16 the minor: 0x00020001 prints as 2.1.
    const int v = plugin.getPluginVersion();
    std::printf("plug-in:    %s, interface version %d.%d (0x%08X)\n", pluginPath.c_str(), v >> 16,
                v & 0xFFFF, static_cast<unsigned>(v));
    return 0;
}

}  // namespace

int main(int rawArgc, char** rawArgv) {
    // Before any thread starts: the run's temporary files go also when it is interrupted.
    removeTemporariesOnSignals();
    // Every path is a UTF-8 string from here on, on Windows too.
    std::vector<std::string> arguments = utf8Arguments(rawArgc, rawArgv);
    // The char pointers point into arguments, which must outlive argv. The trailing nullptr ends
    // the array as the system's argv is ended.
    std::vector<char*> pointers;
    for (std::string& a : arguments) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    char** const argv = pointers.data();
    // Subcommands are recognised before the main parser sees them, so their own options are not
    // rejected as unknown. Each gets argv from its own name on, and that name serves as its
    // program name.
    if (argc >= 2 && std::string(argv[1]) == "check-ini")
        return checkIniCommand(argc - 1, argv + 1);
    if (argc >= 2 && std::string(argv[1]) == "route")
        return routeCommand(argc - 1, argv + 1, defaultPlugin().c_str());
    if (argc >= 2 && std::string(argv[1]) == "check-vehicle")
        return vehicleCommand(argc - 1, argv + 1);
    CLI::App app{
        "Runs scenarios against the Tovrin plug-in the way the host would, prints what the "
        "plug-in did and checks what each scenario expects of it."};
    std::vector<std::string> scenarioPaths;
    BatchOptions options;
    // Set before parsing, so capture_default_str shows this path in --help and --plugin replaces
    // it.
    options.pluginPath = defaultPlugin();
    bool version = false;
    app.add_option("SCENARIO", scenarioPaths,
                   "scenario files (TOML); a folder stands for its *.toml files");
    app.add_option("--plugin", options.pluginPath, "plug-in library to load")
        ->capture_default_str();
    app.add_option("--trace", options.tracePath,
                   "write one CSV row per frame to this file (several scenarios: into this "
                   "folder, one NAME.csv each)");
    app.add_option("--report", options.reportPath,
                   "write a self-contained HTML report to this file (several scenarios: into "
                   "this folder, one NAME.html each)");
    app.add_option("--debug-log", options.debugLogPath,
                   "keep the debug.log the plug-in writes with Developer.Debug = 1 in this "
                   "file (several scenarios: into this folder, one NAME.log each)");
    app.add_flag("--allow-large-output", options.allowLargeOutput,
                 "write a trace over 1 GB or a report over 100 MB");
    app.add_option("--junit", options.junitPath,
                   "write JUnit XML: one test suite per scenario, one test case per expectation");
    app.add_option("--json", options.jsonPath,
                   "write JSON: each scenario's summary and expectations");
    app.add_option("-j,--jobs", options.jobs, "scenarios run at once (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
    app.add_flag("-q,--quiet", options.quiet,
                 "print no summary (and no passed scenarios), only what failed");
    app.add_flag("--version", version, "print the version and the plug-in's version");
    app.footer(
        "\nExit status:\n"
        "  0  ran, and every expectation passed\n"
        "  1  the plug-in could not run, or an output could not be written\n"
        "  2  bad input (a scenario, an Ats.ini it names, or the command line)\n"
        "  3  an expectation failed\n"
        "With several scenarios, the worst of them: 1, then 2, then 3.\n\n"
        "tovrin-sim check-ini PATH checks an Ats.ini without running anything.\n"
        "tovrin-sim route ROUTE runs a whole route file (see tovrin-sim route --help).\n"
        "tovrin-sim check-vehicle PATH checks a vehicle's panel, sounds and plug-in entries\n"
        "against the plug-in.\n"
        "docs/simulator.md describes the scenario file, its expectations and the outputs;\n"
        "docs/configuration.md the Ats.ini check, docs/routes.md route files and\n"
        "docs/vehicles.md the vehicle check.\n");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitBadInput;
    }
    // --version needs no scenario and takes precedence over any that are given.
    if (version) return printVersion(options.pluginPath);
    if (scenarioPaths.empty()) {
        std::fprintf(stderr, "tovrin-sim: no scenario given (see --help)\n");
        return kExitBadInput;
    }
    std::string error;
    const std::vector<std::string> scenarios = expandScenarioPaths(scenarioPaths, &error);
    if (scenarios.empty()) {
        std::fprintf(stderr, "tovrin-sim: %s\n", error.c_str());
        return kExitBadInput;
    }
    // Descriptor 2 is standard error. The progress line is drawn only when it is a terminal, so
    // redirected logs carry no carriage returns or escape sequences.
    options.progress = TOVRIN_ISATTY(2) != 0;
    // An output written to standard output ("-") keeps it to itself: the summary goes to
    // standard error instead.
    std::FILE* out = stdout;
    for (const std::string* path : {&options.tracePath, &options.reportPath, &options.debugLogPath,
                                    &options.junitPath, &options.jsonPath}) {
        // Any one such output is enough, since stdout would otherwise mix the summary into that
        // output's data.
        if (!path->empty() && resolveOutput(*path).kind == OutputKind::StandardOutput) out = stderr;
    }
    return runBatch(scenarios, options, out, stderr);
}
