/*
 * Writes the debug log as text lines, each flushed as soon as it ends. Every log call returns at
 * once unless open switched the log on.
 */
#include "common/event_log.h"

#include <charconv>

namespace tovrin {

void EventLog::open(int debugSetting, const std::string& path) {
    // Any other value leaves the log off, and the file is neither opened nor emptied.
    enabled_ = debugSetting == 1;
    if (!enabled_) return;
    // Reopening closes the earlier file and clears its error state so the new one can be written.
    if (out_.is_open()) out_.close();
    out_.clear();
    if (path.empty()) {
        out_.setstate(std::ios::failbit);  // no room for the path: nothing is written
        return;
    }
    out_.open(path, std::ios::out | std::ios::trunc);
}

std::string EventLog::formatLocation(double location) {
    char buf[64];
    // Six significant digits in general format, as %g gives: 1234.567 becomes 1234.57.
    const auto r = std::to_chars(buf, buf + sizeof buf, location, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

void EventLog::logLocation(const char* prefix, double location) {
    if (!enabled_) return;
    out_ << prefix << formatLocation(location);
    endLine();
}

void EventLog::logBeacon(double location, int type, int optional) {
    if (!enabled_) return;
    out_ << "beacon," << formatLocation(location) << ',' << type << ',' << optional;
    endLine();
}

void EventLog::logFrame(std::uint32_t frame) {
    if (!enabled_) return;
    out_ << frame;
    endLine();
}

void EventLog::endLine() {
    out_ << '\n';
    out_.flush();
}

}  // namespace tovrin
