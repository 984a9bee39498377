// Every panel and sound index the plug-in writes: the device that owns it, the values it may
// take, a short name and what it means. The writers, the output checks and the references are
// all held to this list.
#pragma once

#include <array>
#include <span>

namespace tovrin {

enum class OutputArray { panel, sound };

// The values an entry may take.
struct OutputDomain {
    enum class Kind {
        values,  // one of values[0 .. count-1]
        range,   // low to high, both inclusive
        any,     // anything: the entry passes a host or beacon value through
        bit,     // 0 or 2^(index - low): one bit of a word spread over several entries
    };
    Kind kind = Kind::any;
    std::array<int, 4> values{};
    int count = 0;
    int low = 0;
    int high = 0;

    // Whether entry `index` may hold v.
    bool contains(int index, int v) const;
};

// How a reader sees the entry: a lamp lit or dark, a figure, a state named by its value, or
// a sound command.
enum class OutputShow { lamp, number, code, sound };

inline constexpr int kNoBlankValue = -2147483647 - 1;

struct OutputEntry {
    int index;
    const char* owner;  // the device whose state the entry shows
    OutputDomain domain;
    OutputShow show;
    const char* name;           // short, for report rows
    const char* meaning;        // as the panel and sound reference words it
    int blank = kNoBlankValue;  // the value that shows nothing (a blank digit), if any
};

// Every index of each array, ascending: the order in which the writers fill them.
std::span<const OutputEntry> panelOutputs();
std::span<const OutputEntry> soundOutputs();
std::span<const OutputEntry> outputs(OutputArray array);

// The entry of an index, or nullptr for an index the plug-in never writes.
const OutputEntry* findOutput(OutputArray array, int index);

}  // namespace tovrin
