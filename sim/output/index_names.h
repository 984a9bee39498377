// Names of the plug-in's panel and sound indices, from the plug-in's own table of its outputs,
// and how the report draws each: a lamp lit or dark, or a value written out.
#pragma once

#include <climits>
#include <span>
#include <string>

namespace tovrin::sim {

enum class IndexKind {
    lamp,    // dark at 0, lit at any other value (masked lamps carry one bit)
    number,  // a digit, a level or a figure: the value is what the cab shows
    code,    // a state named by its value (a selection, a page, a mode)
    sound,   // a sound command: 1 play once, 0 loop, -10000 stop, 2 leave unchanged
};

// No value of the entry stands for "nothing shown".
inline constexpr int kNoBlank = INT_MIN;

struct IndexName {
    int index;
    const char* name;
    IndexKind kind;
    int blank = kNoBlank;  // the value that shows nothing (a blank digit), drawn dark
};

// Every panel and sound index the plug-in writes, in ascending order.
std::span<const IndexName> panelNames();
std::span<const IndexName> soundNames();

// The entry of an index, or nullptr for one the plug-in does not write.
const IndexName* panelName(int index);
const IndexName* soundName(int index);

// "protection brake lamp (12)"; "panel 27" for an index the plug-in does not write.
std::string panelLabel(int index);
std::string soundLabel(int index);

}  // namespace tovrin::sim
