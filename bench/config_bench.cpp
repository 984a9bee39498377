// Time of reading Ats.ini at Load: an ordinary file, a 50 MB file of comments with its keys at
// the end, and 1 MB of NUL bytes. Each is read the way Load reads it (readConfig).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/plugin_config.h"

namespace {

namespace fs = std::filesystem;

// A file written once per run of the benchmark, removed at its end.
class BenchFile {
  public:
    // The process id in the name keeps concurrent runs apart; binary mode writes the text, CR and
    // NUL bytes included, exactly as given.
    BenchFile(const std::string& name, const std::string& text)
        : path_(fs::temp_directory_path() /
                ("tovrin-bench-" + std::to_string(::getpid()) + "-" + name)) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~BenchFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    // Copies are deleted so only one object owns and removes the file.
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;
    std::string path() const { return path_.string(); }

  private:
    fs::path path_;
};

// Sections and keys with CRLF line endings; also the tail of the large file.
const char* const kOrdinary =
    "; Tovrin plug-in settings\r\n[FileVersion]\r\nValue=50\r\n[Hoan]\r\nInitialState=1\r\n"
    "EnableATC=1\r\nEnableATO=1\r\nEnableTASC=1\r\n[Vehicle]\r\nLeverDelay=400\r\n"
    "PrsDecrease=0\r\n[ATC]\r\nHalfBrake=4\r\nMetroOnly=1\r\n[Monitor]\r\nDigitalAm=0\r\n"
    "Type=1\r\nUnitOfDistance=0\r\nHaltMode=1\r\n[EB]\r\nEnabled=1\r\n[Kaiji]\r\nFullStep1=10\r\n"
    "FullStep2=20\r\nFullStep3=30\r\nFullStep4=40\r\nFullStep5=50\r\nFullStep6=60\r\n"
    "[Tendo]\r\nEnabled=0\r\nBrake=0\r\n[Developer]\r\nDebug=0\r\n";

// Whole comment lines are appended until the size reaches the target, so the text overshoots by
// less than one line before the keys follow.
std::string commentsThenKeys(std::size_t bytes) {
    const std::string line = "; a comment line, as long as many an author writes them, padded\r\n";
    std::string text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) text += line;
    return text + kOrdinary;
}

// Each iteration reads and parses the whole file anew; keeping fileVersion alive stops the
// compiler from dropping the read.
void readFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        const tovrin::ConfigReadResult r = tovrin::readConfig(path);
        benchmark::DoNotOptimize(r.config.fileVersion);
    }
}

void BM_ReadOrdinaryFile(benchmark::State& state) {
    const BenchFile file("ordinary.ini", kOrdinary);
    readFile(state, file.path());
}
BENCHMARK(BM_ReadOrdinaryFile)->Unit(benchmark::kMicrosecond);

void BM_Read50MbOfCommentsThenTheKeys(benchmark::State& state) {
    const BenchFile file("large.ini", commentsThenKeys(50u * 1024 * 1024));
    readFile(state, file.path());
    // Counts the nominal 50 MiB per iteration, not the file's real size with its overshoot and
    // keys.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 50 * 1024 * 1024);
}
BENCHMARK(BM_Read50MbOfCommentsThenTheKeys)->Unit(benchmark::kMillisecond);

void BM_Read1MbOfNulBytes(benchmark::State& state) {
    // One MiB of zero bytes with no line break at all.
    const BenchFile file("nul.ini", std::string(1024 * 1024, '\0'));
    readFile(state, file.path());
}
BENCHMARK(BM_Read1MbOfNulBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
