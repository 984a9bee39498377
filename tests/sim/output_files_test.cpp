// The files tovrin-sim reads and writes: an output never replaces an input or another output,
// links, FIFOs and standard output are written as they are, a signal leaves nothing behind,
// an input that cannot be read is named with the reason, the plug-in's debug.log can be kept,
// and an output too large to be meant is refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/read_file.h"
#include "output/output_file.h"
#include "output/output_size.h"
#include "output/trace_writer.h"
#include "run/plugin_host.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::simCommand;
using test::TempDir;
using test::writeFile;

// Lists the names of a folder's direct entries, sorted so that comparisons do not depend on the
// order the directory iterator yields; a temporary file left behind shows up as an extra name.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// outputConflicts gives one message for each output that resolves to an input or to an earlier
// output, and an empty list when nothing clashes. The cases reach the scenario by a "sub/.."
// spelling, a symbolic link and a hard link, so the comparison must be by the file itself and not
// by the text of the path.
TEST(OutputConflicts, AnOutputNamingAnInputOrAnotherOutputIsFoundWhateverTheSpelling) {
    TempDir dir;
    const std::string s = (dir / "s.toml").string(), ini = (dir / "Ats.ini").string(),
                      lib = (dir / "lib.so").string();
    writeFile(s, "[train]\n");
    writeFile(ini, "[FileVersion]\n");
    writeFile(lib, "ELF");
    fs::create_directory(dir / "sub");
    // The symbolic link and the hard link are two more names for s; the hard link shares its file
    // but is not a link that can be followed.
    fs::create_symlink(s, dir / "link.toml");
    fs::create_hard_link(s, dir / "hard.toml");
    // The label of each input is quoted in the message, as in "names the scenario".
    const std::vector<NamedPath> inputs = {
        {"the scenario", s}, {"the Ats.ini", ini}, {"the plug-in", lib}};
    const std::string replaces = ": an output must not replace an input";
    struct Case {
        std::vector<NamedPath> outputs;
        std::vector<std::string> messages;
    };
    const std::string sub = (dir / "sub").string();
    // Each case pairs its outputs with the messages expected, in order, and an empty list means
    // accepted. With --trace t.csv and --debug-log on the Ats.ini, only the second output clashes,
    // so exactly one message is expected.
    const std::vector<Case> cases = {
        {{{"--trace", s}}, {"--trace " + s + " names the scenario " + s + replaces}},
        {{{"--trace", sub + "/../s.toml"}},
         {"--trace " + sub + "/../s.toml names the scenario " + s + replaces}},
        {{{"--report", (dir / "link.toml").string()}},
         {"--report " + (dir / "link.toml").string() + " names the scenario " + s + replaces}},
        {{{"--report", (dir / "hard.toml").string()}},
         {"--report " + (dir / "hard.toml").string() + " names the scenario " + s + replaces}},
        {{{"--trace", "t.csv"}, {"--debug-log", ini}},
         {"--debug-log " + ini + " names the Ats.ini " + ini + replaces}},
        {{{"--report", lib}}, {"--report " + lib + " names the plug-in " + lib + replaces}},
        // Two outputs into one file that does not exist yet, spelt differently.
        {{{"--trace", (dir / "x").string()}, {"--report", sub + "/../x"}},
         {"--report " + sub + "/../x names the same file as --trace " + (dir / "x").string() +
          ": each output needs a file of its own"}},
        {{{"--trace", sub}}, {"--trace " + sub + ": it is a folder"}},
        {{{"--trace", (dir / "a.csv").string()}, {"--report", (dir / "a.html").string()}}, {}},
        // A character device takes both.
        {{{"--trace", "/dev/null"}, {"--report", "/dev/null"}}, {}},
    };
    // The first output's path is streamed so that a failure shows which case it was.
    for (const Case& c : cases)
        EXPECT_EQ(outputConflicts(c.outputs, inputs), c.messages) << c.outputs[0].path;
}

