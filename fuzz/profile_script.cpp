#include "profile_script.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define TOVRIN_GETPID _getpid
#else
#include <unistd.h>
#define TOVRIN_GETPID getpid
#endif

#include "frame/plugin_config.h"
#include "platform/profile_reader.h"

namespace tovrin::fuzz {
namespace {

struct Name {
    const char* section;
    const char* key;
};

// Every key of the table, and names the reader must handle as well: empty ones, and a key
// written in another case.
std::vector<Name> names() {
    std::vector<Name> n;
    for (const Setting& s : settings()) n.push_back({s.section, s.key});
    n.push_back({"", ""});
    n.push_back({"hoan", "ENABLEATC"});
    return n;
}

constexpr int kDefault = -12345;

std::string checkText(std::string_view text) {
    std::string out;
    const bool anyAssignment = text.find('=') != std::string_view::npos;
    const Profile whole(text);
    // The file is read in pieces: one split anywhere must not change what the text reads as.
    const std::size_t split =
        text.empty() ? 0 : static_cast<unsigned char>(text[0]) % (text.size() + 1);
    Profile pieces;
    pieces.feed(text.substr(0, split));
    pieces.feed(text.substr(split));
    pieces.finish();
    static const std::vector<Name> kNames = names();
    for (const Name& n : kNames) {
        const int v = whole.readInt(n.section, n.key, kDefault);
        if (!anyAssignment && v != kDefault) {
            out += std::string("no key in the text, yet ") + n.section + '.' + n.key + " read " +
                   std::to_string(v) + '\n';
        }
        const int p = pieces.readInt(n.section, n.key, kDefault);
        if (p != v) {
            out += std::string(n.section) + '.' + n.key + " read " + std::to_string(v) +
                   " whole but " + std::to_string(p) + " split at " + std::to_string(split) + '\n';
        }
    }
    return out;
}

// A well-formed section appended after any text reads back, unless the text has one of the
// same name first: nothing in the text may swallow the lines after it.
std::string checkAppended(std::string_view text) {
    std::string lower(text);
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    if (lower.find("fuzzsection") != std::string::npos) return {};
    const std::string whole = std::string(text) + "\n[FuzzSection]\nFuzzKey=-123\n";
    const int v = profileIntFromText(whole, "FUZZSECTION", "fuzzkey", kDefault);
    return v == -123 ? std::string()
                     : "a section appended after the text read " + std::to_string(v) + '\n';
}

std::string checkFile(std::string_view text) {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("tovrin-fuzz-" + std::to_string(TOVRIN_GETPID()) + ".ini"))
                                        .string();
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const ConfigReadResult r = readConfig(path);
    std::string out;
    if (!r.fileFound) out += "the file was not found\n";
    // The simulator's check reads text in memory: it must see the settings the file gives.
    const ConfigReadResult inMemory = readConfig(Profile(text));
    for (const Setting& s : settings()) {
        if (s.valueIn(inMemory.config) != s.valueIn(r.config)) {
            out += s.name() + " read " + std::to_string(s.valueIn(r.config)) +
                   " from the file but " + std::to_string(s.valueIn(inMemory.config)) +
                   " from the text\n";
        }
    }
    for (const Setting& s : settings()) {
        if (s.applyRange(s.valueIn(r.config)) != s.valueIn(r.config)) {
            out += s.name() + " " + std::to_string(s.valueIn(r.config)) + " out of range\n";
        }
    }
    const PluginConfig& c = r.config;
    const bool wrongVersion = c.fileVersion != kExpectedFileVersion;
    if (wrongVersion != (r.message == ConfigMessage::WrongVersion)) {
        out += "version message does not match FileVersion.Value " + std::to_string(c.fileVersion) +
               '\n';
    }
    return out;
}

}  // namespace

std::string runProfileScript(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string out = checkText(text) + checkAppended(text);
    // Through a file only now and then: the disk costs more than all the rest.
    if (!text.empty() && (data[0] & 7) == 1) out += checkFile(text);
    return out;
}

}  // namespace tovrin::fuzz
