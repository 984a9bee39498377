// Reading a vehicle's wiring to the plug-in: the older generation's train folder (train.dat,
// ats.cfg or train.xml, panel2.cfg or panel.animated, sound.cfg) and the newer generation's
// vehicle file with its panel file and sound list.
#include "vehicle/vehicle_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "common/utf8_path.h"
#include "route/source_text.h"

namespace tovrin::sim::vehicle {
namespace {

namespace fs = std::filesystem;

// Lower-cases each byte, cast through unsigned char so tolower never sees a negative value. The
// result always has the input's length, which lets callers search a lowered copy and cut the
// original text at the same offsets.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips spaces, tabs, CR and LF from both ends only, e.g. " \tabc\r" gives "abc". An all-blank
// input yields an empty string.
std::string trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Drops every space and tab, inner ones too, so "Daytime Image" and "daytimeimage" compare equal
// once lower() has also been applied.
std::string withoutBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

// substr clamps to the string's length, so a string shorter than the prefix yields false rather
// than throwing.
bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The size test comes first because substr with a start past the end would throw.
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A whole decimal number, blanks and a sign allowed around it, as the host's integer parse.
std::optional<long long> wholeNumber(std::string_view text) {
    // Example: " - 12 " trims to "- 12". The sign is taken, the blank after it skipped and 12
    // read, giving -12. A lone sign, an empty string or any non-digit such as "1.5" gives nullopt.
    const std::string t = trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i == t.size()) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
        v = v * 10 + (t[i] - '0');
        // Values above one billion are refused while they are built, so the sum never overflows
        // and every result fits the int casts that callers apply.
        if (v > 1'000'000'000) return std::nullopt;
    }
    return negative ? -v : v;
}

// A file of text lines, decoded.
struct TextFile {
    fs::path path;
    std::vector<std::string> lines;
    // The encoding the decoder settled on, which loadNewer reports when a header's declared
    // encoding did not fit the bytes.
    std::string encoding;
};

// Bundles the vehicle being filled with the caller's read options. Every scanner below appends
// findings and reads to v_ through it, so one Reader must outlive all scans of a vehicle.
class Reader {
  public:
    Reader(Vehicle& v, const ReadOptions& o) : v_(v), options_(o) {}

    void note(Severity s, const fs::path& file, std::size_t line, std::string message) {
        v_.findings.push_back({s, {file, line, 0}, std::move(message)});
    }

    // The file's lines; nullopt with a finding, or with *undecodable set instead when the
    // caller wants to try otherwise.
    std::optional<TextFile> load(const fs::path& path,
                                 const std::optional<std::string>& declared = std::nullopt,
                                 std::string* undecodable = nullptr) {
        std::string why;
        const std::optional<std::string> bytes = route::readFileBytes(path, &why);
        if (!bytes) {
            note(Severity::error, path, 0, "cannot be read: " + why);
            return std::nullopt;
        }
        // The caller's forced encoding, when set, overrides whatever the file declares.
        const std::optional<std::string> as = options_.encoding ? options_.encoding : declared;
        const std::optional<route::SourceText> text = route::decodeText(*bytes, as, &why);
        if (!text) {
            // With an undecodable pointer, a decode failure is handed back without a finding so
            // loadNewer can retry with another encoding. Read failures are noted in every case.
            if (undecodable != nullptr) {
                *undecodable = why;
                return std::nullopt;
            }
            note(Severity::error, path, 0, "cannot be decoded: " + why);
            return std::nullopt;
        }
        TextFile f{path, {}, text->encoding};
        // Lines are split after decoding, so line numbers in findings count decoded lines starting
        // at 1.
        for (std::string_view l : route::splitLines(text->text)) f.lines.emplace_back(l);
        return f;
    }

    Vehicle& v_;
    const ReadOptions& options_;
};

// The text of a line without its comment: from ';' in the older files, from ';' or '#' in
// the newer ones.
std::string uncommented(const std::string& line, Generation g) {
    // find returns npos when there is no ';' or '#', and min keeps the earlier of the two cuts.
    // substr with npos keeps the whole line.
    std::size_t cut = line.find(';');
    if (g == Generation::newer) cut = std::min(cut, line.find('#'));
    return trim(std::string_view(line).substr(0, cut));
}

// A section header's name as the host matches it: no blanks, lower case, trailing digits
// cut off. nullopt for a line that is no header.
std::optional<std::string> sectionName(const std::string& text) {
    // Example: "[ Car 12 ]" gives "car" and "[This]" gives "this". A header of only digits such as
    // "[3]" yields an empty name, which no caller matches.
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
    std::string name = lower(withoutBlanks(text.substr(1, text.size() - 2)));
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    return name;
}

struct KeyLine {
    std::string key;  // no blanks, lower case
    std::string value;
    // 1-based, so it can be quoted in findings as it stands.
    std::size_t line = 0;
};

struct Section {
    std::string name;
    std::size_t line = 0;
    std::vector<KeyLine> keys;  // in file order; duplicates kept
    std::vector<KeyLine> bare;  // lines without '='

    // The first line of a key: the one the host uses.
    const KeyLine* find(std::string_view key) const {
        for (const KeyLine& k : keys)
            if (k.key == key) return &k;
        return nullptr;
    }
};

// The sections of an INI-like file; lines before the first section are dropped.
std::vector<Section> sections(const TextFile& f, Generation g, std::size_t firstLine = 0) {
    // firstLine lets newer files skip their header line before sections are looked for.
    std::vector<Section> out;
    for (std::size_t i = firstLine; i < f.lines.size(); ++i) {
        const std::string t = uncommented(f.lines[i], g);
        if (t.empty()) continue;
        if (const std::optional<std::string> name = sectionName(t)) {
            out.push_back({*name, i + 1, {}, {}});
            continue;
        }
        if (out.empty()) continue;
        const std::size_t eq = t.find('=');
        // A line with no '=', or one starting with '=', has no key and goes to bare with its whole
        // text; [Include] lists its file names this way.
        if (eq == std::string::npos || eq == 0) {
            out.back().bare.push_back({"", t, i + 1});
            continue;
        }
        // Example: "Daytime Image = lamp.png ; red" becomes key "daytimeimage" with value
        // "lamp.png", the comment having been cut by uncommented.
        out.back().keys.push_back(
            {lower(withoutBlanks(t.substr(0, eq))), trim(t.substr(eq + 1)), i + 1});
    }
    return out;
}

// Only the file name, used where a finding names another file in its message.
std::string show(const fs::path& p) { return pathToUtf8(p.filename()); }

// ---- scripts ---------------------------------------------------------------------------

// A constant integer expression of + - * / and brackets, or nullopt.
class ConstantParser {
  public:
    // Recursive descent over sum, product and unary, so * and / bind tighter than + and -, and
    // operators of one level fold left: "10-2-3" is 5 and "2+3*4" is 14.
    explicit ConstantParser(std::string_view s) : s_(s) {}
    std::optional<double> parse() {
        const std::optional<double> v = sum();
        skip();
        // The whole text must be consumed. Trailing text such as "3 x" makes the expression
        // non-constant.
        if (!v || i_ != s_.size()) return std::nullopt;
        return v;
    }

