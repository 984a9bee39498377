// The vehicle check proper: every read and every sound entry held against the output table,
// and the plug-in files against their entries.
#include "vehicle/vehicle_check.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "ats_ini/ini_check.h"
#include "common/read_file.h"
#include "common/utf8_path.h"
#include "frame/output_registry.h"
#include "output/json_writer.h"
#include "platform/profile_reader.h"

namespace tovrin::sim::vehicle {
namespace {

namespace fs = std::filesystem;

// Machine field values of the PE file header for the two bitnesses a plug-in entry can name;
// plugins() picks the x64 value for 64-bit entries and the x86 value for every other bit count.
constexpr std::uint16_t kMachineX86 = 0x014C;
constexpr std::uint16_t kMachineX64 = 0x8664;

// Unknown machine values are printed as four upper-case hex digits, so 0x1F becomes "machine
// 0x001F".
std::string machineName(std::uint16_t m) {
    if (m == kMachineX86) return "x86 (32 bit)";
    if (m == kMachineX64) return "x64 (64 bit)";
    char buf[32];
    std::snprintf(buf, sizeof buf, "machine 0x%04X", m);
    return buf;
}

// Builds the label used in findings, e.g. index 12 owned by "ATS" and named "speed" gives "panel
// 12 (ATS: speed)".
std::string describe(const OutputEntry& e, bool sound) {
    return std::string(sound ? "sound " : "panel ") + std::to_string(e.index) + " (" + e.owner +
           ": " + e.name + ")";
}

// The largest value an entry takes, when a digit strip could hold it; nullopt for entries
// whose values are unbounded or negative, which no strip shows whole.
std::optional<int> largestValue(const OutputEntry& e) {
    // Only the first d.count values of a values domain are considered; a range is refused when it
    // could go below 0 or above 255.
    const OutputDomain& d = e.domain;
    switch (d.kind) {
        case OutputDomain::Kind::values: {
            const int m = *std::max_element(d.values.begin(), d.values.begin() + d.count);
            return m;
        }
        case OutputDomain::Kind::range:
            if (d.low < 0 || d.high > 255) return std::nullopt;
            return d.high;
        case OutputDomain::Kind::bit:
            // A bit entry's only lit value is its own bit: with low 10 and index 12 it is 1 << 2 =
            // 4, so a strip needs 5 frames.
            return 1 << (e.index - d.low);
        case OutputDomain::Kind::any:
            return std::nullopt;
    }
    // Reached only for a kind value outside the four handled above.
    return std::nullopt;
}

// The value a lamp entry is lit with when that value is not 1.
std::optional<int> maskedValue(const OutputEntry& e) {
    const OutputDomain& d = e.domain;
    if (d.kind == OutputDomain::Kind::bit) {
        // A bit entry whose index equals low is lit with 1, so it needs no warning and gives
        // nullopt.
        const int v = 1 << (e.index - d.low);
        return v == 1 ? std::nullopt : std::optional<int>(v);
    }
    // For a value list without 1, the first nonzero value is reported, so values {0, 4} give 4.
    if (d.kind == OutputDomain::Kind::values && !d.contains(e.index, 1)) {
        for (int i = 0; i < d.count; ++i)
            if (d.values[static_cast<std::size_t>(i)] != 0)
                return d.values[static_cast<std::size_t>(i)];
    }
    return std::nullopt;
}

// Whether the plug-in ever starts a sound entry (1 once, 0 looping), rather than only
// stopping it.
bool everStarted(const OutputEntry& e) {
    // An entry whose domain holds neither 1 nor 0 counts as never started; sounds() warns about it
    // and unused() leaves it out of the unused list.
    return e.domain.contains(e.index, 1) || e.domain.contains(e.index, 0);
}

// Gathers findings into one report. panels() and sounds() fill shown_ and played_, which unused()
// reads, so unused() must run after both, as checkVehicle calls them.
class Checker {
  public:
    Checker(const Vehicle& v, VehicleReport& r) : v_(v), r_(r) {}

    // Findings are appended in check order; checkVehicle sorts them by place afterwards.
    void add(Severity s, const Place& p, std::string m) {
        r_.findings.push_back({s, p, std::move(m)});
    }