// While open, the output goes to a temporary file beside the target, and the old content stays
// readable. Leaving the scope without commit drops the temporary and keeps the old file; commit
// makes the target hold the new content, with no other name left in the folder.
TEST(OutputFile, ARegularFileIsReplacedWholeOnCommitAndKeptWithout) {
    TempDir dir;
    const fs::path target = dir / "out.csv";
    writeFile(target, "old");
    {
        OutputFile out(target.string());
        ASSERT_NE(out.stream(), nullptr) << out.error();
        std::fputs("half", out.stream());
        // The flush pushes "half" to the file being written, so reading "old" next shows that the
        // target itself was not the one written.
        std::fflush(out.stream());
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(namesIn(dir.path()).size(), 2u);  // the target and the temporary file
    }
    // out has been destroyed without commit: the old content stands and the temporary is gone.
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});

    OutputFile out(target.string());
    std::fputs("new", out.stream());
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

// Both a link to an existing file and a dangling link are written through: the content lands in
// the file the link names, which for the dangling link is created, and the link itself stays a
// link.
TEST(OutputFile, ASymbolicLinkIsWrittenThroughAndStaysALink) {
    TempDir dir;
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "old.csv", "old");
    fs::create_symlink("real/old.csv", dir / "link.csv");
    fs::create_symlink("real/new.csv", dir / "dangling.csv");
    for (const char* name : {"link.csv", "dangling.csv"}) {
        OutputFile out((dir / name).string());
        ASSERT_NE(out.stream(), nullptr) << out.error();
        std::fputs(name, out.stream());
        ASSERT_TRUE(out.commit()) << out.error();
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
        EXPECT_EQ(readFile(dir / name), name);
    }
    // real/ now holds the file created through the dangling link beside the one that was
    // overwritten.
    EXPECT_EQ(namesIn(dir / "real"), (std::vector<std::string>{"new.csv", "old.csv"}));
}

// A FIFO is written directly, with no temporary beside it. The reader runs on its own thread
// because writing into a FIFO needs a reader on the other end.
TEST(OutputFile, AFifoIsWrittenInPlace) {
    TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readFile(fifo); });
    {
        OutputFile out(fifo.string());
        ASSERT_NE(out.stream(), nullptr) << out.error();
        EXPECT_FALSE(out.toStandardOutput());
        std::fputs("rows\n", out.stream());
        EXPECT_TRUE(out.commit()) << out.error();
    }
    // Joined only after out has left its scope, because the reader's read ends when the writing
    // side is closed.
    reader.join();
    EXPECT_EQ(received, "rows\n");
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // No temporary file was made beside the FIFO.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"pipe"});
}

// "-" stands for standard output. For a path whose folder is missing, and for a path that is a
// folder, no stream is opened, the error names the reason, and commit reports failure.
TEST(OutputFile, DashIsStandardOutputAndATargetThatCannotBeWrittenSaysWhy) {
    EXPECT_TRUE(OutputFile("-").toStandardOutput());
    EXPECT_EQ(resolveOutput("-").kind, OutputKind::StandardOutput);
    TempDir dir;
    struct Case {
        std::string path, error;
    };
    const std::vector<Case> cases = {
        {(dir / "none" / "t.csv").string(), "cannot write " + (dir / "none" / "t.csv").string() +
                                                ": there is no folder " + (dir / "none").string()},
        {dir.path().string(), "cannot write " + dir.path().string() + ": it is a folder"},
    };
    for (const Case& c : cases) {
        OutputFile out(c.path);
        EXPECT_EQ(out.stream(), nullptr);
        EXPECT_EQ(out.error(), c.error);
        EXPECT_FALSE(out.commit());
    }
    // The failed attempts created nothing in the folder.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{});
}

