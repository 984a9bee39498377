// Small map routes written by the map reader's tests into a fresh folder: a main map, a
// station list and any other file, each as its text (or bytes).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "route/route_reader.h"

namespace tovrin::route {

class MapFolder {
  public:
    MapFolder() {
        static int count = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("tovrin_map_" + std::to_string(::getpid()) + "_" +
                (info ? std::string(info->test_suite_name()) + "_" + info->name() : "x") + "_" +
                std::to_string(count++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~MapFolder() { std::filesystem::remove_all(dir_); }
    MapFolder(const MapFolder&) = delete;
    MapFolder& operator=(const MapFolder&) = delete;

    // Writes a file (folders made as needed) and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const auto p = dir_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    // A main map "main.txt" with the header, a station list of two stations ("a" stopping,
    // "b" the terminal), station a put at 0, and the body; returns its path.
    std::string map(const std::string& body) const {
        write("stations.csv",
              "BveTs Station List 2.00\n"
              "a, A, 10:00:00, 10:00:30, 20, , 0\n"
              "b, B, 10:05:00, t, 20, , 0\n");
        return write(
            "main.txt",
            "BveTs Map 2.02\nStation.Load('stations.csv');\n0; Station['a'].Put(1, -5, 5);\n" +
                body);
    }

    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

inline std::string diagnosticsText(const RouteModel& m) {
    std::string s;
    for (const Diagnostic& d : m.diagnostics) s += formatDiagnostic(d) + "\n";
    return s;
}

// The diagnostic of a code, or nullptr.
inline const Diagnostic* findDiagnostic(const RouteModel& m, std::string_view code) {
    const auto it = std::find_if(m.diagnostics.begin(), m.diagnostics.end(),
                                 [&](const Diagnostic& d) { return d.code == code; });
    return it == m.diagnostics.end() ? nullptr : &*it;
}

}  // namespace tovrin::route