  private:
    void skip() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    std::optional<double> sum() {
        std::optional<double> v = product();
        while (v) {
            skip();
            if (i_ >= s_.size() || (s_[i_] != '+' && s_[i_] != '-')) break;
            const char op = s_[i_++];
            const std::optional<double> r = product();
            if (!r) return std::nullopt;
            v = op == '+' ? *v + *r : *v - *r;
        }
        return v;
    }
    std::optional<double> product() {
        std::optional<double> v = unary();
        while (v) {
            skip();
            if (i_ >= s_.size() || (s_[i_] != '*' && s_[i_] != '/')) break;
            const char op = s_[i_++];
            const std::optional<double> r = unary();
            // Division by zero makes the whole expression non-constant instead of producing an
            // infinity.
            if (!r || (op == '/' && *r == 0)) return std::nullopt;
            v = op == '*' ? *v * *r : *v / *r;
        }
        return v;
    }
    std::optional<double> unary() {
        skip();
        // Only minus is taken as a sign, so a leading '+' fails as no number. Example: "-(2*3)"
        // gives -6.
        if (i_ < s_.size() && s_[i_] == '-') {
            ++i_;
            const std::optional<double> v = unary();
            return v ? std::optional<double>(-*v) : std::nullopt;
        }
        if (i_ < s_.size() && s_[i_] == '(') {
            ++i_;
            const std::optional<double> v = sum();
            skip();
            if (!v || i_ >= s_.size() || s_[i_] != ')') return std::nullopt;
            ++i_;
            return v;
        }
        const std::size_t b = i_;
        while (i_ < s_.size() &&
               (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.'))
            ++i_;
        if (b == i_) return std::nullopt;
        try {
            // stod throws on a run of dots alone such as ".", and the catch turns that into
            // nullopt.
            return std::stod(std::string(s_.substr(b, i_ - b)));
        } catch (...) {
            return std::nullopt;
        }
    }
    std::string_view s_;
    std::size_t i_ = 0;
};

// The host rounds a script's index to the nearest integer, halves to even.
int roundIndex(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// Lower-cases first, so "PluginState" and "pluginstate" match alike. Both bracket kinds share one
// depth count, so only their total balance is checked. A closing bracket that comes too early
// drives the count below zero and the script is refused.
ScriptReads infixReads(const std::string& script) {
    ScriptReads r;
    const std::string s = lower(script);
    int depth = 0;
    for (char c : s) {
        if (c == '[' || c == '(') ++depth;
        if (c == ']' || c == ')') --depth;
        if (depth < 0) break;
    }
    if (depth != 0) {
        r.parses = false;
        r.why = "unbalanced brackets";
        return r;
    }
    // "ats" at a word start, followed after optional spaces by '[', refuses the whole script.
    // Inside a longer word such as "stats[" it does not count, because the letter before it is
    // alphanumeric.
    for (std::size_t at = 0; (at = s.find("ats", at)) != std::string::npos; at += 3) {
        const bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(s[at - 1]));
        std::size_t k = at + 3;
        while (k < s.size() && s[k] == ' ') ++k;
        if (wordStart && k < s.size() && s[k] == '[') {
            r.parses = false;
            r.why = "ats[...] is no function of these scripts (pluginState[...] is)";
            return r;
        }
    }
    const std::string name = "pluginstate";
    // Each pluginstate[...] at a word start is read, its bracket text running to the matching ']'
    // so nested brackets stay inside. Example: "pluginState[2*5] + pluginState[x]" gives indices
    // {10} and dynamic 1.
    for (std::size_t at = 0; (at = s.find(name, at)) != std::string::npos; at += name.size()) {
        if (at > 0 && std::isalnum(static_cast<unsigned char>(s[at - 1]))) continue;
        std::size_t k = at + name.size();
        while (k < s.size() && s[k] == ' ') ++k;
        if (k >= s.size() || s[k] != '[') continue;
        int d = 0;
        std::size_t e = k;
        for (; e < s.size(); ++e) {
            if (s[e] == '[') ++d;
            if (s[e] == ']' && --d == 0) break;
        }
        const std::optional<double> v =
            ConstantParser(std::string_view(s).substr(k + 1, e - k - 1)).parse();
        // A constant index is rounded as the host rounds it, so 2.5 reads index 2.
        if (v)
            r.indices.push_back(roundIndex(*v));
        else
            ++r.dynamic;
    }
    return r;
}

// Splits on spaces and tabs only; the extra trailing blank flushes the last token. Each
// "pluginstate" or "ats" token takes the token before it as its index, so "12 pluginstate" reads
// 12. "x pluginstate", "3 4 * pluginstate" and a leading "pluginstate" each count as dynamic.
// Unlike infixReads, it never sets parses to false.
ScriptReads postfixReads(const std::string& script) {
    ScriptReads r;
    std::vector<std::string> tokens;
    std::string t;
    for (char c : lower(script) + " ") {
        if (c == ' ' || c == '\t') {
            if (!t.empty()) tokens.push_back(t);
            t.clear();
        } else {
            t += c;
        }
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] != "pluginstate" && tokens[i] != "ats") continue;
        const std::optional<double> v =
            i > 0 ? ConstantParser(tokens[i - 1]).parse() : std::nullopt;
        if (v)
            r.indices.push_back(roundIndex(*v));
        else
            ++r.dynamic;
    }
    return r;
}

std::optional<fs::path> resolveVehiclePath(const fs::path& folder, const std::string& written,
                                           std::string* why) {
    const std::size_t alt = written.find("??");
    if (alt != std::string::npos) {
        std::string ignored;
        if (auto a = resolveVehiclePath(folder, written.substr(0, alt), &ignored)) return a;
        return resolveVehiclePath(folder, written.substr(alt + 2), why);
    }
    // Any letter followed by ':' at the start is refused before the general character check, so
    // the finding names the drive letter.
    if (written.size() >= 2 && std::isalpha(static_cast<unsigned char>(written[0])) &&
        written[1] == ':') {
        *why = "a drive letter, which the host refuses";
        return std::nullopt;
    }
    if (written.find_first_of(":*?\"<>|") != std::string::npos) {
        *why = "a character the host refuses in paths (: * ? \" < > |)";
        return std::nullopt;
    }
    // Splitting on both slash kinds drops empty parts, so doubled or leading separators vanish:
    // "/a//b" joins to "a/b".
    std::string joined;
    std::string part;
    auto flush = [&] {
        if (part.empty()) return;
        // Example: "...\x.png" becomes "../../x.png" and "....\x.png" becomes "../../../x.png".
        // ".." and "." pass through unchanged.
        if (part.size() > 2 && part.find_first_not_of('.') == std::string::npos) {
            // Each dot past the second climbs one more folder.
            for (std::size_t i = 1; i < part.size(); ++i) joined += "../";
        } else {
            joined += part + "/";
        }
        part.clear();
    };
    for (char c : written) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    // Empty input, or input of separators only, leaves nothing to join.
    if (joined.empty()) {
        *why = "an empty path";
        return std::nullopt;
    }
    // Drops the trailing '/' that every part appended.
    joined.pop_back();
    // The lookup under folder is left to route::findFile, and the result is normalised. The exact
    // text "no such file" is tested by scanSounds to tell a missing file from a refused path.
    if (auto found = route::findFile(folder, joined)) return found->lexically_normal();
    *why = "no such file";
    return std::nullopt;
}

// Reads the image height from the first 32 bytes and divides it by the frame interval, truncating.
// A strip 320 pixels high has 10 frames at Interval 32 and 6 at Interval 48. An unreadable file
// gives gcount 0 and so nullopt.
std::optional<int> stripFrames(const fs::path& image, int interval) {
    if (interval <= 0) return std::nullopt;
    std::ifstream in(image, std::ios::binary);
    unsigned char h[32] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const std::streamsize n = in.gcount();
    long long height = -1;
    // In PNG the IHDR chunk follows the 8-byte signature, which puts its big-endian height at
    // bytes 20 to 23.
    if (n >= 24 && h[0] == 0x89 && h[1] == 'P' && h[2] == 'N' && h[3] == 'G') {
        height = (static_cast<long long>(h[20]) << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
    } else if (n >= 26 && h[0] == 'B' && h[1] == 'M') {
        const std::int32_t v = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(h[22]) | (static_cast<std::uint32_t>(h[23]) << 8) |
            (static_cast<std::uint32_t>(h[24]) << 16) | (static_cast<std::uint32_t>(h[25]) << 24));
        height = v < 0 ? -static_cast<long long>(v) : v;
    }
    if (height < 0) return std::nullopt;
    return static_cast<int>(height / interval);
}

namespace {

// ---- panels ----------------------------------------------------------------------------

// Host values a panel subject may name besides the plug-in's; the check only says that
// these are not plug-in indices.
const std::set<std::string>& hostSubjects() {
    // Compared after lower() in subjectRead, so case does not matter. The "doorl" and "doorr"
    // prefixes are handled there separately.
    static const std::set<std::string> names{
        "kmph", "mph",   "ms",    "bc",  "mr",  "er",   "bp",  "sap", "am", "door",
        "true", "power", "brake", "rev", "csc", "hour", "min", "sec", "acc"};
    return names;
}

class PanelScanner {
  public:
    // One scanner per panel file. scan must run first, because it sets panelDead_, which add
    // compares against.
    PanelScanner(Reader& r, Generation g) : r_(r), g_(g) {}