// readWholeFile returns the bytes of a file, or nullopt with the reason stored in why. The three
// failing cases are a missing file, a folder, and a path that runs through a regular file.
TEST(ReadWholeFile, ReadsAFileAndNamesWhyNot) {
    TempDir dir;
    // The explicit length keeps the embedded NUL. Built from a plain C string, the content would
    // stop at "x", so this checks that the read is not cut at a zero byte.
    writeFile(dir / "a.toml", std::string("x\0y", 3));
    std::string why;
    EXPECT_EQ(readWholeFile(dir / "a.toml", &why), std::string("x\0y", 3));
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {dir / "none.toml", "there is no such file"},
        {dir.path(), "it is a folder"},
        {dir / "a.toml" / "b", "a part of its path is not a folder"},
    };
    for (const auto& [path, reason] : cases) {
        EXPECT_EQ(readWholeFile(path, &why), std::nullopt) << path;
        EXPECT_EQ(why, reason) << path;
    }
}

// The estimate is meant as an upper bound of the usual width; a run that lasts its whole
// duration writes a little less, not several times more or less.
TEST(OutputSize, TheTraceEstimateMatchesATraceWrittenAndRefusesGigabytes) {
    // A sixty-second run driven at 60 km/h gives a full-length trace to measure the estimate
    // against.
    Scenario scenario = parseScenario(
        test::scenarioText("[run]\nduration = 60\n[auto_driver]\nspeed = 60\n"), "s.toml");
    TempDir dir;
    {
        // The trace is written by a TraceWriter attached as the run's observer over the fake
        // plug-in.
        std::FILE* f = std::fopen((dir / "t.csv").c_str(), "wb");
        TraceWriter writer(f, scenario.output.panel, scenario.output.sound);
        SimOptions options;
        options.observer = &writer;
        test::runWithFake(scenario, options);
        std::fclose(f);
    }
    const double written = static_cast<double>(fs::file_size(dir / "t.csv"));
    const double estimate = static_cast<double>(traceSizeEstimate(scenario));
    // The estimate must be at least the size written and less than 1.3 times it.
    EXPECT_GE(estimate, written);
    EXPECT_LT(estimate, written * 1.3);
    // An empty string means the size is accepted.
    EXPECT_EQ(traceSizeRefusal(scenario, "--trace t.csv"), "");

    // The run is 864,000 s at 1,000 fps. That is 864,000 × 1,000 + 1 = 864,000,001 frames, and at
    // about 128 bytes each it comes to 110.6 GB, far over the 1.0 GB limit.
    scenario.run.durationS = 864000;
    scenario.run.fps = 1000;
    EXPECT_EQ(traceSizeRefusal(scenario, "--trace t.csv"),
              "--trace t.csv: the trace would be up to 110.6 GB (864000001 frames of about 128 "
              "bytes), more than the 1.0 GB written without --allow-large-output");
    // A report of exactly kReportSizeLimit bytes is still accepted, so the limit is inclusive.
    // 250,000,000 bytes is shown as 250 MB against the 100 MB limit.
    EXPECT_EQ(reportSizeRefusal(kReportSizeLimit, "--report r.html"), "");
    EXPECT_EQ(reportSizeRefusal(250'000'000, "--report r.html"),
              "--report r.html: the report would be 250 MB, more than the 100 MB written "
              "without --allow-large-output");
}

// Developer.Debug = 1 makes the plug-in write debug.log beside itself, in the folder that
// goes with the run; the keeper gets it before then, and the folder is gone afterwards.
TEST(InstalledLibrary, HandsOverTheDebugLogBeforeItsFolderIsRemoved) {
    // Developer.Debug = 1 in the scenario's Ats.ini makes the plug-in write debug.log.
    const Scenario scenario = parseScenario(
        test::scenarioText("[run]\nduration = 5\n[ats_ini.Developer]\nDebug = 1\n"), "s.toml");
    std::string log;
    fs::path folder;
    {
        // The keeper callback copies the log's text out before the library's folder is removed.
        InstalledLibrary lib(TOVRIN_PLUGIN_PATH, scenario.atsIni,
                             [&](const fs::path& path) { log = readFile(path); });
        folder = lib.folder();
        simulate(scenario, lib.plugin());
        // The log has not been handed over while the library is still loaded.
        EXPECT_EQ(log, "");
    }
    // Once lib is destroyed, the keeper has received the log, which holds an "init," line, and the
    // folder has been removed.
    EXPECT_NE(log.find("init,"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder));

    bool called = false;
    {
        // This Ats.ini has no Developer section, so no debug.log is written and the keeper must
        // not be called.
        InstalledLibrary lib(TOVRIN_PLUGIN_PATH, "[FileVersion]\r\nValue=50\r\n",
                             [&](const fs::path&) { called = true; });
    }
    EXPECT_FALSE(called);
}

