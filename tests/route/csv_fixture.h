// Small CSV and RW routes written by the reader's tests into a fresh folder, read back with
// readCsvRwRoute, and ways to find what was read and reported.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "route/route_reader.h"

namespace tovrin::route {

class CsvFolder {
  public:
    CsvFolder() {
        static int count = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("tovrin_csv_" + std::to_string(::getpid()) + "_" +
                (info ? std::string(info->name()) : "x") + "_" + std::to_string(count++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~CsvFolder() { std::filesystem::remove_all(dir_); }
    CsvFolder(const CsvFolder&) = delete;
    CsvFolder& operator=(const CsvFolder&) = delete;

    // Writes a file (folders made as needed) and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const auto p = dir_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    RouteModel read(const std::string& name, const std::string& text,
                    const ReadOptions& options = {}) const {
        return readCsvRwRoute(write(name, text), options);
    }

    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

// A stopping station with one stop point, so that a test route can start.
inline const char* kCsvStation = "0,Track.Sta A;;10.0030\n10,Track.Stop\n";

inline std::string csvDiagnostics(const RouteModel& m) {
    std::string s;
    for (const Diagnostic& d : m.diagnostics) s += formatDiagnostic(d) + "\n";
    return s;
}

inline int countCode(const RouteModel& m, const std::string& code) {
    return static_cast<int>(std::count_if(m.diagnostics.begin(), m.diagnostics.end(),
                                          [&](const Diagnostic& d) { return d.code == code; }));
}

inline const Diagnostic* findCode(const RouteModel& m, const std::string& code) {
    for (const Diagnostic& d : m.diagnostics)
        if (d.code == code) return &d;
    return nullptr;
}

// The beacons written by the route (not by the host), as "type@position".
inline std::vector<std::string> routeBeacons(const RouteModel& m) {
    std::vector<std::string> out;
    for (const Beacon& b : m.beacons) {
        if (b.hostAdded) continue;
        std::string pos = std::to_string(b.position);
        pos.erase(pos.find_last_not_of('0') + 1);
        if (pos.back() == '.') pos.pop_back();
        out.push_back(std::to_string(b.type) + "@" + pos);
    }
    return out;
}

}  // namespace tovrin::route