    void scan(const TextFile& f, const fs::path& imageFolder, std::size_t firstLine) {
        const std::vector<Section> all = sections(f, g_, firstLine);
        // Only the first [This] counts; a later one is ignored.
        const Section* self = nullptr;
        for (const Section& s : all)
            if (s.name == "this" && self == nullptr) self = &s;
        std::string panelDead;
        if (self == nullptr || self->find("daytimeimage") == nullptr) {
            panelDead = self == nullptr ? "the panel has no [This] section"
                                        : "the panel's [This] has no DaytimeImage";
            // The older host shows no panel without [This] or its DaytimeImage, so this is an
            // error and every element read becomes dead. For the newer host the outcome is
            // unknown, so it is only a warning.
            r_.note(g_ == Generation::older ? Severity::error : Severity::warning, f.path,
                    self ? self->line : 0,
                    panelDead + (g_ == Generation::older
                                     ? ": the host shows no panel at all"
                                     : ": the newer host may show no panel at all"));
            // Clearing the reason lets newer elements count as live reads despite the warning.
            if (g_ == Generation::newer) panelDead.clear();
        }
        // Kept so add can tell reads that died with the panel, already reported once here, from
        // reads that are dead for their own reason.
        panelDead_ = panelDead;
        for (const Section& s : all) {
            ElementKind kind;
            // Section names have their trailing digits cut, so "[PilotLamp2]" is still a pilot
            // lamp. Every other section is skipped.
            if (s.name == "pilotlamp")
                kind = ElementKind::pilotLamp;
            else if (s.name == "digitalnumber")
                kind = ElementKind::digitalNumber;
            else if (s.name == "needle" || s.name == "lineargauge" || s.name == "digitalgauge")
                kind = ElementKind::gauge;
            else
                continue;
            element(f, s, kind, imageFolder, panelDead);
        }
    }

  private:
    void element(const TextFile& f, const Section& s, ElementKind kind, const fs::path& imageFolder,
                 const std::string& panelDead) {
        std::string dead = panelDead;
        // In older files the host takes the first line of a repeated key. Each later repeat of
        // these four keys is warned, naming the line that wins; newer files get no such warning.
        if (g_ == Generation::older) {
            for (const char* key : {"subject", "function", "daytimeimage", "interval"}) {
                const KeyLine* first = s.find(key);
                for (const KeyLine& k : s.keys)
                    if (first != nullptr && &k != first && k.key == key)
                        r_.note(Severity::warning, f.path, k.line,
                                std::string(key) + " again in this element: the host uses line " +
                                    std::to_string(first->line));
            }
        }
        const KeyLine* image = s.find("daytimeimage");
        // Only [DigitalGauge] draws without an image. Any other element without DaytimeImage is
        // never created, and its reads become dead unless the panel already is.
        if (dead.empty() && s.name != "digitalgauge" && image == nullptr)
            dead = "the element has no DaytimeImage, so the host does not create it";
        std::string missing;
        // An image that cannot be resolved kills the element, with the resolver's reason in the
        // text.
        if (dead.empty() && image != nullptr &&
            !resolveVehiclePath(imageFolder, image->value, &missing))
            dead = "its DaytimeImage " + image->value + ": " + missing;
        std::optional<int> frames;
        if (kind == ElementKind::digitalNumber) {
            const KeyLine* interval = s.find("interval");
            const std::optional<long long> n =
                interval ? wholeNumber(interval->value) : std::nullopt;
            // A missing, unparsable, zero or negative Interval gives an error, but the element's
            // reads are still recorded, with frames unknown.
            if (!n || *n <= 0) {
                r_.note(Severity::error, f.path, interval ? interval->line : s.line,
                        "[DigitalNumber] without a positive Interval: the host divides by zero "
                        "and stops loading the panel");
            } else if (image != nullptr) {
                std::string why;
                if (auto p = resolveVehiclePath(imageFolder, image->value, &why)) {
                    // An image that does not resolve gives no note here and leaves frames empty.
                    frames = stripFrames(*p, static_cast<int>(*n));
                    if (!frames)
                        r_.note(Severity::warning, f.path, image->line,
                                "cannot read the height of " + image->value +
                                    " (PNG or BMP): its frames are not checked");
                }
            }
        }
        const KeyLine* function = s.find("function");
        // A non-empty Function replaces Subject: once it is handled the method returns, and
        // Subject is never read.
        if (function != nullptr && !function->value.empty()) {
            if (g_ == Generation::newer)
                r_.note(Severity::warning, f.path, function->line,
                        "Function in a newer panel file: whether the newer host reads it is not "
                        "known; its reads are checked as if it did");
            const ScriptReads reads = infixReads(function->value);
            if (!reads.parses) {
                r_.note(Severity::warning, f.path, function->line,
                        "the host cannot parse this Function (" + reads.why +
                            "): the element never reads the plug-in");
                // An unparsable Function means the element reads nothing, so no reads are added,
                // not even dead ones.
                return;
            }
            if (reads.dynamic > 0)
                r_.note(Severity::warning, f.path, function->line,
                        "pluginState[...] with an index that is not a constant: not checkable");
            // Each constant index in the Function becomes one read, all sharing the Function's
            // line.
            for (int index : reads.indices) add(f, *function, index, kind, true, frames, dead);
            return;
        }
        const KeyLine* subject = s.find("subject");
        // An element with neither key reads nothing.
        if (subject == nullptr) return;
        subjectRead(f, *subject, kind, frames, dead);
    }

