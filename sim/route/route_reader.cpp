#include "route/route_reader.h"

namespace tovrin::route {

RouteModel readRoute(const std::string& path, const ReadOptions& options) {
    return readCsvRwRoute(path, options);
}

}  // namespace tovrin::route