    // One PluginStatus is pushed for every PluginRef in file order, even one whose file is
    // missing, so report entries line up with v_.plugins.
    void plugins() {
        if (v_.plugins.empty()) {
            add(Severity::error, {v_.file, 0, 0},
                v_.generation == Generation::older
                    ? "the vehicle names no plug-in (neither train.xml's <Plugin> nor ats.cfg)"
                    : "the vehicle names no plug-in (no Ats, Ats32 or Ats64 key)");
        }
        // An Ats.ini shared by plug-ins in one folder is checked once; later plug-ins keep its
        // path but add no findings or count of their own.
        std::set<fs::path> iniChecked;
        for (const PluginRef& p : v_.plugins) {
            PluginStatus st;
            // The status points into v_.plugins, so the vehicle must outlive the report.
            st.ref = &p;
            const std::string what = std::to_string(p.bits) + "-bit plug-in " + p.written;
            if (!p.target) {
                add(Severity::error, p.place, what + ": no such file");
                r_.plugins.push_back(st);
                continue;
            }
            // The machine is checked for loaders too, before the loader skips the Ats.ini step.
            st.machine = peMachine(*p.target);
            const std::uint16_t want = p.bits == 64 ? kMachineX64 : kMachineX86;
            if (!st.machine)
                add(Severity::error, p.place, what + ": not a Windows DLL (no PE header)");
            else if (*st.machine != want)
                add(Severity::error, p.place,
                    what + ": the file is " + machineName(*st.machine) + ", the entry is for " +
                        std::to_string(p.bits) + " bit");
            std::string why;
            if (p.isLoader) {
                // The loader reads no Ats.ini; its modules follow as entries of their own.
                r_.plugins.push_back(st);
                continue;
            }
            st.atsIni = resolveVehiclePath(p.target->parent_path(), "Ats.ini", &why);
            // Without an Ats.ini, a module run by a loader gets no finding, while a directly named
            // plug-in gets a warning.
            if (!st.atsIni && !p.viaLoader.empty()) {
                // A loader's module may be another plug-in than this one: no Ats.ini is no
                // finding there.
            } else if (!st.atsIni) {
                add(Severity::warning, p.place,
                    what + ": no Ats.ini beside it: the plug-in runs on its defaults");
            } else if (iniChecked.insert(*st.atsIni).second) {
                const std::optional<std::string> text = readWholeFile(*st.atsIni, &why);
                if (!text) {
                    add(Severity::warning, {*st.atsIni, 0, 0}, "cannot be read: " + why);
                } else {
                    // Each ini finding becomes a warning placed at the ini file's own line, column
                    // 0.
                    const IniCheck check = checkIni(Profile(*text));
                    st.iniFindings = check.findings.size();
                    for (const IniFinding& f : check.findings)
                        add(Severity::warning, {*st.atsIni, f.line, 0}, f.message);
                }
            }
            r_.plugins.push_back(st);
        }
    }

    // Dead reads already reported elsewhere (deadNoted) are skipped silently; dead reads never
    // mark shown_, so their index can still be listed as unused.
    void panels() {
        for (const PanelRead& p : v_.panelReads) {
            const OutputEntry* e = findOutput(OutputArray::panel, p.index);
            if (p.dead && p.deadNoted) continue;
            if (p.dead) {
                add(Severity::warning, p.place,
                    "panel " + std::to_string(p.index) +
                        " read by an element that is never "
                        "shown: " +
                        p.deadWhy);
                continue;
            }
            // With more modules behind a loader the missing writer is only a warning; otherwise it
            // is an error, with a hint for indices past 255 or below 0.
            if (e == nullptr) {
                std::string m =
                    "panel " + std::to_string(p.index) + ": the plug-in never writes it";
                if (otherModules()) {
                    add(Severity::warning, p.place, m + " (another plug-in the loader runs may)");
                    continue;
                }
                m += ", so the element never changes";
                if (p.index >= 256)
                    m += " (a value of the host's own equipment, 0 while a plug-in runs)";
                else if (p.index < 0)
                    m += " (a negative index reads 0)";
                add(Severity::error, p.place, m);
                continue;
            }
            // Only reads of a written, shown element count as use for unused().
            shown_.insert(p.index);
            // Elements with a Function are left out, since the function may test the value itself.
            if (p.kind == ElementKind::pilotLamp && !p.viaFunction) {
                if (e->show == OutputShow::number) {
                    add(Severity::error, p.place,
                        "a two-state lamp on " + describe(*e, false) +
                            ", a figure of several values: the lamp is lit only at 1");
                } else if (const std::optional<int> lit = maskedValue(*e)) {
                    add(Severity::warning, p.place,
                        describe(*e, false) + " is lit with the value " + std::to_string(*lit) +
                            ", and a PilotLamp without Function lights only at 1" +
                            (v_.generation == Generation::newer
                                 ? " (may not apply: the newer host's lamp rule is not known)"
                                 : "") +
                            ": test it for nonzero with a Function");
                }
            }
            if (p.kind == ElementKind::digitalNumber && p.frames) {
                // A strip shows values 0 to top, one frame each, so it needs top + 1 frames: a 0-9
                // range needs 10, and an 8-frame strip gets an error.
                if (const std::optional<int> top = largestValue(*e); top && *p.frames < *top + 1)
                    add(Severity::error, p.place,
                        "a digit element of " + std::to_string(*p.frames) + " frames on " +
                            describe(*e, false) + ", which takes values up to " +
                            std::to_string(*top) + ": it needs " + std::to_string(*top + 1));
            }
        }
    }

