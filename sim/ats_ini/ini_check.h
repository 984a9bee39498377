// Checks an Ats.ini the way the plug-in reads it (its own reader and table of keys) and says
// where the file and the plug-in disagree: `tovrin-sim check-ini`, and the warnings before
// a scenario's run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/plugin_config.h"
#include "platform/profile_reader.h"

namespace tovrin::sim {

struct IniFinding {
    std::size_t line = 0;  // 0: about the file as a whole
    std::string message;
};

// One row of the effective settings: the value the plug-in uses and where it comes from.
struct EffectiveSetting {
    const Setting* setting = nullptr;
    int value = 0;
    std::size_t line = 0;   // the key's line in the file; 0: not in the file
    bool fromFile = false;  // false: the default (also for an empty or out-of-range value)
    std::string note;       // why a line that holds the key still gives the default
};

struct IniCheck {
    std::vector<IniFinding> findings;        // by line
    std::vector<EffectiveSetting> settings;  // in the order of the table of keys
};

// Checks parsed text. sourceLines, when not empty, gives for each line of the text (line n at
// index n - 1) the line of the file it was written from, 0 for none; findings and messages
// then name those lines.
IniCheck checkIni(const Profile& text, const std::vector<std::size_t>& sourceLines = {});

// "FILE:LINE: message" lines, one per finding (no line number for a finding about the whole
// file), each after prefix.
std::string findingLines(const IniCheck& check, const std::string& file,
                         const std::string& prefix = "");

// The effective settings as a table: setting, value, where it comes from.
std::string settingsTable(const IniCheck& check);

// Exit statuses of `tovrin-sim check-ini`.
inline constexpr int kIniClean = 0;
inline constexpr int kIniUnreadable = 2;
inline constexpr int kIniFindings = 3;

// `tovrin-sim check-ini PATH`: reads the file as the plug-in would, prints the findings and the
// effective settings to out, or why the file cannot be read to err. Returns the exit status.
int runCheckIni(const std::string& path, std::FILE* out, std::FILE* err);

// Checks the Ats.ini text of a scenario and prints each finding to err as a warning, naming
// the scenario's line (for [ats_ini] tables) or the file's (for [ats_ini] file = ...).
// Returns the number of findings.
std::size_t warnAboutAtsIni(const std::string& text, const std::string& source,
                            const std::vector<std::size_t>& sourceLines, std::FILE* err);

}  // namespace tovrin::sim