    void subjectRead(const TextFile& f, const KeyLine& subject, ElementKind kind,
                     std::optional<int> frames, const std::string& dead) {
        std::string v = lower(subject.value);
        if (g_ == Generation::newer) {
            // In newer files only subjects beginning with "ats" matter; anything else passes
            // silently as a host value. Example: "ats12" reads index 12, while "ats" or "atsx" is
            // warned and reads nothing.
            if (!startsWith(v, "ats")) return;
            const std::string rest = v.substr(3);
            if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) {
                r_.note(Severity::warning, f.path, subject.line,
                        "Subject = " + subject.value +
                            ": not ats followed by a number; which value the newer host reads "
                            "is not known");
                return;
            }
            add(f, subject, std::stoi(rest), kind, false, frames, dead);
            return;
        }
        // A digit suffix "dN" reads one digit of the value.
        std::size_t e = v.size();
        while (e > 0 && std::isdigit(static_cast<unsigned char>(v[e - 1]))) --e;
        // Example: "ats10d2" ends in digits after a 'd', so it is cut to "ats10" and reads index
        // 10 as a gauge. "ats12" does not qualify, because the letter before its digits is 's'.
        const bool digit = e < v.size() && e > 0 && v[e - 1] == 'd';
        if (digit) v = v.substr(0, e - 1);
        if (startsWith(v, "ats")) {
            // wholeNumber accepts blanks and a sign, so "ats -3" reads -3. "atsx", or an "ats"
            // with nothing after it, fails and falls to index 0 below.
            const std::optional<long long> n = wholeNumber(v.substr(3));
            if (!n) {
                r_.note(Severity::warning, f.path, subject.line,
                        "Subject = " + subject.value +
                            " reads index 0: the host takes what does "
                            "not parse after ats as 0");
                add(f, subject, 0, kind, false, frames, dead);
                return;
            }
            // The kind changes only on this path. The index-0 and "atc" paths keep the element's
            // own kind.
            if (digit) kind = ElementKind::gauge;  // one digit of the value: not its states
            add(f, subject, static_cast<int>(*n), kind, false, frames, dead);
            return;
        }
        // "atc" is recorded as a plug-in read of index 271.
        if (v == "atc") {
            add(f, subject, 271, kind, false, frames, dead);
            return;
        }
        // Door subjects and known host values read no plug-in index and pass silently.
        if (startsWith(v, "doorl") || startsWith(v, "doorr") || hostSubjects().count(v) != 0)
            return;
        r_.note(Severity::warning, f.path, subject.line,
                "Subject = " + subject.value +
                    ": neither a plug-in index nor a host value this check knows; a name the host "
                    "does not know reads 1");
    }

    void add(const TextFile& f, const KeyLine& k, int index, ElementKind kind, bool function,
             std::optional<int> frames, const std::string& dead) {
        // One PanelRead per index read. dead is true whenever a reason exists; deadNoted is true
        // only when that reason is the panel-wide one already reported in scan, e.g. every read of
        // a panel without [This].
        PanelRead p;
        p.place = {f.path, k.line, 0};
        p.index = index;
        p.kind = kind;
        p.viaFunction = function;
        p.frames = frames;
        p.dead = !dead.empty();
        p.deadWhy = dead;
        p.deadNoted = p.dead && dead == panelDead_;
        r_.v_.panelReads.push_back(p);
    }

    Reader& r_;
    Generation g_;
    std::string panelDead_;
};

// ---- animated objects ------------------------------------------------------------------

class AnimatedScanner {
  public:
    // Each scanner's visited_ set loads a file at most once, which also ends [Include] cycles. The
    // cab, interior-view and exterior scans each use separate scanners with separate sets.
    explicit AnimatedScanner(Reader& r) : r_(r) {}

    void scan(const fs::path& file, const std::string& dead) {
        // dead is the reason every read in this file and its includes is dead; it is empty when
        // they are live.
        if (!visited_.insert(file).second) return;
        std::optional<TextFile> f = r_.load(file);
        if (!f) return;
        // sectionName cuts trailing digits, so numbered sections such as "[Object2]" fall into
        // these same branches.
        for (const Section& s : sections(*f, Generation::older)) {
            if (s.name == "include")
                include(*f, s, dead);
            else if (s.name == "object")
                object(*f, s, dead, false);
            else if (s.name == "sound" || s.name == "statechangesound")
                object(*f, s, dead, true);
        }
    }

  private:
    void include(const TextFile& f, const Section& s, const std::string& dead) {
        // stop starts as the inherited reason and may be set partway through the list.
        std::string stop = dead;
        for (const KeyLine& b : s.bare) {
            // Once the [Include] is stopped, later .animated files are still followed, with stop
            // as their dead reason, so their reads are recorded as never happening. Names that do
            // not resolve are skipped there without a note.
            if (!stop.empty()) {
                if (endsWith(lower(b.value), ".animated")) {
                    std::string why;
                    if (auto p = resolveVehiclePath(f.path.parent_path(), b.value, &why))
                        scan(*p, stop);
                }
                continue;
            }
            std::string why;
            const std::optional<fs::path> p =
                resolveVehiclePath(f.path.parent_path(), b.value, &why);
            if (!p) {
                // The first file that cannot be resolved is an error, and every later line of this
                // [Include] is then handled as stopped.
                r_.note(Severity::error, f.path, b.line,
                        b.value + ": " + why + "; the host stops this [Include] here");
                stop = "listed in " + show(f.path) + " after a file the host cannot load";
                continue;
            }
            // Only .animated files are followed. Other listed files are resolved only so that a
            // failure can be reported.
            if (endsWith(lower(b.value), ".animated")) scan(*p, "");
        }
    }

    void object(const TextFile& f, const Section& s, const std::string& dead, bool sound) {
        // The targets that a FunctionRPN key may drive. A FunctionRPN key on any other target, or
        // in a sound section, is dropped below.
        static const std::set<std::string> rpnTargets{
            "state",   "translatex", "translatey",    "translatez",   "rotatex",
            "rotatey", "rotatez",    "textureshiftx", "textureshifty"};
        // Each target's keys in the order the host prefers them: infix, postfix, script.
        std::map<std::string, std::vector<const KeyLine*>> byTarget;
        for (const KeyLine& k : s.keys) {
            std::string target;
            // Example, with keys already lowered: "translatexfunctionrpn" gives target
            // "translatex", "statefunction" gives "state" and "rotatezscript" gives "rotatez". In
            // sound sections "pitch" is its own target and Script keys are not taken.
            if (sound && k.key == "pitch")
                target = "pitch";
            else if (endsWith(k.key, "functionrpn"))
                target = k.key.substr(0, k.key.size() - 11);
            else if (endsWith(k.key, "function"))
                target = k.key.substr(0, k.key.size() - 8);
            else if (!sound && endsWith(k.key, "script"))
                target = k.key.substr(0, k.key.size() - 6);
            else
                continue;
            // Such keys are dropped. A warning is only given when they would have read the
            // plug-in.
            if (endsWith(k.key, "functionrpn") && (sound || rpnTargets.count(target) == 0)) {
                const ScriptReads reads = postfixReads(k.value);
                if (!reads.indices.empty() || reads.dynamic > 0)
                    r_.note(Severity::warning, f.path, k.line,
                            "the host does not know this key: its plug-in reads never happen");
                continue;
            }
            byTarget[target].push_back(&k);
        }
        for (auto& [target, keys] : byTarget) {
            // pitch ranks before Function, Function before FunctionRPN, and scripts last.
            // stable_sort keeps file order among keys of equal rank, so of two StateFunction lines
            // the first wins.
            auto rank = [&](const KeyLine* k) {
                if (k->key == "pitch") return 0;
                if (endsWith(k->key, "functionrpn")) return 2;
                if (endsWith(k->key, "function")) return 1;
                return 3;
            };
            std::stable_sort(keys.begin(), keys.end(),
                             [&](const KeyLine* a, const KeyLine* b) { return rank(a) < rank(b); });
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const KeyLine& k = *keys[i];
                // Only the first key after sorting is used. Every other key of the target is
                // recorded with a reason for being ignored, unless the object is already dead.
                const bool used = i == 0;
                // A script is noted only when it is the key in use, and it never contributes
                // reads.
                if (endsWith(k.key, "script")) {
                    if (used)
                        r_.note(Severity::warning, f.path, k.line,
                                "a C# script: what it reads is not checkable");
                    continue;
                }
                const bool rpn = endsWith(k.key, "functionrpn");
                const ScriptReads reads = rpn ? postfixReads(k.value) : infixReads(k.value);
                std::string why = dead;
                if (why.empty() && !used)
                    why = "the host uses " + keys[0]->key + " (line " +
                          std::to_string(keys[0]->line) + ") for this target and ignores this key";
                // A parse failure is reported only for the key in use; ignored keys drop silently.
                if (!reads.parses) {
                    if (used)
                        r_.note(Severity::warning, f.path, k.line,
                                "the host cannot parse this script (" + reads.why +
                                    "): it is dropped with its reads");
                    continue;
                }
                // Dynamic indices are reported only for reads that would happen.
                if (reads.dynamic > 0 && why.empty())
                    r_.note(Severity::warning, f.path, k.line,
                            "plug-in read with an index that is not a constant: not checkable");
                for (int index : reads.indices) {
                    // Animated reads carry no frame count, and their kind is animated whatever the
                    // target.
                    PanelRead p;
                    p.place = {f.path, k.line, 0};
                    p.index = index;
                    p.kind = ElementKind::animated;
                    p.viaFunction = true;
                    p.dead = !why.empty();
                    p.deadWhy = why;
                    r_.v_.panelReads.push_back(p);
                }
            }
        }
    }

