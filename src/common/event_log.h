// The developer's event log, debug.log beside the library: one flushed line per event.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tovrin {

class EventLog {
public:
    // Switches the log on when debugSetting is exactly 1 and opens the file, emptying it. A
    // file that cannot be opened leaves the stream failed: later lines are dropped silently.
    void open(int debugSetting, const std::string& path);

    bool enabled() const { return enabled_; }

    // "init,", "open," or "close," followed by the location.
    void logLocation(const char* prefix, double location);
    // "beacon,location,type,optional".
    void logBeacon(double location, int type, int optional);
    // The frame counter alone.
    void logFrame(std::uint32_t frame);

    // Numbers as printf's %g writes them: 1234.57, 250, 1.23457e+06.
    static std::string formatLocation(double location);

private:
    void endLine();

    bool enabled_ = false;
    std::ofstream out_;
};

}  // namespace tovrin
