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
using test::TempDir;
using test::writeFile;

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputConflicts, AnOutputNamingAnInputOrAnotherOutputIsFoundWhateverTheSpelling) {
    TempDir dir;
    const std::string s = (dir / "s.toml").string(), ini = (dir / "Ats.ini").string(),
                      lib = (dir / "lib.so").string();
    writeFile(s, "[train]\n");
    writeFile(ini, "[FileVersion]\n");
    writeFile(lib, "ELF");
    fs::create_directory(dir / "sub");
    fs::create_symlink(s, dir / "link.toml");
    fs::create_hard_link(s, dir / "hard.toml");
    const std::vector<NamedPath> inputs = {
        {"the scenario", s}, {"the Ats.ini", ini}, {"the plug-in", lib}};
    const std::string replaces = ": an output must not replace an input";
    struct Case {
        std::vector<NamedPath> outputs;
        std::vector<std::string> messages;
    };
    const std::string sub = (dir / "sub").string();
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
    for (const Case& c : cases)
        EXPECT_EQ(outputConflicts(c.outputs, inputs), c.messages) << c.outputs[0].path;
}

TEST(OutputFile, ARegularFileIsReplacedWholeOnCommitAndKeptWithout) {
    TempDir dir;
    const fs::path target = dir / "out.csv";
    writeFile(target, "old");
    {
        OutputFile out(target.string());
        ASSERT_NE(out.stream(), nullptr) << out.error();
        std::fputs("half", out.stream());
        std::fflush(out.stream());
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(namesIn(dir.path()).size(), 2u);  // the target and the temporary file
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});

    OutputFile out(target.string());
    std::fputs("new", out.stream());
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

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
    EXPECT_EQ(namesIn(dir / "real"), (std::vector<std::string>{"new.csv", "old.csv"}));
}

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
    reader.join();
    EXPECT_EQ(received, "rows\n");
    struct stat st{};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"pipe"});
}

TEST(OutputFile, DashIsStandardOutputAndATargetThatCannotBeWrittenSaysWhy) {
    EXPECT_TRUE(OutputFile("-").toStandardOutput());
    EXPECT_EQ(resolveOutput("-").kind, OutputKind::StandardOutput);
    TempDir dir;
    struct Case {
        std::string path, error;
    };
    const std::vector<Case> cases = {
        {(dir / "none" / "t.csv").string(),
         "cannot write " + (dir / "none" / "t.csv").string() + ": there is no folder " +
             (dir / "none").string()},
        {dir.path().string(), "cannot write " + dir.path().string() + ": it is a folder"},
    };
    for (const Case& c : cases) {
        OutputFile out(c.path);
        EXPECT_EQ(out.stream(), nullptr);
        EXPECT_EQ(out.error(), c.error);
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{});
}

TEST(ReadWholeFile, ReadsAFileAndNamesWhyNot) {
    TempDir dir;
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
    Scenario scenario = parseScenario(
        test::scenarioText("[run]\nduration = 60\n[auto_driver]\nspeed = 60\n"), "s.toml");
    TempDir dir;
    {
        std::FILE* f = std::fopen((dir / "t.csv").c_str(), "wb");
        TraceWriter writer(f, scenario.output.panel, scenario.output.sound);
        SimOptions options;
        options.observer = &writer;
        test::runWithFake(scenario, options);
        std::fclose(f);
    }
    const double written = static_cast<double>(fs::file_size(dir / "t.csv"));
    const double estimate = static_cast<double>(traceSizeEstimate(scenario));
    EXPECT_GE(estimate, written);
    EXPECT_LT(estimate, written * 1.3);
    EXPECT_EQ(traceSizeRefusal(scenario, "--trace t.csv"), "");

    scenario.run.durationS = 864000;
    scenario.run.fps = 1000;
    EXPECT_EQ(traceSizeRefusal(scenario, "--trace t.csv"),
              "--trace t.csv: the trace would be up to 110.6 GB (864000001 frames of about 128 "
              "bytes), more than the 1.0 GB written without --allow-large-output");
    EXPECT_EQ(reportSizeRefusal(kReportSizeLimit, "--report r.html"), "");
    EXPECT_EQ(reportSizeRefusal(250'000'000, "--report r.html"),
              "--report r.html: the report would be 250 MB, more than the 100 MB written "
              "without --allow-large-output");
}

// Developer.Debug = 1 makes the plug-in write debug.log beside itself, in the folder that
// goes with the run; the keeper gets it before then, and the folder is gone afterwards.
TEST(InstalledLibrary, HandsOverTheDebugLogBeforeItsFolderIsRemoved) {
    const Scenario scenario = parseScenario(
        test::scenarioText("[run]\nduration = 5\n[ats_ini.Developer]\nDebug = 1\n"), "s.toml");
    std::string log;
    fs::path folder;
    {
        InstalledLibrary lib(TOVRIN_PLUGIN_PATH, scenario.atsIni,
                             [&](const fs::path& path) { log = readFile(path); });
        folder = lib.folder();
        simulate(scenario, lib.plugin());
        EXPECT_EQ(log, "");
    }
    EXPECT_NE(log.find("init,"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder));

    bool called = false;
    {
        InstalledLibrary lib(TOVRIN_PLUGIN_PATH, "[FileVersion]\r\nValue=50\r\n",
                             [&](const fs::path&) { called = true; });
    }
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tovrin::sim
