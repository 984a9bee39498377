// Numbers, positions, lengths and times of the host's CSV and RW route files.
#include "route/csv_numbers.h"

#include <charconv>
#include <cmath>

namespace tovrin::route::csv {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the float that starts s ends (0: none). With exponent false the form is digits with
// an optional point only.
std::size_t floatPrefix(std::string_view s, bool exponent) {
    // A sign comes first, then digits with at most one point, and there must be at least one
    // digit. An exponent is taken only when digits follow it: "12.5e3x" gives 7, "5e" gives 1,
    // "-.5" gives 3 and "." gives 0.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (exponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t start = j;
        while (j < s.size() && isDigit(s[j])) ++j;
        if (j > start) i = j;
    }
    return i;
}

// Converts a text floatPrefix accepted in full.
std::optional<double> convert(std::string_view s) {
    bool negative = false;
    // The sign is taken off before from_chars, which does not accept '+', and applied to the
    // result afterwards; a leading point gets a "0" in front, so ".5" is read as "0.5".
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    std::string normal;
    if (s.empty() || s[0] == '.') normal = "0";
    normal += s;
    double v = 0.0;
    const auto r = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    if (r.ec != std::errc() || r.ptr != normal.data() + normal.size()) {
        // "5." is a number to the host; from_chars wants a digit after the point.
        if (!normal.empty() && normal.back() == '.') return convert(s.substr(0, s.size() - 1));
        return std::nullopt;
    }
    if (!std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

}  // namespace

// The ASCII space and the bytes 0x09 to 0x0D count as one byte; the other cases match whole two-
// and three-byte UTF-8 sequences. Bytes past the end read as 0, so a sequence cut off by the end
// never matches.
std::size_t spaceLength(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) {
        return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u;
    };
    const unsigned c = at(i);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && (at(i + 1) == 0x85 || at(i + 1) == 0xA0)) return 2;
    if (c == 0xE1 && at(i + 1) == 0x9A && at(i + 2) == 0x80) return 3;
    if (c == 0xE2 && at(i + 1) == 0x80) {
        const unsigned d = at(i + 2);
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
    }
    if (c == 0xE2 && at(i + 1) == 0x81 && at(i + 2) == 0x9F) return 3;
    if (c == 0xE3 && at(i + 1) == 0x80 && at(i + 2) == 0x80) return 3;
    return 0;
}

std::string_view trim(std::string_view s) {
    std::size_t n = 0;
    while (!s.empty() && (n = spaceLength(s, 0)) > 0) s.remove_prefix(n);
    // Trailing white space: step back over whole characters (at most three bytes each).
    for (;;) {
        bool cut = false;
        // For len 1 to 3 this tests whether a space character of exactly len bytes starts len
        // bytes before the end. A three-byte space at the end fails at 1 and 2 and is cut at 3;
        // the loop repeats until nothing more is cut.
        for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
            if (spaceLength(s, s.size() - len) == len) {
                s.remove_suffix(len);
                cut = true;
                break;
            }
        }
        if (!cut) return s;
    }
}

