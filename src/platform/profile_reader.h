// A reader of Windows profile files (Ats.ini) for platforms that have no profile API.
#pragma once

#include <string_view>

namespace tovrin {

// Mirrors the Windows integer profile read on the text of a whole file: case-insensitive
// section and key names, trimmed values, optional sign and decimal digits (parsing stops at
// the first other character, overflow wraps as a 32-bit value), the default for a missing
// section, key or empty value. CR LF line ends, a UTF-8 byte-order mark and Shift-JIS
// comments all read fine.
int profileIntFromText(std::string_view text, std::string_view section, std::string_view key,
                       int defaultValue);

}  // namespace tovrin
