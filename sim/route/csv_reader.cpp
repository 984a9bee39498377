// Reading a route in the host's CSV or RW format: the main file, the preprocessor with its
// includes, the units, the sort by position and the commands into the route model.
#include <filesystem>

#include "common/utf8_path.h"
#include "route/csv_commands.h"
#include "route/csv_numbers.h"
#include "route/csv_preprocessor.h"
#include "route/route_reader.h"

namespace tovrin::route {

RouteModel readCsvRwRoute(const std::string& path, const ReadOptions& options) {
    namespace fs = std::filesystem;
    RouteModel model;
    model.path = path;
    model.seed = options.seed;
    const fs::path file = sim::pathFromUtf8(path);
    const std::string extension = csv::lower(sim::pathToUtf8(file.extension()));
    csv::ReadContext ctx;
    ctx.dialect = extension == ".rw" ? csv::Dialect::Rw : csv::Dialect::Csv;
    ctx.diagnostics = &model.diagnostics;
    model.format = ctx.dialect == csv::Dialect::Rw ? "RW" : "CSV";
    // Section 0 is implicit: at 0, index-based, red only while occupied.
    Section implicit;
    implicit.aspects = {0, 4};
    model.sections.push_back(implicit);

    std::string description;
    auto mainFile = csv::loadRouteFile(ctx, file, path, csv::IncludeNode{}, options.encoding,
                                       nullptr, &description);
    if (!mainFile) return model;
    // RW: the lines above the first section header describe the route.
    model.title = description;

    csv::PreprocessOptions pre;
    pre.folder = file.parent_path();
    if (pre.folder.empty()) pre.folder = ".";
    pre.encoding = options.encoding;
    pre.seed = options.seed;
    std::vector<csv::Expression> expressions = csv::preprocess(ctx, std::move(*mainFile), pre);
    if (ctx.dialect == csv::Dialect::Rw) csv::assignRwSections(expressions);
    const csv::Units units = csv::readUnits(ctx, expressions);
    const std::vector<csv::Placed> sorted = csv::sortByPosition(ctx, expressions, units);
    csv::readCommands(ctx, sorted, units, {options.rainBeacons}, model);
    return model;
}

}  // namespace tovrin::route
