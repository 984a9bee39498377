// Reads a vehicle of either host generation for what it wires to the plug-in: the plug-in files
// it names, every panel element and animated-object script that reads a panel index, and every
// sound entry, each with the file and line it was written on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::sim::vehicle {

enum class Generation { older, newer };

enum class Severity { error, warning, info };

struct Place {
    std::filesystem::path file;  // absolute
    std::size_t line = 0;        // 0: the file as a whole
    std::size_t column = 0;      // 0: not known
};

struct Finding {
    Severity severity = Severity::warning;
    Place place;
    std::string message;
};

// What kind of element reads an index.
enum class ElementKind {
    pilotLamp,      // lit while the value is 1 (no Function) or while the state is 0 (Function)
    digitalNumber,  // frame `value` of a strip
    gauge,          // Needle, LinearGauge, DigitalGauge: linear in the value
    animated,       // an animated object's or panel element's script
};

// A panel element or script that reads one plug-in panel index.
struct PanelRead {
    Place place;
    int index = 0;
    ElementKind kind = ElementKind::pilotLamp;
    bool viaFunction = false;   // read by a script, not by Subject
    std::optional<int> frames;  // digitalNumber: frames of its strip, when the image was read
    bool dead = false;          // the element is never created or its script never runs
    std::string deadWhy;
    bool deadNoted = false;  // the reason is a finding of its own already (a panel not shown)
};

// A sound entry of the plug-in's sound array.
struct SoundEntry {
    Place place;  // file 0-line for a default file name of the older generation
    int index = 0;
    std::string written;                          // the path as written; empty: silence
    std::optional<std::filesystem::path> target;  // the file it resolves to, when it exists
    bool isDefault = false;  // a fixed default name, not written by the vehicle
};

// One plug-in file the vehicle names.
struct PluginRef {
    Place place;
    int bits = 32;  // the bitness the entry is for
    std::string written;
    std::optional<std::filesystem::path> target;  // when the file exists
    std::filesystem::path expected;               // where it was looked for (for messages)
    // A loader DLL that runs the plug-ins listed in the detailmodules.txt of its folder: those
    // follow it as entries of their own, with the loader's name in viaLoader.
    bool isLoader = false;
    std::string viaLoader;
};

struct Vehicle {
    Generation generation = Generation::older;
    std::filesystem::path folder;  // the train folder, or the vehicle file's folder
    std::filesystem::path file;    // train.dat or the vehicle file
    std::vector<PluginRef> plugins;
    std::vector<PanelRead> panelReads;
    std::vector<SoundEntry> sounds;
    std::vector<Finding> findings;  // what the reader met on the way
    bool panelRead = false;         // a panel of some kind was found and scanned
    bool soundRead = false;
};

struct ReadOptions {
    std::optional<std::string> encoding;  // decode every file so instead of guessing
};

// Reads the vehicle at path: a train folder (holding train.dat), a folder with one newer
// vehicle file, train.dat, or a newer vehicle file. nullopt with *why set when it is none of
// them or cannot be read at all.
std::optional<Vehicle> readVehicle(const std::filesystem::path& path, const ReadOptions& options,
                                   std::string* why);

// A path written in a vehicle file, resolved as the host does from folder: '\' and '/' both
// separate, empty parts are dropped, "..." climbs two folders, each name matched without
// regard to case when the exact one is missing. nullopt with *why set for a path the host
// refuses (a drive letter, a forbidden character) or one that names no file.
std::optional<std::filesystem::path> resolveVehiclePath(const std::filesystem::path& folder,
                                                        const std::string& written,
                                                        std::string* why);

// The panel indices a function script reads. Infix for the newer scripts, postfix (the RPN
// keys) otherwise. dynamic counts the reads whose index is not a constant; false from the
// parse when the host would drop the script.
struct ScriptReads {
    std::vector<int> indices;
    int dynamic = 0;
    bool parses = true;
    std::string why;  // when it does not parse
};
ScriptReads infixReads(const std::string& script);
ScriptReads postfixReads(const std::string& script);

// Frames of a digit strip: the image's height (PNG or BMP header) over interval.
std::optional<int> stripFrames(const std::filesystem::path& image, int interval);

}  // namespace tovrin::sim::vehicle
