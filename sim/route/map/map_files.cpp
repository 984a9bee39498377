// Header lines, per-file decoding and the small text helpers of the map reader.
#include "route/map/map_files.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "route/source_text.h"

namespace tovrin::route::map {

// Each byte goes through unsigned char before tolower, so a byte above 127 (part of a UTF-8
// sequence) is never passed as a negative value.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only spaces and tabs are stripped, so a stray '\r' or other white space stays. The result is a
// view into s, so the caller's text must outlive it.
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// %.15g drops trailing zeros and switches to exponent form for large or small values, e.g. 1000
// gives "1000" and 1e20 gives "1e+20". A double needing more digits is rounded: 0.1+0.2 prints as
// "0.3".
std::string formatNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

void addDiagnostic(std::vector<Diagnostic>& diags, Diagnostic::Level level, std::string code,
                   SourcePlace place, std::string command, std::string message) {
    Diagnostic d;
    d.level = level;
    d.code = std::move(code);
    d.place = std::move(place);
    d.command = std::move(command);
    d.message = std::move(message);
    diags.push_back(std::move(d));
}

namespace {

// Accepts digits, one '.', and digits, with nothing else. For "2.02", i stops at 1 on the '.',
// dot=1, the second run ends at 4 == size with 4 > 2, so it is true. "2", "2.", ".5" and "2.0.1"
// are all false.
bool isVersion(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
    if (i == 0 || i >= v.size() || v[i] != '.') return false;
    const std::size_t dot = i++;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
    return i == v.size() && i > dot + 1;
}

// Stops at the first CR or LF, so CRLF, LF and lone CR endings all end the line.
std::string_view firstLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// The UTF-32 little-endian mark also starts with FF FE, so the first test covers it too.
bool hasWideMark(std::string_view bytes) {
    return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
           bytes.substr(0, 4) == std::string_view("\x00\x00\xFE\xFF", 4);
}

// The first line of a file as text: read from the bytes themselves (a header is ASCII), or
// from the decoded text when a UTF-16 or UTF-32 mark makes the bytes unreadable as such.
std::string headerLine(std::string_view bytes) {
    // No encoding is forced, so decodeText goes by the mark. The failure reason is dropped, and an
    // undecodable file yields an empty line, which parseHeader then rejects.
    if (hasWideMark(bytes)) {
        std::string why;
        const auto t = decodeText(bytes, std::nullopt, &why);
        return t ? std::string(firstLine(t->text)) : std::string();
    }
    // A UTF-8 mark is removed from the raw bytes, because a header is ASCII and needs no decoding.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(firstLine(bytes));
}

}  // namespace

// Order matters: the comma cut comes first, then the colon split, then the words. For "BveTs
// Station List 2.00:utf-8,,," this gives kind "station list", version "2.00" and encoding "utf-8".
// A colon followed only by spaces leaves the encoding unset.
std::optional<FileHeader> parseHeader(std::string_view line) {
    line = line.substr(0, line.find(','));
    std::optional<std::string> encoding;
    if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        const std::string_view e = trimSpaces(line.substr(colon + 1));
        if (!e.empty()) encoding = std::string(e);
        line = line.substr(0, colon);
    }
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t b = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > b) words.push_back(line.substr(b, i - b));
    }
    // At least three words are needed so the kind has one or more words. "bvets" is matched in any
    // case, and the version keeps its written form.
    if (words.size() < 3 || lowerAscii(words.front()) != "bvets" || !isVersion(words.back()))
        return std::nullopt;
    FileHeader h;
    for (std::size_t w = 1; w + 1 < words.size(); ++w) {
        if (!h.kind.empty()) h.kind += ' ';
        h.kind += lowerAscii(words[w]);
    }
    h.version = std::string(words.back());
    h.encoding = std::move(encoding);
    return h;
}

// An unreadable file gives nullopt just like a file without a header; the reason is discarded.
std::optional<FileHeader> readHeader(const std::filesystem::path& path) {
    std::string why;
    const auto bytes = readFileBytes(path, &why);
    if (!bytes) return std::nullopt;
    return parseHeader(headerLine(*bytes));
}

bool hasMapFormatHeader(const std::filesystem::path& path) {
    std::string why;
    const auto bytes = readFileBytes(path, &why);
    if (!bytes) return false;
    const std::string line = headerLine(*bytes);
    const std::string_view t = trimSpaces(line);
    // Only the first five characters are compared, so no kind or version is required here, unlike
    // parseHeader.
    return t.size() >= 5 && lowerAscii(t.substr(0, 5)) == "bvets";
}

