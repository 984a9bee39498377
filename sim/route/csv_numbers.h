// Numbers, track positions, lengths and times as the host reads them in its CSV and RW route
// files: loose prefixes for arguments, strict numbers for directives, colon forms scaled by
// the route's units of length.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::route::csv {

// Byte length of the Unicode white space character starting at s[i] (U+3000, U+00A0 and the
// other space separators included), 0 when there is none.
std::size_t spaceLength(std::string_view s, std::size_t i);
std::string_view trim(std::string_view s);
std::string removeSpaces(std::string_view s);
// ASCII case-insensitive comparison, enough for command names and letter codes.
bool sameName(std::string_view a, std::string_view b);
std::string lower(std::string_view s);

// The longest prefix that is a float, after white space is removed and a leading dash-like
// character is read as '-': "25km/h" is 25, "1 000" is 1000, "x5" fails.
std::optional<double> looseFloat(std::string_view text);
// looseFloat rounded half to even; fails outside the 32-bit range.
std::optional<int> looseInt(std::string_view text);
// The whole text (white space at the ends aside) must be a float.
std::optional<double> strictFloat(std::string_view text);

// Metres per unit of the colon form's parts, right-aligned: with n factors a plain number is
// scaled by the last one.
using LengthFactors = std::vector<double>;

// A track position: a plain number (trailing sign and, in RW, thousands commas allowed) or a
// colon form of strict numbers. nullopt when the text is not a position.
std::optional<double> parsePosition(std::string_view text, const LengthFactors& factors, bool rw);
// A length argument: like a position, with loose parts.
std::optional<double> parseLength(std::string_view text, const LengthFactors& factors);

struct ParsedTime {
    std::optional<double> seconds;  // since midnight of the first day; none: not a time
    bool truncated = false;         // more than four digits after the separator
};
// "h", "h.m", "h.mm", "h.mms", "h.mmss" (':' may stand for '.'), and "h.mm.ss" read as the
// host's compatibility reading does (one seconds digit kept).
ParsedTime parseTime(std::string_view text);

}  // namespace tovrin::route::csv
