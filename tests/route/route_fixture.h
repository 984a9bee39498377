// What the route readers' tests share: a fresh folder to write small route files into, and
// ways to find and show the diagnostics a reading made.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "route/route_reader.h"

namespace tovrin::route {

// A folder under the system's temporary folder, named after the test (so that a failing
// test's files are easy to find while it runs), removed with the object.
class RouteFolder {
  public:
    explicit RouteFolder(const std::string& kind) {
        static int count = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("tovrin_" + kind + "_" + std::to_string(::getpid()) + "_" +
                (info ? std::string(info->test_suite_name()) + "_" + info->name() : "x") + "_" +
                std::to_string(count++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~RouteFolder() { std::filesystem::remove_all(dir_); }
    RouteFolder(const RouteFolder&) = delete;
    RouteFolder& operator=(const RouteFolder&) = delete;

    // Writes a file (folders made as needed) and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const auto p = dir_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

// Every diagnostic, one a line, for a failing check's message.
inline std::string diagnosticsText(const RouteModel& m) {
    std::string s;
    for (const Diagnostic& d : m.diagnostics) s += formatDiagnostic(d) + "\n";
    return s;
}

// The first diagnostic of a code, or nullptr.
inline const Diagnostic* findDiagnostic(const RouteModel& m, std::string_view code) {
    const auto it = std::find_if(m.diagnostics.begin(), m.diagnostics.end(),
                                 [&](const Diagnostic& d) { return d.code == code; });
    return it == m.diagnostics.end() ? nullptr : &*it;
}

inline int countCode(const RouteModel& m, std::string_view code) {
    return static_cast<int>(std::count_if(m.diagnostics.begin(), m.diagnostics.end(),
                                          [&](const Diagnostic& d) { return d.code == code; }));
}

}  // namespace tovrin::route