// A five-second scenario that later cases extend with their own sections.
const std::string kRun = test::scenarioText("[run]\nduration = 5\n");

// Each clash is refused with exit status 2 and its message on standard error. The folder's listing
// and the bytes of the scenario, the Ats.ini and the plug-in stay exactly as they were.
TEST(SimOutputs, AnOutputThatWouldReplaceAnInputOrAnotherOutputIsRefusedAndNothingChanges) {
    TempDir dir;
    const std::string s = (dir / "s.toml").string(), ini = (dir / "Ats.ini").string(),
                      plugin = (dir / "plugin.so").string();
    writeFile(s, kRun + "[ats_ini]\nfile = \"Ats.ini\"\n");
    writeFile(ini, "[FileVersion]\nValue=50\n");
    fs::copy_file(TOVRIN_FAKE_PLUGIN, plugin);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--trace " + s, "--trace " + s + " names the scenario " + s},
        {"--report " + (dir / "." / "s.toml").string(), "names the scenario " + s},
        {"--trace " + ini, "--trace " + ini + " names its Ats.ini " + ini},
        {"--debug-log " + plugin, "--debug-log " + plugin + " names the plug-in " + plugin},
        {"--trace " + (dir / "x").string() + " --report " + (dir / "sub" / ".." / "x").string(),
         "names the same file as --trace " + (dir / "x").string()},
        {"--trace " + (dir / "t.csv").string() + " --json " + (dir / "t.csv").string(),
         "--json " + (dir / "t.csv").string() + " names the same file as --trace"},
    };
    // sub must exist so that "sub/.." resolves; it is listed in before, and the program's output
    // files go inside it, so the top-level listing is not changed by the runs themselves.
    fs::create_directory(dir / "sub");
    const std::vector<std::string> before = namesIn(dir.path());
    for (const auto& [args, message] : cases) {
        // The second argument of simCommand is the plug-in the run uses, here the copy in the
        // folder so that it can also be named as an output.
        EXPECT_EQ(test::runProgram(simCommand(s + " " + args, plugin.c_str()), dir / "sub" / "out",
                                   dir / "sub" / "err"),
                  2)
            << args;
        EXPECT_NE(readFile(dir / "sub" / "err").find(message), std::string::npos)
            << readFile(dir / "sub" / "err");
        EXPECT_EQ(namesIn(dir.path()), before) << args;
        EXPECT_EQ(readFile(s), kRun + "[ats_ini]\nfile = \"Ats.ini\"\n");
        EXPECT_EQ(readFile(ini), "[FileVersion]\nValue=50\n");
        // The plug-in is checked by its size against the file it was copied from.
        EXPECT_EQ(fs::file_size(plugin), fs::file_size(TOVRIN_FAKE_PLUGIN));
    }
}

