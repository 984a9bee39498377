#include "route/route_reader.h"

#include "common/utf8_path.h"
#include "route/map/map_files.h"

namespace tovrin::route {

// The map format's files all open with a "BveTs ..." header; the older formats never do.
RouteModel readRoute(const std::string& path, const ReadOptions& options) {
    if (map::hasMapFormatHeader(sim::pathFromUtf8(path))) return readMapRoute(path, options);
    return readCsvRwRoute(path, options);
}

}  // namespace tovrin::route