    Reader& r_;
    std::set<fs::path> visited_;
};

// ---- sounds ----------------------------------------------------------------------------

void scanSounds(Reader& r, const TextFile& f, Generation g, const fs::path& base,
                std::size_t firstLine) {
    // Seeded with the existing entries, so a listed index replaces an entry marked isDefault
    // without a note, while replacing any other entry is warned. Example: with defaults at 0 to 5,
    // "[Ats] 2 = a.wav" replaces default 2 silently.
    std::map<int, std::size_t> seen;  // index -> position in r.v_.sounds, defaults included
    for (std::size_t i = 0; i < r.v_.sounds.size(); ++i) seen[r.v_.sounds[i].index] = i;
    for (const Section& s : sections(f, g, firstLine)) {
        // Only [Ats] and [Plugin] sections hold plug-in sounds, with any digits cut from the name.
        // Keys in other sections are ignored.
        if (s.name != "ats" && s.name != "plugin") continue;
        for (const KeyLine& k : s.keys) {
            // The key is the index: "12 = x.wav" reads index 12, while a key such as "bell" is
            // warned and skipped.
            const std::optional<long long> n = wholeNumber(k.key);
            if (!n) {
                r.note(Severity::warning, f.path, k.line,
                       "[" + std::string(s.name == "ats" ? "Ats" : "Plugin") + "] key " + k.key +
                           " is not an index: the host ignores it");
                continue;
            }
            if (*n < 0) {
                r.note(Severity::error, f.path, k.line,
                       "negative sound index: the host refuses it");
                continue;
            }
            SoundEntry e;
            e.place = {f.path, k.line, 0};
            e.index = static_cast<int>(*n);
            e.written = k.value;
            // An empty value keeps the entry, but with no target.
            if (!k.value.empty()) {
                std::string why;
                e.target = resolveVehiclePath(base, k.value, &why);
                // A missing file is left to be reported with the entry. Only refused paths (drive
                // letters, forbidden characters, empty paths) are noted here.
                if (!e.target && why != "no such file")
                    r.note(
                        Severity::error, f.path, k.line,
                        k.value + ": " + why +
                            (g == Generation::older ? "; the host stops reading this section here"
                                                    : ""));
            }
            const auto it = seen.find(e.index);
            if (it != seen.end() && !r.v_.sounds[it->second].isDefault) {
                r.note(Severity::warning, f.path, k.line,
                       "sound " + std::to_string(e.index) + " again (line " +
                           std::to_string(r.v_.sounds[it->second].place.line) +
                           "): the host uses this last one");
            }
            // Replacing keeps an entry at its first position, so sounds stay in first-seen order.
            if (it != seen.end()) {
                r.v_.sounds[it->second] = e;
            } else {
                seen[e.index] = r.v_.sounds.size();
                r.v_.sounds.push_back(e);
            }
        }
    }
}

// Index of the first line of an older sound list after which sections count, and a warning
// for a missing version line.
void olderDefaults(Reader& r, const fs::path& folder) {
    // Adds six default sounds at indices 0 to 5, each marked isDefault and resolved in the
    // vehicle's folder. A missing default keeps its entry with no target. This must run before
    // scanSounds or soundXml, so that those lists can override the defaults.
    static const char* const kNames[] = {"ats.wav",   "atscnt.wav", "ding.wav",
                                         "toats.wav", "toatc.wav",  "eb.wav"};
    for (int i = 0; i < 6; ++i) {
        SoundEntry e;
        e.place = {folder / kNames[i], 0, 0};
        e.index = i;
        e.written = kNames[i];
        std::string why;
        e.target = resolveVehiclePath(folder, kNames[i], &why);
        e.isDefault = true;
        r.v_.sounds.push_back(e);
    }
}

// Resolves one name under the folder through the same rules as written paths, dropping the reason.
std::optional<fs::path> childIgnoringCase(const fs::path& folder, const std::string& name) {
    std::string why;
    return resolveVehiclePath(folder, name, &why);
}

// The text between <tag> and </tag>, tags matched without regard to case.
std::optional<std::string> xmlElement(const std::string& text, const std::string& tag,
                                      std::size_t* line) {
    // Only the first exact "<tag>" counts, so a tag with attributes is not found, and callers must
    // pass the tag in lower case. Example: "<Plugin><File>a.dll</File></Plugin>" with tag "file"
    // gives "a.dll". Offsets found in l cut text because lower keeps lengths.
    const std::string l = lower(text);
    const std::size_t open = l.find("<" + tag + ">");
    if (open == std::string::npos) return std::nullopt;
    const std::size_t start = open + tag.size() + 2;
    const std::size_t close = l.find("</" + tag + ">", start);
    if (close == std::string::npos) return std::nullopt;
    // 1-based, counting the newlines before the opening tag.
    if (line != nullptr)
        *line = 1 + static_cast<std::size_t>(
                        std::count(text.begin(), text.begin() + static_cast<long>(open), '\n'));
    return text.substr(start, close - start);
}

// Re-adds "\n" after each line so that newline counts give line numbers. A file without a final
// newline gains one.
std::string joined(const TextFile& f) {
    std::string s;
    for (const std::string& l : f.lines) s += l + "\n";
    return s;
}

