/*
 * Turns the plug-in's panel and sound output tables into report names, built once on first use,
 * and looks them up by output index. Lookups use binary search, so each table must be sorted by
 * ascending index. Labels fall back to a generic kind and number when an index has no entry.
 */
#include "output/index_names.h"

#include <algorithm>
#include <vector>

#include "frame/output_registry.h"

namespace tovrin::sim {
namespace {

using tovrin::OutputEntry;
using tovrin::OutputShow;
using tovrin::panelOutputs;
using tovrin::soundOutputs;


// The sound case and any value outside the listed enumerators fall through to the final return and
// map to sound.
IndexKind kindOf(OutputShow show) {
    switch (show) {
        case OutputShow::lamp:
            return IndexKind::lamp;
        case OutputShow::number:
            return IndexKind::number;
        case OutputShow::code:
            return IndexKind::code;
        case OutputShow::sound:
            break;
    }
    return IndexKind::sound;
}

// The plug-in's own table of its outputs, in the report's terms.
std::vector<IndexName> namesOf(std::span<const OutputEntry> entries) {
    std::vector<IndexName> names;
    names.reserve(entries.size());
    for (const OutputEntry& e : entries) names.push_back({e.index, e.name, kindOf(e.show), e.blank});
    return names;
}

const std::vector<IndexName>& panels() {
    // A function-local static, so the conversion runs once, on the first call, and later calls
    // return the same vector.
    static const std::vector<IndexName> names = namesOf(panelOutputs());
    return names;
}

const std::vector<IndexName>& sounds() {
    static const std::vector<IndexName> names = namesOf(soundOutputs());
    return names;
}

const IndexName* find(std::span<const IndexName> names, int index) {
    // Binary search: entries must be ascending by index; with duplicate indices the first one
    // wins.
    const auto it = std::lower_bound(names.begin(), names.end(), index,
                                     [](const IndexName& n, int i) { return n.index < i; });
    return it != names.end() && it->index == index ? &*it : nullptr;
}

std::string label(const IndexName* name, const char* what, int index) {
    // An unknown index 7 gives "panel 7"; a named one gives "Name (7)".
    if (name == nullptr) return std::string(what) + " " + std::to_string(index);
    return std::string(name->name) + " (" + std::to_string(index) + ")";
}

}  // namespace

std::span<const IndexName> panelNames() { return panels(); }
std::span<const IndexName> soundNames() { return sounds(); }

const IndexName* panelName(int index) { return find(panels(), index); }
const IndexName* soundName(int index) { return find(sounds(), index); }

std::string panelLabel(int index) { return label(panelName(index), "panel", index); }
std::string soundLabel(int index) { return label(soundName(index), "sound", index); }

}  // namespace tovrin::sim
