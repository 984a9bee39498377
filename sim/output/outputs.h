// What a run leaves behind: the summary text, the per-frame trace (CSV) and the HTML report.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run/run_result.h"
#include "run/simulation.h"

namespace tovrin::sim {

// The summary printed on standard output.
std::string summaryText(const RunResult& result);

// Writes one CSV row per frame: time, location, speed, handles, commands and the chosen
// panel and sound entries.
class TraceWriter : public FrameObserver {
  public:
    TraceWriter(std::FILE* out, std::vector<int> panel, std::vector<int> sound);
    void onFrame(const FrameView& frame) override;

  private:
    std::FILE* out_;
    std::vector<int> panel_;
    std::vector<int> sound_;
};

// The self-contained HTML report: charts as inline SVG and the event table.
std::string htmlReport(const RunResult& result);

// A file that appears under its name only when complete: written to a temporary name in the
// same folder and renamed on commit; removed if never committed.
class AtomicFile {
  public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Null when the temporary file could not be created; error() says why.
    std::FILE* stream() const { return file_; }
    const std::string& error() const { return error_; }
    // Flushes, closes and renames; false with error() set on failure (nothing is left).
    bool commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    std::string error_;
};

}  // namespace tovrin::sim