// sound.xml's <ATS> block: it replaces the whole set of plug-in sounds, defaults included.
void soundXml(Reader& r, const TextFile& f) {
    const std::string text = joined(f);
    const std::string l = lower(text);
    // Only the first <ATS> block is read.
    const std::size_t open = l.find("<ats>");
    if (open == std::string::npos) return;
    const std::size_t close = l.find("</ats>", open);
    if (close == std::string::npos) {
        r.note(Severity::error, f.path, 0, "<ATS> without </ATS>: its sounds are not read");
        return;
    }
    // Clearing drops the six defaults too, even when the block lists no sounds.
    r.v_.sounds.clear();
    const auto lineAt = [&](std::size_t at) {
        return 1 + static_cast<std::size_t>(
                       std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    };
    // Each <Sound> between <ATS> and </ATS> in turn. A <Sound> whose </Sound> is missing or lies
    // past </ATS> ends the scan.
    for (std::size_t at = l.find("<sound>", open); at != std::string::npos && at < close;
         at = l.find("<sound>", at + 7)) {
        const std::size_t end = l.find("</sound>", at);
        if (end == std::string::npos || end > close) break;
        const std::string one = text.substr(at, end - at);
        const std::optional<std::string> index = xmlElement(one, "index", nullptr);
        const std::optional<std::string> file = xmlElement(one, "filename", nullptr);
        const std::optional<long long> n = index ? wholeNumber(*index) : std::nullopt;
        if (!n || *n < 0 || !file) {
            r.note(Severity::warning, f.path, lineAt(at),
                   "a <Sound> without a non-negative <Index> and a <FileName>: not read");
            continue;
        }
        SoundEntry e;
        e.place = {f.path, lineAt(at), 0};
        e.index = static_cast<int>(*n);
        e.written = trim(*file);
        std::string why;
        if (!e.written.empty())
            e.target = resolveVehiclePath(f.path.parent_path(), e.written, &why);
        // A later <Sound> with the same index replaces the earlier one in place, without a
        // warning.
        const auto same = std::find_if(r.v_.sounds.begin(), r.v_.sounds.end(),
                                       [&](const SoundEntry& s) { return s.index == e.index; });
        if (same != r.v_.sounds.end())
            *same = e;
        else
            r.v_.sounds.push_back(e);
    }
}

// The cabs of train.xml's cars: a .cfg read as a panel2.cfg with images from its own folder,
// an .animated, or an XML panel this check does not read.
void interiorViews(Reader& r, const fs::path& xml) {
    const std::optional<TextFile> f = r.load(xml);
    if (!f) return;
    const std::string text = joined(*f);
    const std::string l = lower(text);
    const std::string open = "<interiorview>";
    // Each <InteriorView> in turn; one without a closing tag ends the scan.
    for (std::size_t at = l.find(open); at != std::string::npos; at = l.find(open, at + 1)) {
        const std::size_t start = at + open.size();
        const std::size_t end = l.find("</interiorview>", start);
        if (end == std::string::npos) break;
        const std::string written = trim(text.substr(start, end - start));
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                         text.begin(), text.begin() + static_cast<long>(at), '\n'));
        std::string why;
        // Resolved against train.xml's folder, while a .cfg panel's images resolve against the
        // panel's own folder.
        const std::optional<fs::path> p = resolveVehiclePath(xml.parent_path(), written, &why);
        if (!p) {
            r.note(Severity::error, xml, line, "<InteriorView> " + written + ": " + why);
            continue;
        }
        const std::string name = lower(written);
        if (endsWith(name, ".cfg")) {
            if (auto panel = r.load(*p)) {
                // Read as an older panel from its first line.
                PanelScanner(r, Generation::older).scan(*panel, p->parent_path(), 0);
                r.v_.panelRead = true;
            }
        } else if (endsWith(name, ".animated")) {
            AnimatedScanner(r).scan(*p, "");
            r.v_.panelRead = true;
        } else {
            r.note(Severity::warning, xml, line,
                   "<InteriorView> " + written + ": an XML panel, which this check does not read");
        }
    }
}

// Every named plug-in is recorded, even when it does not resolve. expected keeps the folder joined
// with the text as written, showing where the file was looked for.
void readPluginAt(Reader& r, const fs::path& folder, const std::string& written, const Place& place,
                  int bits) {
    PluginRef p;
    p.place = place;
    p.bits = bits;
    p.written = written;
    std::string why;
    p.target = resolveVehiclePath(folder, written, &why);
    p.expected = folder / pathFromUtf8(written);
    // A resolved file named detailmanager.dll, in any case, is treated as a loader of other
    // plug-ins.
    p.isLoader = p.target && lower(pathToUtf8(p.target->filename())) == "detailmanager.dll";
    r.v_.plugins.push_back(p);
    if (!p.isLoader) return;
    // The loader's module list: one DLL per line, relative to the loader's folder; lines
    // starting with ';' or '#' are switched off.
    const fs::path loaderFolder = p.target->parent_path();
    // The list is resolved by name under the loader's folder, by the same rules as written paths.
    const std::optional<fs::path> list =
        resolveVehiclePath(loaderFolder, "detailmodules.txt", &why);
    if (!list) {
        r.note(Severity::error, place.file, place.line,
               written + " is a loader of other plug-ins, and its folder has no detailmodules.txt");
        return;
    }
    const std::optional<TextFile> f = r.load(*list);
    if (!f) return;
    std::size_t modules = 0;
    // Each non-blank, non-comment line becomes a module with the loader's bitness and with
    // viaLoader naming the loader. Modules that do not resolve are recorded too.
    for (std::size_t i = 0; i < f->lines.size(); ++i) {
        const std::string t = trim(f->lines[i]);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        PluginRef m;
        m.place = {*list, i + 1, 0};
        m.bits = bits;
        m.written = t;
        m.target = resolveVehiclePath(loaderFolder, t, &why);
        m.expected = loaderFolder / pathFromUtf8(t);
        m.viaLoader = written;
        r.v_.plugins.push_back(m);
        ++modules;
    }
    if (modules == 0) r.note(Severity::error, *list, 0, "lists no plug-in: the loader runs none");
}