std::optional<TextFile> readTextFile(const std::filesystem::path& path, std::string shown,
                                     std::string_view kind, const ReadOptions& options,
                                     std::vector<Diagnostic>& diags) {
    const SourcePlace top{shown, 1, 1};
    std::string why;
    const auto bytes = readFileBytes(path, &why);
    if (!bytes) {
        // A read failure has no position in the file, so line and column are 0.
        addError(diags, "file-unreadable", {shown, 0, 0}, "", "cannot read the file: " + why);
        return std::nullopt;
    }
    const std::string line = headerLine(*bytes);
    auto header = parseHeader(line);
    if (!header) {
        // The shown command is the trimmed first line, cut to 60 bytes.
        addError(diags, "header-missing", top, std::string(trimSpaces(line)).substr(0, 60),
                 "the first line must be the header \"BveTs " +
                     std::string(kind == "map"        ? "Map 2.02"
                                 : kind == "scenario" ? "Scenario 2.00"
                                                      : "Station List 2.00") +
                     "\" (an encoding may follow a ':')");
        return std::nullopt;
    }
    // Both sides are lower case: parseHeader lower-cases the kind, and the callers pass lower-case
    // kinds.
    if (header->kind != kind) {
        addError(diags, "header-missing", top, std::string(trimSpaces(line)),
                 "this is a \"" + header->kind + "\" file where a " + std::string(kind) +
                     " file is expected");
        return std::nullopt;
    }
    std::optional<std::string> declared = header->encoding;
    if (declared && !knownEncoding(*declared)) {
        addError(diags, "encoding-unknown", top, std::string(trimSpaces(line)),
                 "the encoding \"" + *declared + "\" is not one the reader knows");
        return std::nullopt;
    }
    // The caller's encoding applies only when the header declares none; a header declaration
    // always wins.
    if (!declared) declared = options.encoding;
    auto decoded = decodeText(*bytes, declared, &why);
    if (!decoded) {
        addError(diags, "encoding-undecodable", top, "", why);
        return std::nullopt;
    }
    // Only a guess that landed on something other than UTF-8 is worth a warning.
    if (decoded->guessed && decoded->encoding != "UTF-8")
        addWarning(diags, "encoding-guessed", top, "",
                   "the file declares no encoding and is not UTF-8; read as " + decoded->encoding +
                       " (declare it in the header, e.g. \":" + lowerAscii(decoded->encoding) +
                       "\")");
    TextFile f;
    f.path = path;
    f.shown = std::move(shown);
    f.header = std::move(*header);
    f.text = std::move(decoded->text);
    // bodyStart skips the header's line ending: CRLF counts two, a lone CR or LF one. For "BveTs
    // Map 2.02\r\n…", end is 14 and bodyStart becomes 16. Without any line ending the body is
    // empty.
    std::size_t end = f.text.find_first_of("\r\n");
    if (end == std::string::npos)
        end = f.text.size();
    else if (f.text[end] == '\r' && end + 1 < f.text.size() && f.text[end + 1] == '\n')
        end += 2;
    else
        end += 1;
    f.bodyStart = end;
    return f;
}

// Digits build up in a double, so long runs do not overflow an int. A part that is empty
// ("10::00"), a fourth part, or any non-digit other than ':' gives nullopt.
std::optional<double> parseClock(std::string_view text) {
    text = trimSpaces(text);
    if (text.empty()) return std::nullopt;
    double parts[3] = {0, 0, 0};
    int n = 0;
    std::size_t i = 0;
    while (true) {
        const std::size_t b = i;
        double v = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            v = v * 10 + (text[i++] - '0');
        if (i == b || n == 3) return std::nullopt;
        parts[n++] = v;
        if (i == text.size()) break;
        if (text[i] != ':') return std::nullopt;
        ++i;
    }
    // Two parts ("10:30") are rejected, because only one part or three parts are accepted. Parts
    // are not range-checked: "10:30:15" gives 37815, and "25:70:00" gives 94200.
    if (n == 1) return parts[0];
    if (n == 3) return parts[0] * 3600 + parts[1] * 60 + parts[2];
    return std::nullopt;
}

std::optional<std::filesystem::path> findRouteFile(const std::filesystem::path& namingFile,
                                                   const std::filesystem::path& mainFolder,
                                                   std::string_view relative,
                                                   bool* fromMainFolder) {
    // It is reset first, so the caller sees false both when the file is found beside the naming
    // file and when it is not found at all.
    if (fromMainFolder) *fromMainFolder = false;
    if (auto p = findFile(namingFile.parent_path(), relative)) return p;
    // When the naming file already sits in the main folder, a second search would repeat the first
    // one.
    if (namingFile.parent_path() == mainFolder) return std::nullopt;
    auto p = findFile(mainFolder, relative);
    if (p && fromMainFolder) *fromMainFolder = true;
    return p;
}

}  // namespace tovrin::route::map