    void sounds() {
        for (const SoundEntry& s : v_.sounds) {
            const OutputEntry* e = findOutput(OutputArray::sound, s.index);
            // Default sounds raise no findings; they count as played only when their file exists
            // and the plug-in writes that index.
            if (s.isDefault) {
                if (s.target && e != nullptr) played_.insert(s.index);
                continue;
            }
            if (e == nullptr) {
                const std::string m =
                    "sound " + std::to_string(s.index) + ": the plug-in never plays it";
                // Indices past 255 are an error even when a loader runs other modules.
                if (s.index >= 256)
                    add(Severity::error, s.place, m + " (beyond the 256 entries a plug-in has)");
                else if (otherModules())
                    add(Severity::warning, s.place, m + " (another plug-in the loader runs may)");
                else
                    add(Severity::error, s.place, m);
                continue;
            }
            // The checks stop at the first problem: never started, then no file, then a missing
            // file; only an entry passing all three is marked played.
            if (!everStarted(*e)) {
                add(Severity::warning, s.place,
                    describe(*e, true) + ": the plug-in never starts it, so the file never plays");
                continue;
            }
            if (s.written.empty()) {
                add(Severity::warning, s.place,
                    describe(*e, true) + " has no file: it plays nothing");
                continue;
            }
            if (!s.target) {
                add(Severity::error, s.place,
                    describe(*e, true) + ": " + s.written + " does not exist");
                continue;
            }
            played_.insert(s.index);
        }
    }

    void unused() {
        // Groups unused entries by owner and array, one Unused per pair in first-seen order,
        // indices in the order outputs() gives them.
        auto group = [&](OutputArray array, const std::set<int>& used) {
            const bool sound = array == OutputArray::sound;
            for (const OutputEntry& e : outputs(array)) {
                if (used.count(e.index) != 0 || (sound && !everStarted(e))) continue;
                auto it = std::find_if(r_.unused.begin(), r_.unused.end(), [&](const Unused& u) {
                    return u.device == e.owner && u.sound == sound;
                });
                if (it == r_.unused.end()) {
                    r_.unused.push_back({e.owner, sound, {}});
                    it = r_.unused.end() - 1;
                }
                it->indices.push_back(e.index);
            }
        };
        // Each array is judged only when its file was read; otherwise no index could count as
        // used.
        if (v_.panelRead) group(OutputArray::panel, shown_);
        if (v_.soundRead) group(OutputArray::sound, played_);
        r_.soundsChecked = v_.soundRead;
    }

  private:
    // Whether a loader runs more plug-ins than this one for some bitness: an index this one
    // never writes may then be another's.
    bool otherModules() const {
        // Counts modules run by a loader for each bitness; two 32-bit modules and one 64-bit
        // module give true, one of each gives false.
        std::map<int, int> modules;
        for (const PluginRef& p : v_.plugins)
            if (!p.viaLoader.empty()) ++modules[p.bits];
        return std::any_of(modules.begin(), modules.end(),
                           [](const auto& m) { return m.second > 1; });
    }