void readOlder(Reader& r, const fs::path& folder) {
    Vehicle& v = r.v_;
    // The plug-in: train.xml's <Plugin> first, then ats.cfg.
    bool named = false;
    // When <Plugin> holds no <File>, the element's own text is taken as the path.
    if (auto xml = childIgnoringCase(folder, "train.xml")) {
        if (auto f = r.load(*xml)) {
            std::size_t line = 0;
            if (auto plugin = xmlElement(joined(*f), "plugin", &line)) {
                std::optional<std::string> file = xmlElement(*plugin, "file", nullptr);
                readPluginAt(r, folder, trim(file ? *file : *plugin), {*xml, line, 0}, 32);
                // A plug-in train.xml names that does not load leaves the choice to ats.cfg.
                named = r.v_.plugins.back().target.has_value();
                if (!named && childIgnoringCase(folder, "ats.cfg"))
                    r.note(Severity::warning, *xml, line,
                           "the host tries ats.cfg when this plug-in does not load");
            }
        }
    }
    // Interior views are read whether or not train.xml named a plug-in.
    if (auto xml = childIgnoringCase(folder, "train.xml")) interiorViews(r, *xml);
    if (!named) {
        if (auto cfg = childIgnoringCase(folder, "ats.cfg")) {
            if (auto f = r.load(*cfg)) {
                std::string all;
                std::size_t nonEmpty = 0;
                for (const std::string& l : f->lines) {
                    // Lines are concatenated without a separator, so "a\" on one line and "b.dll"
                    // on the next become "a\b.dll".
                    all += l;
                    if (!trim(l).empty()) ++nonEmpty;
                }
                if (nonEmpty > 1)
                    r.note(Severity::error, *cfg, 0,
                           "more than one line: the host joins them into one path");
                // Below 260 characters the joined text is used as written, blanks and ';'
                // included. Longer content falls back to the first uncommented line only.
                if (all.size() < 260) {
                    if (all != trim(all) || all.find(';') != std::string::npos)
                        r.note(Severity::warning, *cfg, 1,
                               "blanks or ';' are part of the path here: the host cuts nothing");
                    readPluginAt(r, folder, all, {*cfg, 1, 0}, 32);
                } else {
                    for (std::size_t i = 0; i < f->lines.size(); ++i) {
                        const std::string t = uncommented(f->lines[i], Generation::older);
                        if (t.empty()) continue;
                        readPluginAt(r, folder, t, {*cfg, i + 1, 0}, 32);
                        break;
                    }
                }
            }
        }
    }

    // The cab: an XML panel first, then panel.animated, panel2.cfg, panel.cfg.
    bool xmlPanel = false;
    bool skipAnimated = false;
    // panel.xml is tried before panel.animated.xml, and the first real XML panel ends the search.
    for (const char* name : {"panel.xml", "panel.animated.xml"}) {
        const std::optional<fs::path> p = childIgnoringCase(folder, name);
        if (!p) continue;
        const std::optional<TextFile> f = r.load(*p);
        if (!f) continue;
        const bool animatedXml = std::string(name) == "panel.animated.xml";
        // <Panel ...> and <PanelAnimated ...> both start so.
        if (animatedXml || lower(joined(*f)).find("<panel") != std::string::npos) {
            r.note(Severity::warning, *p, 0,
                   "an XML panel: the host uses it, and this check does not read it");
            xmlPanel = true;
            break;
        }
        r.note(Severity::info, *p, 0,
               "holds neither <Panel> nor <PanelAnimated>: the host falls back to panel2.cfg or "
               "panel.cfg and skips panel.animated");
        // A panel.xml without a panel lets the search go on and rules out panel.animated.
        skipAnimated = true;
    }
    if (!xmlPanel) {
        const std::optional<fs::path> animated =
            skipAnimated ? std::nullopt : childIgnoringCase(folder, "panel.animated");
        // Falls back from panel.animated to panel2.cfg and then panel.cfg; only the first one
        // found is read.
        if (animated) {
            AnimatedScanner(r).scan(*animated, "");
            v.panelRead = true;
        } else if (auto p2 = childIgnoringCase(folder, "panel2.cfg")) {
            if (auto f = r.load(*p2)) {
                PanelScanner(r, Generation::older).scan(*f, folder, 0);
                v.panelRead = true;
            }
        } else if (auto p1 = childIgnoringCase(folder, "panel.cfg")) {
            // panel.cfg is counted as read although nothing in it is scanned.
            r.note(Severity::info, *p1, 0,
                   "panel.cfg: its elements cannot read plug-in indices (its ATC lamp reads the "
                   "host's own 271)");
            v.panelRead = true;
        } else {
            r.note(Severity::warning, folder, 0,
                   "no cab panel (panel.animated, panel2.cfg or panel.cfg)");
        }
    }

    // Exterior objects: the animated ones may read the plug-in's panel entries too.
    if (auto ext = childIgnoringCase(folder, "extensions.cfg")) {
        if (auto f = r.load(*ext)) {
            // One scanner serves all cars, so an .animated file that several cars share is read
            // once.
            AnimatedScanner exterior(r);
            for (const Section& s : sections(*f, Generation::older)) {
                // Only [Car] sections are looked at (digits cut, so "[Car3]" counts), and only an
                // Object ending in .animated.
                const KeyLine* object = s.name == "car" ? s.find("object") : nullptr;
                if (object == nullptr || !endsWith(lower(object->value), ".animated")) continue;
                std::string why;
                if (auto p = resolveVehiclePath(folder, object->value, &why))
                    exterior.scan(*p, "");
                else
                    r.note(Severity::warning, *ext, object->line, object->value + ": " + why);
            }
        }
    }

    // Sounds: the defaults, then sound.xml if there is one, else sound.cfg.
    olderDefaults(r, folder);
    // Set before any list is found, since the defaults alone make a sound set.
    v.soundRead = true;
    if (auto xml = childIgnoringCase(folder, "sound.xml")) {
        if (auto f = r.load(*xml)) soundXml(r, *f);
        // sound.xml takes over even when it cannot be loaded, and sound.cfg is then not read.
        return;
    }
    if (auto cfg = childIgnoringCase(folder, "sound.cfg")) {
        if (auto f = r.load(*cfg)) {
            bool version = false;
            for (const std::string& l : f->lines) {
                const std::string t = lower(uncommented(l, Generation::older));
                // The version line is looked for only before the first section header.
                if (sectionName(t)) break;
                if (t == "version 1.0") version = true;
            }
            if (!version)
                r.note(Severity::info, *cfg, 1,
                       "no 'Version 1.0' line: the host logs an error and reads on");
            scanSounds(r, *f, Generation::older, folder, 0);
        }
    }
}

// The newer header "<format> <version>[:<encoding>]": the version and the encoding.
struct Header {
    std::string version;
    std::optional<std::string> encoding;
};

// Example: "BveTs Vehicle 2.00:shift_jis" with format "BveTs Vehicle" gives version "2.00" and
// encoding "shift_jis", and "BveTs Vehicle 2.00" gives no encoding. The format is matched without
// regard to case and must be followed by a space.
std::optional<Header> newerHeader(const std::string& firstLine, const std::string& format) {
    const std::string l = trim(firstLine);
    if (!startsWith(lower(l), lower(format) + " ")) return std::nullopt;
    // lower keeps lengths, so format.size() + 1 skips the format and its space in the original
    // line as well.
    std::string rest = trim(l.substr(format.size() + 1));
    Header h;
    const std::size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        h.encoding = trim(rest.substr(colon + 1));
        rest = rest.substr(0, colon);
    }
    h.version = trim(rest);
    return h;
}

