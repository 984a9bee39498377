// The developer's event log, debug.log beside the library.
#pragma once

namespace tovrin {

struct EventLog {
    bool enabled = false;
};

}  // namespace tovrin