    const Vehicle& v_;
    VehicleReport& r_;
    std::set<int> shown_;
    std::set<int> played_;
};

// A file's name from the vehicle's folder, '/' between folders on every system.
std::string relative(const Vehicle& v, const fs::path& p) {
    // lexically_relative gives an empty path when no relative form exists (e.g. another root), so
    // the full path is used; "." means p is the folder itself, shown by its file name.
    const fs::path r = p.lexically_relative(v.folder);
    std::string s = pathToUtf8(r.empty() ? p : r == fs::path(".") ? p.filename() : r);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string placeText(const Vehicle& v, const Place& p) {
    std::string s = relative(v, p.file);
    if (p.line > 0) s += ":" + std::to_string(p.line);
    return s;
}

// Info findings print as "note"; the fallback covers values outside the enum.
const char* severityName(Severity s) {
    switch (s) {
        case Severity::error:
            return "error";
        case Severity::warning:
            return "warning";
        case Severity::info:
            return "note";
    }
    return "note";
}


}  // namespace

// Reads the 64-byte DOS header and requires "MZ", then takes the little-endian 32-bit offset at
// bytes 60 to 63 where the "PE\0\0" signature must stand, followed by the 16-bit little-endian
// machine field.
std::optional<std::uint16_t> peMachine(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char dos[64] = {};
    // A file that cannot be opened or is shorter than 64 bytes fails this read and gives nullopt.
    if (!in.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;
    const std::uint32_t at =
        static_cast<std::uint32_t>(dos[60]) | (static_cast<std::uint32_t>(dos[61]) << 8) |
        (static_cast<std::uint32_t>(dos[62]) << 16) | (static_cast<std::uint32_t>(dos[63]) << 24);
    unsigned char pe[6] = {};
    // An offset past the end of the file makes the next read fail, which also gives nullopt.
    in.seekg(at);
    if (!in.read(reinterpret_cast<char*>(pe), sizeof pe) || pe[0] != 'P' || pe[1] != 'E' ||
        pe[2] != 0 || pe[3] != 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(pe[4] | (pe[5] << 8));
}

// Collapses runs of consecutive indices: a run of two is written "a, b", a longer one "a-b".
// {1,2,3,5,7,8} gives "1-3, 5, 7, 8". Input not in ascending order just yields shorter runs.
std::string indexRuns(const std::vector<int>& indices) {
    std::string s;
    for (std::size_t i = 0; i < indices.size();) {
        std::size_t j = i;
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
        if (!s.empty()) s += ", ";
        s += std::to_string(indices[i]);
        if (j > i) s += (j == i + 1 ? ", " : "-") + std::to_string(indices[j]);
        i = j + 1;
    }
    return s;
}

// Starts from the findings made while reading the vehicle, then adds the checks; errors and
// warnings are counted after sorting, and info findings are not counted.
VehicleReport checkVehicle(const Vehicle& vehicle) {
    VehicleReport r;
    r.findings = vehicle.findings;
    Checker c(vehicle, r);
    c.plugins();
    c.panels();
    c.sounds();
    c.unused();
    // The vehicle's own file first: it names the rest.
    std::stable_sort(r.findings.begin(), r.findings.end(), [&](const Finding& a, const Finding& b) {
        const bool aOwn = a.place.file == vehicle.file;
        const bool bOwn = b.place.file == vehicle.file;
        if (aOwn != bOwn) return aOwn;
        if (a.place.file != b.place.file) return a.place.file < b.place.file;
        return a.place.line < b.place.line;
    });
    for (const Finding& f : r.findings) {
        if (f.severity == Severity::error) ++r.errors;
        if (f.severity == Severity::warning) ++r.warnings;
    }
    return r;
}

// Plain-text report: vehicle and generation, one line per plug-in, the findings, unused outputs
// grouped by owner, then the error and warning counts with singular or plural words.
std::string reportText(const Vehicle& v, const VehicleReport& r) {
    std::string s =
        "Vehicle: " + relative(v, v.file) +
        (v.generation == Generation::older ? " (older generation)\n" : " (newer generation)\n");
    for (const PluginStatus& p : r.plugins) {
        s += "Plug-in, " + std::to_string(p.ref->bits) + " bit: " + p.ref->written;
        if (!p.ref->viaLoader.empty()) s += " (run by " + p.ref->viaLoader + ")";
        if (!p.ref->target) {
            s += ": missing\n";
            continue;
        }
        // A plug-in whose file exists but has no PE header is shown as "not a PE image" rather
        // than left out.
        s += ": " + (p.machine ? machineName(*p.machine) : std::string("not a PE image"));
        if (p.ref->isLoader)
            s += ", a loader of the plug-ins listed beside it";
        else if (p.atsIni)
            s += ", " + relative(v, *p.atsIni) + " beside it" +
                 (p.iniFindings == 0 ? " (no findings)"
                                     : " (" + std::to_string(p.iniFindings) + " finding" +
                                           (p.iniFindings == 1 ? ")" : "s)"));
        else
            s += ", no Ats.ini beside it";
        s += "\n";
    }
    for (const Finding& f : r.findings)
        s += placeText(v, f.place) + ": " + severityName(f.severity) + ": " + f.message + "\n";
    if (!r.unused.empty()) {
        s += "Outputs the vehicle does not use:\n";
        for (const Unused& u : r.unused)
            s += "  " + u.device + ": " + (u.sound ? "sound" : "panel") +
                 (u.indices.size() == 1 ? " " : "s ") + indexRuns(u.indices) +
                 (u.sound ? " not played\n" : " not shown\n");
    }
    s += std::to_string(r.errors) + (r.errors == 1 ? " error, " : " errors, ") +
         std::to_string(r.warnings) + (r.warnings == 1 ? " warning\n" : " warnings\n");
    return s;
}

// Writes the JSON by hand with jsonString for text; status comes from the caller, the machine is a
// decimal number (34404 for x64), and absent values are null.
std::string reportJson(const Vehicle& v, const VehicleReport& r, int status) {
    std::string s =
        "{\"tool\": \"tovrin-sim\", \"command\": \"check-vehicle\", \"status\": " +
        std::to_string(status) + ", \"vehicle\": " + jsonString(pathToUtf8(v.file)) +
        ", \"generation\": " + jsonString(v.generation == Generation::older ? "older" : "newer") +
        ", \"errors\": " + std::to_string(r.errors) +
        ", \"warnings\": " + std::to_string(r.warnings) + ", \"plugins\": [";
    for (std::size_t i = 0; i < r.plugins.size(); ++i) {
        const PluginStatus& p = r.plugins[i];
        s += std::string(i ? ", " : "") + "{\"bits\": " + std::to_string(p.ref->bits) +
             ", \"written\": " + jsonString(p.ref->written) +
             ", \"file\": " + (p.ref->target ? jsonString(pathToUtf8(*p.ref->target)) : "null") +
             ", \"machine\": " + (p.machine ? std::to_string(*p.machine) : "null") +
             ", \"ats_ini\": " + (p.atsIni ? jsonString(pathToUtf8(*p.atsIni)) : "null") +
             ", \"loader\": " + (p.ref->isLoader ? "true" : "false") +
             ", \"run_by\": " + (p.ref->viaLoader.empty() ? "null" : jsonString(p.ref->viaLoader)) +
             "}";
    }
    s += "], \"findings\": [";
    for (std::size_t i = 0; i < r.findings.size(); ++i) {
        const Finding& f = r.findings[i];
        s += std::string(i ? ", " : "") + "{\"severity\": " + jsonString(severityName(f.severity)) +
             ", \"file\": " + jsonString(pathToUtf8(f.place.file)) +
             ", \"line\": " + (f.place.line ? std::to_string(f.place.line) : "null") +
             ", \"message\": " + jsonString(f.message) + "}";
    }
    s += "], \"unused\": [";
    for (std::size_t i = 0; i < r.unused.size(); ++i) {
        const Unused& u = r.unused[i];
        std::string list;
        // Indices are listed one by one here, not collapsed into runs as in the text report.
        for (int x : u.indices) list += (list.empty() ? "" : ", ") + std::to_string(x);
        s += std::string(i ? ", " : "") + "{\"device\": " + jsonString(u.device) +
             ", \"array\": " + jsonString(u.sound ? "sound" : "panel") + ", \"indices\": [" + list +
             "]}";
    }
    return s + "]}\n";
}

// For a vehicle that could not be read: only the path as given, the reason and the
// kVehicleUnreadable status, with none of the report fields.
std::string unreadableJson(const std::string& path, const std::string& why) {
    return "{\"tool\": \"tovrin-sim\", \"command\": \"check-vehicle\", \"status\": " +
           std::to_string(kVehicleUnreadable) + ", \"vehicle\": " + jsonString(path) +
           ", \"error\": " + jsonString(why) + "}\n";
}

}  // namespace tovrin::sim::vehicle