// The first line of a file's bytes, as far as it is ASCII: enough to tell the format.
std::string firstLineOf(const fs::path& p) {
    // Reads raw bytes up to the first '\n' without decoding. A UTF-8 byte order mark is dropped,
    // and trim removes a trailing CR. An unreadable file gives an empty line.
    std::ifstream in(p, std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (startsWith(line, "\xEF\xBB\xBF")) line = line.substr(3);
    return trim(line);
}

// A newer file read with the encoding its header declares.
std::optional<TextFile> loadNewer(Reader& r, const fs::path& p, const std::string& format,
                                  Header* header) {
    // The header is peeked from the raw bytes, since the encoding it declares decides how the file
    // is decoded.
    const std::optional<Header> peek = newerHeader(firstLineOf(p), format);
    std::optional<std::string> declared;
    if (peek && peek->encoding) {
        if (route::knownEncoding(*peek->encoding))
            declared = peek->encoding;
        else
            r.note(Severity::warning, p, 1,
                   "unknown encoding " + *peek->encoding + ": the bytes decide instead");
    }
    // The bytes decide when they disagree with the header, as real files declare nothing
    // (UTF-8 then) and hold Shift_JIS comments.
    std::string undecodable;
    // Without a known declaration, the first try is UTF-8.
    std::optional<TextFile> f =
        r.load(p, declared ? declared : std::optional<std::string>("UTF-8"), &undecodable);
    // An empty undecodable means the file could not be read at all, which load has already noted.
    if (!f && undecodable.empty()) return std::nullopt;
    if (!f) {
        // The second try declares nothing, so the caller's forced encoding, if any, applies, and
        // otherwise the decoder chooses.
        f = r.load(p);
        if (!f) return std::nullopt;
        // With a forced encoding, the mismatch is the caller's choice, so no warning is given.
        if (!r.options_.encoding)
            r.note(Severity::warning, p, 1,
                   "the header " +
                       std::string(declared ? "declares " + *declared
                                            : "declares no encoding (UTF-8)") +
                       ", but the bytes are not: read as " + f->encoding);
    }
    // The header is parsed again from the decoded text. A file whose first decoded line lacks the
    // format is an error and yields nothing, even though it decoded.
    const std::optional<Header> h =
        f->lines.empty() ? std::nullopt : newerHeader(f->lines[0], format);
    if (!h) {
        r.note(Severity::error, p, 1, "the first line is not \"" + format + " <version>\"");
        return std::nullopt;
    }
    if (header) *header = *h;
    return f;
}

void readNewer(Reader& r, const fs::path& file) {
    Vehicle& v = r.v_;
    Header header;
    const std::optional<TextFile> f = loadNewer(r, file, "BveTs Vehicle", &header);
    if (!f) return;
    const fs::path folder = file.parent_path();
    // Keys of all sections are pooled into one map, and emplace keeps the first line of a repeated
    // key.
    std::map<std::string, KeyLine> keys;
    for (std::size_t i = 1; i < f->lines.size(); ++i) {
        const std::string t = uncommented(f->lines[i], Generation::newer);
        const std::size_t eq = t.find('=');
        if (t.empty() || sectionName(t) || eq == std::string::npos) continue;
        const std::string key = lower(withoutBlanks(t.substr(0, eq)));
        keys.emplace(key, KeyLine{key, trim(t.substr(eq + 1)), i + 1});
    }
    // Example: version "2.00" counts as two, while "1.00" does not.
    const bool two = startsWith(header.version, "2.");
    for (const char* name : {"ats", "ats32", "ats64"}) {
        const auto it = keys.find(name);
        if (it == keys.end()) continue;
        const KeyLine& k = it->second;
        // Ats and Ats32 are both read as 32-bit.
        const int bits = std::string(name) == "ats64" ? 64 : 32;
        if (std::string(name) == "ats" && two)
            r.note(Severity::warning, file, k.line,
                   "Ats in a 2.00 vehicle file: whether the newer host reads it is not known "
                   "(Ats32 and Ats64 are its keys)");
        if (std::string(name) != "ats" && !two)
            r.note(Severity::warning, file, k.line,
                   "Ats32/Ats64 in a " + header.version +
                       " vehicle file: whether the newer host reads them is not known");
        // Each of the three keys that is present is read, so a file with both Ats and Ats32
        // records two plug-ins.
        readPluginAt(r, folder, k.value, {file, k.line, 0}, bits);
    }
    // In a 2.x file, exactly one of Ats32 and Ats64 warns about the missing bitness; neither or
    // both pass.
    if (two && keys.count("ats32") + keys.count("ats64") == 1)
        r.note(Severity::warning, file, 0,
               keys.count("ats64") ? "no Ats32: no plug-in in 32-bit runs"
                                   : "no Ats64: no plug-in in 64-bit runs");
    if (auto it = keys.find("panel"); it != keys.end()) {
        std::string why;
        if (auto p = resolveVehiclePath(folder, it->second.value, &why)) {
            if (auto pf = loadNewer(r, *p, "BveTs Instrument Panel", nullptr)) {
                PanelScanner(r, Generation::newer).scan(*pf, p->parent_path(), 1);
                v.panelRead = true;
            }
        } else {
            r.note(Severity::error, file, it->second.line,
                   "Panel = " + it->second.value + ": " + why + ": no panel is shown");
        }
    } else {
        r.note(Severity::warning, file, 0, "no Panel key");
    }
    if (auto it = keys.find("sound"); it != keys.end()) {
        std::string why;
        if (auto p = resolveVehiclePath(folder, it->second.value, &why)) {
            const std::string first = firstLineOf(*p);
            const bool older = startsWith(lower(first), "version");
            std::optional<TextFile> sf =
                older ? r.load(*p) : loadNewer(r, *p, "BveTs Vehicle Sound", nullptr);
            if (sf) {
                scanSounds(r, *sf, Generation::newer, p->parent_path(), older ? 0 : 1);
                v.soundRead = true;
            }
        } else {
            r.note(Severity::error, file, it->second.line,
                   "Sound = " + it->second.value + ": " + why + ": no sound is played");
        }
    } else {
        r.note(Severity::warning, file, 0, "no Sound key");
    }
}

// The trailing space keeps longer words out. The sound list's header also begins "bvets vehicle ",
// so it is excluded explicitly.
bool isNewerVehicle(const fs::path& p) {
    const std::string l = lower(firstLineOf(p));
    return startsWith(l, "bvets vehicle ") && !startsWith(l, "bvets vehicle sound");
}

}  // namespace

std::optional<Vehicle> readVehicle(const fs::path& path, const ReadOptions& options,
                                   std::string* why) {
    std::error_code ec;
    // Made absolute and normalised, so parent_path gives the folder even for a bare file name.
    fs::path given = fs::absolute(path, ec).lexically_normal();
    Vehicle v;
    if (fs::is_directory(given, ec)) {
        std::vector<fs::path> found;
        // A directory error ends the listing without a finding.
        for (fs::directory_iterator it(given, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && isNewerVehicle(it->path())) found.push_back(it->path());
        // Sorted, so the names listed in messages come in a stable order.
        std::sort(found.begin(), found.end());
        std::string names;
        for (const fs::path& f : found) names += " " + pathToUtf8(f.filename());
        // train.dat takes precedence over any newer vehicle files in the same folder.
        if (auto dat = childIgnoringCase(given, "train.dat")) {
            v.generation = Generation::older;
            v.file = *dat;
            // Newer vehicles often share their folder with an older train.dat.
            if (!found.empty())
                v.findings.push_back({Severity::info,
                                      {given, 0, 0},
                                      "the folder holds a newer vehicle too; name its file to "
                                      "check that one:" +
                                          names});
        } else if (found.empty()) {
            *why = "holds neither train.dat nor a file whose first line is \"BveTs Vehicle\"";
            return std::nullopt;
        } else if (found.size() > 1) {
            *why = "holds several vehicle files; name the one to check:" + names;
            return std::nullopt;
        } else {
            v.generation = Generation::newer;
            v.file = found[0];
        }
    } else if (fs::is_regular_file(given, ec)) {
        // The header is checked first, so a file named train.dat whose first line is a BveTs
        // Vehicle header is read as newer.
        if (isNewerVehicle(given)) {
            v.generation = Generation::newer;
        } else if (lower(pathToUtf8(given.filename())) == "train.dat") {
            v.generation = Generation::older;
        } else {
            *why = "is neither train.dat nor a file whose first line is \"BveTs Vehicle\"";
            return std::nullopt;
        }
        v.file = given;
    } else {
        *why = "there is no such file or folder";
        return std::nullopt;
    }
    v.folder = v.file.parent_path();
    Reader r(v, options);
    if (v.generation == Generation::older)
        readOlder(r, v.folder);
    else
        readNewer(r, v.file);
    // readOlder always sets soundRead, so only a newer vehicle can fail here. The error findings
    // are appended to the reason because no report will carry them.
    if (v.plugins.empty() && !v.panelRead && !v.soundRead) {
        *why = "nothing of it could be read";
        for (const Finding& f : v.findings)
            if (f.severity == Severity::error)
                *why += "; " + pathToUtf8(f.place.file.filename()) + ": " + f.message;
        return std::nullopt;
    }
    return v;
}

}  // namespace tovrin::sim::vehicle