TEST(SimOutputs, LinksFifosAndStandardOutputAreWrittenAsTheyAre) {
    TempDir dir;
    const std::string s = (dir / "s.toml").string();
    writeFile(s, kRun);
    const std::string header = "frame,time_ms,";

    fs::create_directory(dir / "real");
    // The link's target does not exist yet; the run must create real/t.csv through it.
    fs::create_symlink("real/t.csv", dir / "link.csv");
    ASSERT_EQ(test::runProgram(simCommand(s + " --trace " + (dir / "link.csv").string()),
                               dir / "out", dir / "err"),
              0)
        << readFile(dir / "err");
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    // rfind(header, 0) == 0 tests that the file begins with the trace header.
    EXPECT_EQ(readFile(dir / "real" / "t.csv").rfind(header, 0), 0u);

    // "-" and /dev/stdout (here a file the shell opened) both write into standard output as
    // it stands; the summary moves to standard error.
    for (const char* target : {"-", "/dev/stdout"}) {
        // out is emptied, and its inode is recorded to compare after the run.
        writeFile(dir / "out", "");
        struct stat was {};
        ::stat((dir / "out").c_str(), &was);
        ASSERT_EQ(test::runProgram(simCommand(s + " --trace " + target), dir / "out", dir / "err"),
                  0)
            << readFile(dir / "err");
        struct stat now {};
        ::stat((dir / "out").c_str(), &now);
        // The same inode shows that the file the shell opened was written in place, not replaced.
        EXPECT_EQ(now.st_ino, was.st_ino) << target;
        const std::string written = readFile(dir / "out");
        EXPECT_EQ(written.rfind(header, 0), 0u) << target;
        // The trace has one header line and 5 × 60 + 1 = 301 more lines, matching the extra frame
        // counted in the size refusal above.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1 + 5 * 60 + 1) << target;
        // With the trace on standard output, the summary moved to standard error.
        EXPECT_NE(readFile(dir / "err").find("Top speed"), std::string::npos) << target;
    }

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // cat reads the FIFO in the background while the simulator writes into it. s=$? keeps the
    // simulator's status, wait lets cat finish, and exit $s makes the assertion about the
    // simulator alone.
    ASSERT_EQ(test::runProgram("(cat " + (dir / "fifo").string() + " >" + (dir / "got").string() +
                                   " & " + simCommand(s + " --trace " + (dir / "fifo").string()) +
                                   "; s=$?; wait; exit $s)",
                               dir / "out", dir / "err"),
              0)
        << readFile(dir / "err");
    EXPECT_EQ(readFile(dir / "got").rfind(header, 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A long run is stopped by a signal while its trace grows: the process ends by that signal
// (a shell's 130 or 143), and neither the temporary output files nor the folder with the
// copied plug-in remain.
TEST(SimOutputs, ASignalEndsTheRunByItselfAndLeavesNoFilesBehind) {
    for (const int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        fs::create_directory(dir / "tmp");
        fs::create_directory(dir / "out");
        writeFile(dir / "s.toml", test::scenarioText("[run]\nduration = 864000\n"));
        // The child points TMPDIR at dir/tmp so that the folder with the copied plug-in appears
        // there. _exit(127) runs only if execl fails.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
            const std::string trace = (dir / "out" / "t.csv").string(),
                              report = (dir / "out" / "r.html").string(),
                              scenario = (dir / "s.toml").string();
            ::execl(TOVRIN_SIM_EXE, TOVRIN_SIM_EXE, "--plugin", TOVRIN_FAKE_PLUGIN,
                    scenario.c_str(), "--trace", trace.c_str(), "--report", report.c_str(),
                    "--allow-large-output", "-q", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Until the run is under way: the trace's temporary file holds a megabyte.
        bool running = false;
        // Polls for up to 1,000 × 10 ms = 10 s. The error_code forms keep a file that disappears
        // between listing and sizing from throwing.
        for (int wait = 0; wait < 1000 && !running; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir / "out", ec))
                running = running || (e.path().filename().string().rfind("t.csv.part-", 0) == 0 &&
                                      e.file_size(ec) > 1'000'000);
        }
        EXPECT_TRUE(running);
        // Before the signal, tmp holds exactly one entry.
        EXPECT_EQ(namesIn(dir / "tmp").size(), 1u);  // the plug-in's folder
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The process must have ended by the signal itself, not with an exit status.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(namesIn(dir / "out"), std::vector<std::string>{}) << sig;
        EXPECT_EQ(namesIn(dir / "tmp"), std::vector<std::string>{}) << sig;
    }
}

TEST(SimInputs, AnInputThatCannotBeReadIsNamedWithTheReason) {
    TempDir dir;
    writeFile(dir / "dot.toml", kRun + "[ats_ini]\nfile = \".\"\n");
    writeFile(dir / "missing.toml", kRun + "[ats_ini]\nfile = \"none.ini\"\n");
    writeFile(dir / "locked.toml", kRun);
    // No permission bits, so an ordinary user's open fails with permission denied.
    fs::permissions(dir / "locked.toml", fs::perms::none);
    // As an ordinary user: the superuser reads a file whatever its permissions say.
    const std::string asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // setpriv runs the command as user and group 65534 with no extra groups.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {simCommand((dir / "none.toml").string()),
         (dir / "none.toml").string() + ": cannot open the scenario file: there is no such file"},
        {asUser + simCommand((dir / "locked.toml").string()),
         (dir / "locked.toml").string() + ": cannot open the scenario file: permission denied"},
        {simCommand((dir / "dot.toml").string()),
         "field 'ats_ini.file': cannot read " + dir.path().string() + "/.: it is a folder"},
        {simCommand((dir / "missing.toml").string()), "field 'ats_ini.file': cannot read " +
                                                          (dir / "none.ini").string() +
                                                          ": there is no such file"},
    };
    // Each unreadable input ends the run with status 2 and a message that names the file and the
    // reason.
    for (const auto& [command, message] : cases) {
        EXPECT_EQ(test::runProgram(command, dir / "out", dir / "err"), 2) << command;
        EXPECT_NE(readFile(dir / "err").find(message), std::string::npos) << readFile(dir / "err");
    }
}

