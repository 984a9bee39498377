#include "output/output_size.h"

#include <cmath>
#include <cstdio>

namespace tovrin::sim {
namespace {

std::string size(double bytes) {
    char buf[32];
    if (bytes >= 1e9)
        std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
    else
        std::snprintf(buf, sizeof buf, "%.0f MB", std::ceil(bytes / 1e6));
    return buf;
}

std::uint64_t frameCount(const Scenario& s) {
    return static_cast<std::uint64_t>(std::floor(s.run.durationS * s.run.fps)) + 1;
}

int digits(std::uint64_t n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// Widths of a row as the trace writer prints it: the frame number; time of day in ms (8
// digits); location (9: "12345.678"); speed (7: "120.000"); BC, MR and current (5 each:
// "440.0"); eight handle, command and door columns of one digit; fourteen commas and the
// newline; and a comma with up to two digits for each chosen panel and sound entry.
std::uint64_t rowBytes(const Scenario& s) {
    const std::size_t chosen = s.output.panel.size() + s.output.sound.size();
    return static_cast<std::uint64_t>(digits(frameCount(s)) + 8 + 9 + 7 + 3 * 5 + 8 + 15) +
           3 * chosen;
}

}  // namespace

std::uint64_t traceSizeEstimate(const Scenario& scenario) {
    return frameCount(scenario) * rowBytes(scenario);
}

std::string traceSizeRefusal(const Scenario& scenario, const std::string& option) {
    const std::uint64_t bytes = traceSizeEstimate(scenario);
    if (bytes <= kTraceSizeLimit) return "";
    return option + ": the trace would be up to " + size(static_cast<double>(bytes)) + " (" +
           std::to_string(frameCount(scenario)) + " frames of about " +
           std::to_string(rowBytes(scenario)) + " bytes), more than the " +
           size(static_cast<double>(kTraceSizeLimit)) + " written without " +
           kAllowLargeOutputOption;
}

std::string reportSizeRefusal(std::uint64_t bytes, const std::string& option) {
    if (bytes <= kReportSizeLimit) return "";
    return option + ": the report would be " + size(static_cast<double>(bytes)) +
           ", more than the " + size(static_cast<double>(kReportSizeLimit)) + " written without " +
           kAllowLargeOutputOption;
}

}  // namespace tovrin::sim
