/*
 * Parses profile text line by line into sections, key entries and stray lines, and reads integer
 * values by the Windows profile rules. Profile::feed splits pieces at '\n' and carries an
 * unfinished line in partial_ until the next piece or finish(). Each complete line goes to line(),
 * which sorts it into one of the lists with its line number. find() then matches a section and key
 * by case-insensitive name over those lists. readInt passes the winning value through
 * readProfileValue's sign, digit and 32-bit wrap rules. The first bytes and NUL counts are kept as
 * the text is parsed, so a caller can tell text from other files.
 */
#include "platform/profile_reader.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tovrin {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// '\n' is not a blank because feed already splits lines there; '\r' is, so the CR of a CRLF line
// end trims away.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII letters fold; any other byte must match exactly.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool profileNamesEqual(std::string_view a, std::string_view b) {
    // Folding never changes a length, so different lengths can never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

ProfileValue readProfileValue(std::string_view written) {
    ProfileValue v;
    // A value in matching quotes reads without them, as on Windows.
    if (written.size() >= 2 && (written.front() == '"' || written.front() == '\'') &&
        written.back() == written.front()) {
        // A one-character value, or one whose ends differ, stays as written. An empty pair ""
        // leaves text empty, which profileValueToInt treats as a missing value.
        written = written.substr(1, written.size() - 2);
        v.quoted = true;
    }
    v.text = written;
    std::string_view s = written;
    // The cut affects only the number; v.text keeps the whole value.
    if (s.size() > kProfileValueChars) s = s.substr(0, kProfileValueChars);
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Accumulating unsigned wraps modulo 2^32 with no undefined behaviour: "4294967297" reads as
    // 1.
    std::uint32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
    }
    // The negation is done on the unsigned value, so "-5" becomes 2^32 - 5 and the 32-bit
    // conversion back to int gives -5.
    if (negative) value = 0u - value;
    v.number = static_cast<int>(value);
    return v;
}

int profileValueToInt(std::string_view written, int defaultValue) {
    const ProfileValue v = readProfileValue(written);
    // A non-empty value with no leading digit, such as "abc", reads as 0 rather than the default.
    return v.text.empty() ? defaultValue : v.number;
}

Profile::Profile(std::string_view text) {
    // finish() must follow so that a last line with no '\n' is parsed.
    feed(text);
    finish();
}

void Profile::feed(std::string_view piece) {
    constexpr std::size_t kHeadBytes = 4096;
    // head_ fills across pieces up to 4096 bytes: with 4000 held, a 200-byte piece adds 96.
    if (head_.size() < kHeadBytes) head_.append(piece.substr(0, kHeadBytes - head_.size()));
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            partial_.append(piece);
            return;
        }
        // A line wholly inside this piece is parsed in place without a copy; only a line split
        // across pieces goes through partial_.
        if (partial_.empty()) {
            line(piece.substr(0, end));
        } else {
            partial_.append(piece.substr(0, end));
            line(partial_);
            partial_.clear();
        }
        piece.remove_prefix(end + 1);
    }
}

void Profile::finish() {
    if (!partial_.empty()) line(partial_);
    partial_.clear();
    // No more pieces are expected, so the carry buffer's memory is released.
    partial_.shrink_to_fit();
}

void Profile::line(std::string_view text) {
    // Every line is counted, blanks and comments too, so numbers match the file's own lines,
    // starting at 1.
    const std::size_t lineNumber = ++lines_;
    if (lineNumber == 1 && text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        text.remove_prefix(kUtf8Bom.size());
    }
    // NULs are only counted; the line is still parsed. firstNulLine_ keeps the earliest such line.
    if (text.find('\0') != std::string_view::npos) {
        if (firstNulLine_ == 0) firstNulLine_ = lineNumber;
        for (const char c : text) nulBytes_ += c == '\0' ? 1 : 0;
    }
    const std::string_view trimmed = trim(text);
    // ';' starts a comment only at the trimmed line start; a ';' inside a value stays part of it.
    if (trimmed.empty() || trimmed.front() == ';') return;
    if (trimmed.front() == '[') {
        const std::size_t close = trimmed.find(']');
        ProfileSection s;
        s.line = lineNumber;
        s.closed = close != std::string_view::npos;
        // "[Main" names section "Main"; "[]" gives close 1 and an empty name.
        s.name = trim(trimmed.substr(1, s.closed ? close - 1 : trimmed.npos));
        // Text such as "x" in "[A] x" is kept so the caller can report it.
        if (s.closed) s.after = trim(trimmed.substr(close + 1));
        sections_.push_back(std::move(s));
        return;
    }
    const std::size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) {
        constexpr std::size_t kStartChars = 64;
        strayLines_.push_back({lineNumber, std::string(trimmed.substr(0, kStartChars))});
        return;
    }
    // A key belongs to the latest header; keys before any header get kNoSection, which find()
    // never returns. The split is at the first '=', so "a=b=c" gives key "a" and value "b=c".
    entries_.push_back({sections_.empty() ? kNoSection : sections_.size() - 1,
                        std::string(trim(trimmed.substr(0, eq))),
                        std::string(trim(trimmed.substr(eq + 1))), lineNumber});
}

const ProfileEntry* Profile::find(std::string_view section, std::string_view key) const {
    // Which headers name the section, decided once rather than on every key line.
    std::vector<bool> named(sections_.size());
    bool any = false;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        named[i] = profileNamesEqual(sections_[i].name, section);
        any = any || named[i];
    }
    // No header has the name, so the entries are not scanned.
    if (!any) return nullptr;
    // Scanning in file order makes the earliest matching line win across every section of that
    // name.
    for (const ProfileEntry& e : entries_) {
        if (e.section != kNoSection && named[e.section] && profileNamesEqual(e.key, key)) return &e;
    }
    return nullptr;
}

int Profile::readInt(std::string_view section, std::string_view key, int defaultValue) const {
    const ProfileEntry* e = find(section, key);
    return e == nullptr ? defaultValue : profileValueToInt(e->value, defaultValue);
}

int profileIntFromText(std::string_view text, std::string_view section, std::string_view key,
                       int defaultValue) {
    // Parses the whole text for a single key; reading several keys from one Profile parses only
    // once.
    return Profile(text).readInt(section, key, defaultValue);
}

}  // namespace tovrin