TEST(SimOutputs, TheDebugLogIsKeptWhereAsked) {
    TempDir dir;
    writeFile(dir / "debug.toml", kRun + "[ats_ini.Developer]\nDebug = 1\n");
    writeFile(dir / "quiet.toml", kRun);
    const std::string log = (dir / "debug.log").string();
    ASSERT_EQ(test::runProgram(simCommand((dir / "debug.toml").string() + " -q --debug-log " + log,
                                          TOVRIN_PLUGIN_PATH),
                               dir / "out", dir / "err"),
              0)
        << readFile(dir / "err");
    // The kept log begins with the plug-in's "init," line.
    EXPECT_EQ(readFile(log).rfind("init,", 0), 0u) << readFile(log);

    // Without Developer.Debug there is nothing to keep: a warning, and no file.
    fs::remove(log);
    // quiet.toml has no Developer.Debug, so the plug-in writes no debug.log and there is nothing
    // to keep.
    ASSERT_EQ(test::runProgram(simCommand((dir / "quiet.toml").string() + " -q --debug-log " + log,
                                          TOVRIN_PLUGIN_PATH),
                               dir / "out", dir / "err"),
              0);
    // The run still succeeds, but with a warning, and no file is created at the asked path.
    EXPECT_NE(readFile(dir / "err").find("the plug-in wrote no debug.log"), std::string::npos);
    EXPECT_FALSE(fs::exists(log));
}

// A trace of 864 million frames is refused before the run; the option lets it be written,
// here by a run that ends long before its duration.
TEST(SimOutputs, ATraceOfGigabytesNeedsTheOption) {
    TempDir dir;
    const std::string s = (dir / "s.toml").string(), trace = (dir / "t.csv").string();
    // end_location 20 at 40 km/h ends the run long before its 864,000 s, so the allowed trace
    // stays small.
    writeFile(s, test::scenarioText("[run]\nduration = 864000\nfps = 1000\nend_location = 20\n"
                                    "[auto_driver]\nspeed = 40\n"));
    // Refused with status 2 before any trace file is created.
    EXPECT_EQ(test::runProgram(simCommand(s + " --trace " + trace), dir / "out", dir / "err"), 2);
    EXPECT_NE(
        readFile(dir / "err").find("--trace " + trace + ": the trace would be up to 110.6 GB"),
        std::string::npos)
        << readFile(dir / "err");
    EXPECT_NE(readFile(dir / "err").find("--allow-large-output"), std::string::npos);
    EXPECT_FALSE(fs::exists(trace));

    // With --allow-large-output the same scenario runs and writes its trace.
    ASSERT_EQ(test::runProgram(simCommand(s + " --trace " + trace + " --allow-large-output"),
                               dir / "out", dir / "err"),
              0)
        << readFile(dir / "err");
    EXPECT_GT(test::readTrace(trace).rows.size(), 100u);
}

}  // namespace
}  // namespace tovrin::sim