// All white space goes, inside the text too: "1 000" becomes "1000".
std::string removeSpaces(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = spaceLength(s, i);
        if (n > 0) {
            i += n;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// Only ASCII letters are folded; every other byte must match exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The dash test reads the raw text, so the dash must be the first byte: "—5" becomes "-5", but "
// —5" fails.
std::optional<double> looseFloat(std::string_view text) {
    std::string s;
    // An em dash, an en dash or a replacement character in front is a minus sign.
    for (std::string_view dash : {"\xE2\x80\x94", "\xE2\x80\x93", "\xEF\xBF\xBD"}) {
        if (text.substr(0, dash.size()) == dash) {
            s = "-" + removeSpaces(text.substr(dash.size()));
            break;
        }
    }
    if (s.empty()) s = removeSpaces(text);
    const std::size_t n = floatPrefix(s, true);
    if (n == 0) return std::nullopt;
    return convert(std::string_view(s).substr(0, n));
}

std::optional<int> looseInt(std::string_view text) {
    const auto v = looseFloat(text);
    if (!v) return std::nullopt;
    const double r = std::nearbyint(*v);  // the default rounding: half to even
    // The range test comes before the cast, so "3e9" gives nullopt instead of an out-of-range int.
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<int>(r);
}

// White space is allowed only at the ends: " 5 " is 5, while "1 000" and "5x" are not numbers.
std::optional<double> strictFloat(std::string_view text) {
    const std::string_view s = trim(text);
    if (s.empty() || floatPrefix(s, true) != s.size()) return std::nullopt;
    return convert(s);
}

namespace {

// The colon form "a:b:c": each part read by readPart and scaled by its factor, the parts
// right-aligned on the factors. More parts than factors is no length.
std::optional<double> colonForm(std::string_view text, const LengthFactors& factors,
                                std::optional<double> (*readPart)(std::string_view)) {
    // Parts line up with the last factors: with factors {1000, 1}, "2:300" is 2 × 1000 + 300 × 1 =
    // 2300 and "300" is 300. An empty part, as in "2:", fails readPart and so fails the whole
    // form.
    std::vector<double> parts;
    std::string_view rest = text;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const auto v = readPart(rest.substr(0, colon));
        if (!v) return std::nullopt;
        parts.push_back(*v);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (parts.size() > factors.size()) return std::nullopt;
    const std::size_t first = factors.size() - parts.size();
    double value = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) value += parts[i] * factors[first + i];
    return value;
}

}  // namespace

// The plain form is tried first, with RW commas removed ("1,250" is 1250). A trailing sign counts
// only when there is no leading one and something stands before it, so "100-" is −100. Texts with
// exponents or colons go to colonForm, which reads the original text with strict parts.
std::optional<double> parsePosition(std::string_view text, const LengthFactors& factors, bool rw) {
    std::string plain(trim(text));
    if (rw) std::erase(plain, ',');
    // A trailing sign is the host's too: "100-" is -100.
    bool trailingMinus = false;
    std::string_view p = plain;
    if (!p.empty() && (p.back() == '-' || p.back() == '+') && p.size() > 1 && p[0] != '-' &&
        p[0] != '+') {
        trailingMinus = p.back() == '-';
        p.remove_suffix(1);
    }
    if (!p.empty() && floatPrefix(p, false) == p.size()) {
        const auto v = convert(p);
        if (v) return (trailingMinus ? -*v : *v) * factors.back();
    }
    return colonForm(text, factors, strictFloat);
}

std::optional<double> parseLength(std::string_view text, const LengthFactors& factors) {
    return colonForm(text, factors, looseFloat);
}

namespace {

// Empty text counts as all digits, so "10." reads as 10 hours.
bool allDigits(std::string_view s) {
    for (char c : s)
        if (!isDigit(c)) return false;
    return true;
}

int digitsValue(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

// Worked readings: "10" is 36000 s, "10.3" is 10 h 3 min (36180), "10.30" is 37800, "10.305" is
// 37805 and "10.3045" is 37845. Minutes and seconds get no range check: "1.75" is 1 h 75 min, or
// 8100 s.
ParsedTime parseTime(std::string_view text) {
    ParsedTime result;
    const std::string s = removeSpaces(text);
    const std::size_t sep = s.find_first_of(".:");
    const std::string_view hours = std::string_view(s).substr(0, sep);
    if (hours.empty() || hours.size() > 6 || !allDigits(hours)) return result;
    const double h = digitsValue(hours);
    if (sep == std::string::npos) {
        result.seconds = 3600.0 * h;
        return result;
    }
    std::string tail = s.substr(sep + 1);
    const std::size_t second = tail.find_first_of(".:");
    if (second != std::string::npos) {
        // "h.mm.ss" passes the host's compatibility reading with one seconds digit kept;
        // any other second separator ("10:30:00" included) is not a time.
        const std::string_view secs = std::string_view(tail).substr(second + 1);
        if (s[sep] != '.' || tail[second] != '.' || secs.empty() || !allDigits(secs)) return result;
        // "10.30.45" becomes the tail "304", read as 10 h 30 min 4 s (37804).
        tail = tail.substr(0, second) + secs[0];
    }
    if (!allDigits(tail)) return result;
    // "10.304512" is read as "3045" and flagged as truncated.
    if (tail.size() > 4) {
        tail.resize(4);
        result.truncated = true;
    }
    double minutes = 0.0, seconds = 0.0;
    if (tail.size() <= 2) {
        minutes = digitsValue(tail);
    } else {
        minutes = digitsValue(tail.substr(0, 2));
        seconds = digitsValue(tail.substr(2));
    }
    result.seconds = 3600.0 * h + 60.0 * minutes + seconds;
    return result;
}

}  // namespace tovrin::route::csv
