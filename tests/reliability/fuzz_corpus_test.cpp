// Replays the fuzzers' committed inputs in every build: the seed corpus, and the inputs that
// once found a fault, so a fault fixed stays fixed without running a fuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "host_call_script.h"
#include "profile_script.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsIn(const char* subfolder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(TOVRIN_FUZZ_CORPUS) / subfolder)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A committed input names only keys the table has, so that adding a key later leaves what
// it drives unchanged.
TEST(FuzzCorpus, HostCallInputsKeepEveryOutputInItsDomain) {
    const auto files = inputsIn("host_calls");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        const auto bytes = bytesOf(f);
        int unknownKeys = 0;
        EXPECT_EQ(tovrin::fuzz::runHostCallScript(bytes.data(), bytes.size(), &unknownKeys), "")
            << f.filename();
        EXPECT_EQ(unknownKeys, 0) << f.filename() << " names Ats.ini keys the table lacks";
    }
}

// Inputs name keys by code; two keys with one code could not be told apart.
TEST(FuzzCorpus, EveryKeyHasItsOwnCode) {
    std::set<std::uint16_t> codes;
    for (const tovrin::Setting& s : tovrin::settings()) {
        EXPECT_TRUE(codes.insert(tovrin::fuzz::settingCode(s)).second) << s.name();
    }
}

TEST(FuzzCorpus, AtsIniInputsReadWithinTheRules) {
    const auto files = inputsIn("profile_reader");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        const auto bytes = bytesOf(f);
        EXPECT_EQ(tovrin::fuzz::runProfileScript(bytes.data(), bytes.size()), "") << f.filename();
    }
}

}  // namespace
