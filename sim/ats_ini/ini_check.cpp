/*
 * Checks an Ats.ini text against the way the plug-in reads it and reports, by source line, where
 * the plug-in reads something other than what is written. checkIni runs a Checker over a parsed
 * Profile. The Checker first reads the config as the plug-in would, then, unless the text is
 * UTF-16, checks sections, entries, stray lines and the file version; it sorts the findings by
 * line and lists each setting's effective value. sourceLines maps lines of the checked text back
 * to the file they came from. runCheckIni is the command-line form that prints the findings and
 * the settings table, and warnAboutAtsIni prints the findings as warnings.
 */
#include "ats_ini/ini_check.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>

#include "common/read_file.h"
#include "common/utf8_path.h"
#include "platform/platform.h"

namespace tovrin::sim {
namespace {

constexpr std::string_view kFileVersionSection = "FileVersion";
constexpr std::string_view kFileVersionKey = "Value";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Newline is not in this set, unlike isspace.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Text of the file shown in a message: control characters (NUL among them) as '?', a long
// text shortened.
std::string shown(std::string_view s) {
    // At most 40 characters are copied, and '...' marks a cut: a 45-character text shows its first
    // 40 followed by '...'.
    constexpr std::size_t kMax = 40;
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        out += (c < 0x20 || c == 0x7F) ? '?' : s[i];
    }
    if (s.size() > kMax) out += "...";
    return out;
}

std::string inQuotes(std::string_view s) { return "\"" + shown(s) + "\""; }

// Edit distance ignoring the case of ASCII letters.
std::size_t distance(std::string_view a, std::string_view b) {
    // Levenshtein distance kept in a single row: row[j] holds the distance from the first i
    // characters of a to the first j of b, and diagonal holds the previous row's row[j-1]; for
    // example, "Hoan" and "hoen" are 1 apart.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t change = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]) ? 0 : 1;
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The candidates nearest to name, when near enough to be a slip of the keyboard (several on
// a tie), each written as open + name + close: "A", "A or B", "A, B or C"; empty for none.
std::string nearest(std::string_view name, const std::vector<std::string>& candidates,
                    const std::string& open = "", const std::string& close = "") {
    std::vector<std::string> best;
    // Starts at the limit itself; because ties are kept, a candidate exactly max(2, size / 3) + 1
    // edits away still qualifies, which for a 4-character name is 3 edits.
    std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
    for (const std::string& c : candidates) {
        const std::size_t d = distance(name, c);
        if (d < bestDistance) {
            best.clear();
            bestDistance = d;
        }
        // Equal distances accumulate, and a strictly smaller one clears them first, so only the
        // smallest distance survives, in table order.
        if (d == bestDistance) best.push_back(c);
    }
    std::string out;
    for (std::size_t i = 0; i < best.size(); ++i) {
        // With three names kept, ", " comes before the second and " or " before the last.
        if (i > 0) out += i + 1 == best.size() ? " or " : ", ";
        out += open + best[i] + close;
    }
    return out;
}

bool looksLikeOtherComment(std::string_view line) {
    // substr clamps its length, so an empty or one-character line compares without reading past
    // its end.
    return line.substr(0, 1) == "#" || line.substr(0, 2) == "//";
}

constexpr const char* kCommentHint = " ('#' and '//' do not start comments in Ats.ini; ';' does)";

// Names are compared with profileNamesEqual, as the lookups compare them; the first matching table
// entry is returned.
const Setting* settingFor(std::string_view section, std::string_view key) {
    for (const Setting& s : settings()) {
        if (profileNamesEqual(s.section, section) && profileNamesEqual(s.key, key)) return &s;
    }
    return nullptr;
}

// The section's name as the table of keys writes it, or null for an unknown section.
const char* knownSection(std::string_view section) {
    for (const Setting& s : settings()) {
        if (profileNamesEqual(s.section, section)) return s.section;
    }
    return nullptr;
}

// Each section appears once, in the order the table first names it.
std::vector<std::string> sectionNames() {
    std::vector<std::string> names;
    for (const Setting& s : settings()) {
        if (std::find(names.begin(), names.end(), s.section) == names.end())
            names.push_back(s.section);
    }
    return names;
}

std::vector<std::string> keyNames(std::string_view section) {
    std::vector<std::string> names;
    for (const Setting& s : settings()) {
        if (profileNamesEqual(s.section, section)) names.push_back(s.key);
    }
    return names;
}

// Whether sign and digits, read in full, lie outside the 32-bit signed range.
bool beyond32Bits(bool negative, std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    const std::string_view limit = negative ? "2147483648" : "2147483647";
    if (digits.size() != limit.size()) return digits.size() > limit.size();
    return digits > limit;
}

class Checker {
  public:
    Checker(const Profile& text, const std::vector<std::size_t>& sourceLines)
        : text_(text), sourceLines_(sourceLines) {}

    IniCheck run() {
        // The config is read before any check, so checkVersion and listSettings see the values the
        // plug-in would use, whatever the findings.
        const ConfigReadResult read = readConfig(text_);
        // In UTF-16 text nothing else can be told apart.
        if (!checkEncoding()) {
            checkSections();
            checkEntries();
            checkStrayLines();
            checkVersion(read.config);
        }
        std::stable_sort(result_.findings.begin(), result_.findings.end(),
                         [](const IniFinding& a, const IniFinding& b) { return a.line < b.line; });
        listSettings(read.config);
        return std::move(result_);
    }

  private:
    // The line of the source that a line of the text was written from.
    std::size_t where(std::size_t line) const {
        if (sourceLines_.empty() || line == 0) return line;
        // Lines past the end of the mapping give 0, which lineName calls a line the simulator
        // adds.
        return line <= sourceLines_.size() ? sourceLines_[line - 1] : 0;
    }

    std::string lineName(std::size_t line) const {
        const std::size_t w = where(line);
        return w == 0 ? std::string("a line the simulator adds") : "line " + std::to_string(w);
    }

    void add(std::size_t line, std::string message) {
        result_.findings.push_back({where(line), std::move(message)});
    }

    // True when the text is UTF-16.
    bool checkEncoding() {
        const std::string_view t = text_.head();
        // Either byte-order mark settles the question at once.
        bool utf16 = t.substr(0, 2) == "\xFF\xFE" || t.substr(0, 2) == "\xFE\xFF";
        if (!utf16) {
            // Without a byte-order mark: the NUL high (or low) byte of every ASCII character.
            const std::size_t pairs = t.size() / 2;
            std::size_t evenNuls = 0;
            std::size_t oddNuls = 0;
            for (std::size_t i = 0; i < pairs * 2; ++i) {
                if (t[i] == '\0') ++(i % 2 == 0 ? evenNuls : oddNuls);
            }
            // Needs at least 2 pairs, with over half of them NUL at one parity and under an eighth
            // NUL at the other: 'A', NUL, 'B', NUL has 2 pairs, oddNuls 2 and evenNuls 0, so it
            // counts as UTF-16.
            utf16 = pairs >= 2 && ((oddNuls * 2 > pairs && evenNuls * 8 < pairs) ||
                                   (evenNuls * 2 > pairs && oddNuls * 8 < pairs));
        }
        if (utf16) {
            add(0,
                "the file is UTF-16 text, which the plug-in does not understand on Linux (it "
                "finds none of the keys, so every key takes its default) and on Windows only "
                "with a byte-order mark; save the file as UTF-8 or Shift-JIS");
            return true;
        }
        // NUL bytes in text that is not UTF-16 are reported, but the other checks still run.
        if (text_.nulBytes() > 0) {
            add(text_.firstNulLine(),
                "NUL bytes (" + std::to_string(text_.nulBytes()) +
                    " in all, the first on this line): this is not a text file; save Ats.ini "
                    "as UTF-8 or Shift-JIS text");
        }
        return false;
    }

    void checkSections() {
        const std::vector<ProfileSection>& sections = text_.sections();
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const ProfileSection& s = sections[i];
            const std::string name(s.name);
            // An unclosed header gets only that finding; text after a closed header is reported
            // unless it begins a ';' note.
            if (!s.closed) {
                add(s.line, "section header without its closing ']': the plug-in reads it as [" +
                                name +
                                "] on Linux, but Windows takes no section from it and keeps "
                                "the keys after it in the section before; close it");
            } else if (!s.after.empty() && s.after.front() != ';') {
                add(s.line, "text after the section header is ignored: " + inQuotes(s.after));
            }
            // Searches only the sections before i, so a repeat is reported against the first
            // occurrence.
            const auto earlier = std::find_if(
                sections.begin(), sections.begin() + i,
                [&](const ProfileSection& e) { return profileNamesEqual(e.name, s.name); });
            const bool repeated = earlier != sections.begin() + i;
            if (knownSection(s.name) == nullptr) {
                // A repeated unknown section was already reported at its first occurrence.
                if (repeated) continue;
                std::string message = "unknown section [" + name + "]";
                const std::string near = nearest(s.name, sectionNames(), "[", "]");
                if (!near.empty()) message += " (did you mean " + near + "?)";
                add(s.line, message + ": the plug-in ignores its keys");
            } else if (repeated) {
                add(s.line, "[" + name + "] appears again (first on " + lineName(earlier->line) +
                                "): on Linux the plug-in merges the two (where both hold a key, "
                                "the first line wins), but Windows reads only the first; put "
                                "the keys in one section");
            }
        }
    }

    void checkEntries() {
        for (const ProfileEntry& e : text_.entries()) {
            const std::string key(e.key);
            // e.section indexes sections(), and kNoSection marks keys that come before any header.
            if (e.section == kNoSection) {
                add(e.line, "key " + inQuotes(e.key) +
                                " stands before any section header: the plug-in ignores it");
                continue;
            }
            const char* section = knownSection(text_.sections()[e.section].name);
            if (section == nullptr) continue;  // the section is reported
            const Setting* setting = settingFor(section, e.key);
            if (setting == nullptr) {
                unknownKey(e, section);
                continue;
            }
            // find returns the entry the plug-in's lookup uses; every other entry for the same key
            // is reported as a duplicate, and its value is not checked.
            const ProfileEntry* winner = text_.find(setting->section, setting->key);
            if (winner != &e) {
                add(e.line, setting->name() + " appears again: the plug-in uses " +
                                lineName(winner->line) + " (" + shown(winner->key) + "=" +
                                shown(winner->value) + ") and ignores this one");
                continue;
            }
            checkValue(*setting, e);
        }
    }

    void unknownKey(const ProfileEntry& e, const char* section) {
        const std::string key(e.key);
        std::string message;
        const auto elsewhere =
            std::find_if(settings().begin(), settings().end(),
                         [&](const Setting& s) { return profileNamesEqual(s.key, e.key); });
        // A key that belongs to another section is reported as misplaced rather than given near
        // matches.
        if (elsewhere != settings().end()) {
            message = key + " is a key of [" + elsewhere->section + "], not of [" + section +
                      "]: the plug-in ignores it here";
        } else {
            message = "unknown key " + std::string(section) + "." + key;
            const std::string near = nearest(e.key, keyNames(section));
            if (!near.empty()) message += " (did you mean " + near + "?)";
            message += ": the plug-in ignores it";
        }
        // Keys beginning with '#' or '//' get the comment hint, whichever message came before it.
        if (looksLikeOtherComment(e.key)) message += kCommentHint;
        add(e.line, message);
    }

    void checkValue(const Setting& setting, const ProfileEntry& e) {
        const std::string name = setting.name();
        // readProfileValue gives the value as the plug-in reads it: the text with quotes removed,
        // and the number.
        const ProfileValue v = readProfileValue(e.value);
        // An empty value falls back to the default and skips the other checks.
        if (v.text.empty()) {
            add(e.line, name + " has no value: the plug-in uses its default, " +
                            std::to_string(setting.defaultValue));
            return;
        }
        std::vector<std::string> why;
        if (v.quoted) why.emplace_back("the quotes are dropped");
        // The number as written: blanks, a sign and every digit, however many.
        const std::string_view t = v.text;
        std::size_t i = 0;
        while (i < t.size() && isBlank(t[i])) ++i;
        const bool negative = i < t.size() && t[i] == '-';
        // negative is taken before the sign is skipped, and '+' counts as positive.
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t digitsStart = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        const std::string_view digits = t.substr(digitsStart, i - digitsStart);
        const std::string_view rest = trimBlanks(t.substr(i));
        if (digits.empty()) {
            why.push_back(inQuotes(t) + " is not a number");
        } else {
            // i is the end of the blanks, sign and digits; past kProfileValueChars the digits the
            // plug-in reads are cut short, so the wrap-around finding is not added as well.
            if (i > kProfileValueChars) {
                why.push_back("only the first " + std::to_string(kProfileValueChars) +
                              " characters of a value are read");
            } else if (beyond32Bits(negative, digits)) {
                why.emplace_back("the number is beyond the 32-bit range and wraps around");
            }
            // Text after the number is passed over; after a ';' it is a note, as meant.
            if (!rest.empty() && rest.front() != ';') {
                // "0x1F" scans digits "0" and rest "x1F", and this case gets the hexadecimal note
                // instead of the general stop.
                if (digits == "0" && (rest.front() == 'x' || rest.front() == 'X')) {
                    why.emplace_back("hexadecimal is not read, only decimal digits");
                } else {
                    why.push_back("the plug-in stops reading at " + inQuotes(rest.substr(0, 1)));
                }
            }
        }
        if (!why.empty()) {
            // All reasons join into one finding: the first after ": ", the others after "; ".
            std::string message = name + "=" + shown(e.value) + " reads as " +
                                  std::to_string(v.number) + ": " + why.front();
            for (std::size_t w = 1; w < why.size(); ++w) message += "; " + why[w];
            add(e.line, message);
        }
        // The range is checked apart from the reasons above, so one line can carry both findings;
        // an out-of-range value skips the meaningful-bounds check.
        if (setting.applyRange(v.number) != v.number) {
            add(e.line, name + "=" + std::to_string(v.number) + " is outside " +
                            std::to_string(setting.range->low) + " to " +
                            std::to_string(setting.range->high) +
                            ": the plug-in uses its default, " +
                            std::to_string(setting.defaultValue));
        } else if (setting.meaningful &&
                   (v.number < setting.meaningful->low || v.number > setting.meaningful->high)) {
            // Within range but outside the meaningful bounds, the setting's own otherwise text
            // tells what the value does.
            add(e.line, name + "=" + std::to_string(v.number) + " " + setting.otherwise);
        }
    }

    void checkStrayLines() {
        for (const ProfileStrayLine& stray : text_.strayLines()) {
            std::string message =
                "neither a section header, a Key=Value line nor a ';' comment: "
                "the plug-in ignores " +
                inQuotes(stray.start);
            if (looksLikeOtherComment(stray.start)) message += kCommentHint;
            add(stray.line, message);
        }
    }

    void checkVersion(const PluginConfig& config) {
        // There is nothing to report when the plug-in would read the expected version.
        if (config.fileVersion == kExpectedFileVersion) return;
        const std::string expected = std::to_string(kExpectedFileVersion);
        const ProfileEntry* e = text_.find(kFileVersionSection, kFileVersionKey);
        if (e == nullptr) {
            add(0,
                "no [FileVersion] Value: the plug-in shows its wrong-version message at load "
                "(the other values still apply); add [FileVersion] with Value=" +
                    expected);
        } else {
            add(e->line, "FileVersion.Value is " + std::to_string(config.fileVersion) + ", not " +
                             expected +
                             ": the plug-in shows its wrong-version message at load (the other "
                             "values still apply)");
        }
    }

    void listSettings(const PluginConfig& config) {
        for (const Setting& s : settings()) {
            // Each table setting gets one row, in table order, holding the value readConfig
            // produced.
            EffectiveSetting row;
            row.setting = &s;
            row.value = s.valueIn(config);
            if (const ProfileEntry* e = text_.find(s.section, s.key)) {
                row.line = where(e->line);
                const ProfileValue v = readProfileValue(e->value);
                // fromFile is set only when the entry is read as written; an empty or out-of-range
                // entry keeps its line and a note, and shows as the default.
                if (v.text.empty()) {
                    row.note = "empty";
                } else if (s.applyRange(v.number) != v.number) {
                    row.note = std::to_string(v.number) + " is outside " +
                               std::to_string(s.range->low) + " to " +
                               std::to_string(s.range->high);
                } else {
                    row.fromFile = true;
                }
            }
            result_.settings.push_back(std::move(row));
        }
    }

    const Profile& text_;
    const std::vector<std::size_t>& sourceLines_;
    IniCheck result_;
};

// Why a file that readProfile turned away cannot be read.
std::string unreadableReason(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Uses the error_code form of status, so a missing or inaccessible path yields a status
    // instead of an exception.
    const fs::file_status st = fs::status(pathFromUtf8(path), ec);
    // Not opened: reading a FIFO would hold the check as the plug-in's read is not held.
    if (fs::exists(st) && !fs::is_directory(st) && !fs::is_regular_file(st))
        return "it is not a regular file";
    // Otherwise the reason in the words every unreadable input is reported in.
    std::string why;
    // If the whole file reads here, readProfile turned it away for some other reason, which is
    // reported as the file not opening for reading.
    return readWholeFile(pathFromUtf8(path), &why) ? "it cannot be opened for reading" : why;
}

}  // namespace

// With an empty sourceLines, findings carry the text's own line numbers.
IniCheck checkIni(const Profile& text, const std::vector<std::size_t>& sourceLines) {
    return Checker(text, sourceLines).run();
}

std::string findingLines(const IniCheck& check, const std::string& file,
                         const std::string& prefix) {
    std::string out;
    for (const IniFinding& f : check.findings) {
        out += prefix + file;
        if (f.line > 0) out += ":" + std::to_string(f.line);
        out += ": " + f.message + "\n";
    }
    return out;
}

std::string settingsTable(const IniCheck& check) {
    // The minimum width is that of the header "Setting"; Value is right-aligned in 11 columns, the
    // length of -2147483648.
    std::size_t width = 7;  // "Setting"
    for (const EffectiveSetting& row : check.settings) {
        width = std::max(width, row.setting->name().size());
    }
    std::ostringstream out;
    const auto pad = [](std::string s, std::size_t n, bool right) {
        // Longer text is returned whole, so the columns shift rather than cut a name short.
        if (s.size() >= n) return s;
        return right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
    };
    out << pad("Setting", width, false) << "  " << pad("Value", 11, true) << "  From\n";
    for (const EffectiveSetting& row : check.settings) {
        std::string from;
        if (row.fromFile) {
            // The From column shows the line number, a default with the line and its note, or a
            // plain default.
            from = "line " + std::to_string(row.line);
        } else if (!row.note.empty()) {
            from = "default (line " + std::to_string(row.line) + ": " + row.note + ")";
        } else {
            from = "default";
        }
        out << pad(row.setting->name(), width, false) << "  "
            << pad(std::to_string(row.value), 11, true) << "  " << from << "\n";
    }
    return out.str();
}

int runCheckIni(const std::string& path, std::FILE* out, std::FILE* err) {
    // The plug-in's own opening and reading of the file, so that what cannot be read here is
    // what the plug-in cannot read either.
    const std::optional<platform::ProfileFile> file = platform::readProfile(path);
    if (!file) {
        std::fprintf(err,
                     "tovrin-sim: cannot read %s: %s. The plug-in treats such a file as missing: "
                     "every key takes its default, and Load says that reading the ini file "
                     "failed.\n",
                     path.c_str(), unreadableReason(path).c_str());
        return kIniUnreadable;
    }
    // own holds the text when the reader gives no parsed Profile, and lives as long as text may
    // point into it.
    std::optional<Profile> own;
    const Profile* text = file->parsed();
    if (text == nullptr) {
        // Where the system's profile read answers the plug-in, the check parses the text itself.
        std::string why;
        // A failed read yields an empty text, which is then checked as an empty file.
        text = &own.emplace(readWholeFile(pathFromUtf8(path), &why).value_or(""));
    }
    const IniCheck check = checkIni(*text);
    const std::string findings = findingLines(check, path);
    std::fputs(findings.c_str(), out);
    if (check.findings.empty()) {
        std::fprintf(out, "%s: no findings: the plug-in reads the file as it is written\n",
                     path.c_str());
    } else {
        std::fprintf(out, "%s: %zu finding%s\n", path.c_str(), check.findings.size(),
                     check.findings.size() == 1 ? "" : "s");
    }
    std::fprintf(out, "\nEffective settings:\n%s", settingsTable(check).c_str());
    // The exit code tells a clean file from one with findings; an unreadable file returned
    // earlier.
    return check.findings.empty() ? kIniClean : kIniFindings;
}

std::size_t warnAboutAtsIni(const std::string& text, const std::string& source,
                            const std::vector<std::size_t>& sourceLines, std::FILE* err) {
    const IniCheck check = checkIni(Profile(text), sourceLines);
    std::fputs(findingLines(check, source, "tovrin-sim: warning: ").c_str(), err);
    // Returns the number of warnings printed, 0 when the text reads as written.
    return check.findings.size();
}

}  // namespace tovrin::sim
