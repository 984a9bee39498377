// A reader of Windows profile files (Ats.ini) for platforms that have no profile API: the text
// is parsed once and then answers every key, and shows what it holds to the simulator's check.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Characters of a value that the Windows integer read keeps (its buffer, less the NUL).
inline constexpr std::size_t kProfileValueChars = 29;

// How the value text of a key line reads as an integer.
struct ProfileValue {
    std::string_view text;  // trimmed, without a pair of matching quotes around it
    bool quoted = false;    // the written value stood in matching quotes
    int number = 0;         // the result, wrapped to 32 bits; 0 when no digit starts text
};

// Mirrors the Windows integer read of one value as written after '=' (already trimmed):
// matching quotes dropped, the first 29 characters kept, blanks skipped, an optional sign and
// decimal digits read up to the first other character, overflow wrapped as a 32-bit value.
ProfileValue readProfileValue(std::string_view written);

// The integer a key reads as: the default when the value is empty (also "" in quotes).
int profileValueToInt(std::string_view written, int defaultValue);

struct ProfileSection {
    std::string name;      // trimmed, as written
    std::size_t line = 0;  // 1-based
    bool closed = true;    // the header has its ']'
    std::string after;     // trimmed text after the ']'
};

inline constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

struct ProfileEntry {
    std::size_t section = kNoSection;  // index into sections(); none before the first header
    std::string key;                   // trimmed, as written
    std::string value;                 // trimmed, as written (quotes kept)
    std::size_t line = 0;
};

// A line that is neither blank, a comment, a section header nor a key with '=': ignored.
struct ProfileStrayLine {
    std::size_t line = 0;
    std::string start;  // its first characters, trimmed, for messages
};

// The text of a profile file, parsed in one pass as it is read, piece by piece: only the
// lines that matter are kept, so a large file of comments costs no memory. Lines end at '\n';
// a UTF-8 byte-order mark at the start is skipped; blanks (CR included) around names and
// values are trimmed; lines that are empty or start with ';' are comments. A line starting
// with '[' opens a section (its name runs to the first ']', or to the end of the line when
// there is none); a line with '=' is a key in the current section. Names compare
// case-insensitively; sections of the same name merge, and the first line of a key in file
// order wins. (Windows' own read differs on two points: it reads only the first section of
// a name, and takes no section from a header without ']'.)
class Profile {
  public:
    Profile() = default;
    // The whole text at once.
    explicit Profile(std::string_view text);

    // The next piece of the text (pieces may split lines anywhere); then finish() once.
    void feed(std::string_view piece);
    void finish();

    // The winning line of Key in [Section], or null when there is none.
    const ProfileEntry* find(std::string_view section, std::string_view key) const;
    // Integer value of Key in [Section]; defaultValue when the key is missing or empty.
    int readInt(std::string_view section, std::string_view key, int defaultValue) const;

    const std::vector<ProfileSection>& sections() const { return sections_; }
    const std::vector<ProfileEntry>& entries() const { return entries_; }
    const std::vector<ProfileStrayLine>& strayLines() const { return strayLines_; }

    // What the bytes were, for telling a file that is not text.
    const std::string& head() const { return head_; }  // the first bytes, up to 4 KiB
    std::size_t nulBytes() const { return nulBytes_; }
    std::size_t firstNulLine() const { return firstNulLine_; }  // 0 when there is none

  private:
    void line(std::string_view text);

    std::vector<ProfileSection> sections_;
    std::vector<ProfileEntry> entries_;
    std::vector<ProfileStrayLine> strayLines_;
    std::string head_;
    std::string partial_;  // a line not yet ended by the pieces fed so far
    std::size_t lines_ = 0;
    std::size_t nulBytes_ = 0;
    std::size_t firstNulLine_ = 0;
};

// Integer value of Key in [Section] of a whole file's text, as Profile(text).readInt reads it.
int profileIntFromText(std::string_view text, std::string_view section, std::string_view key,
                       int defaultValue);

// True when two names are equal ignoring the case of ASCII letters, as the profile read
// compares section and key names.
bool profileNamesEqual(std::string_view a, std::string_view b);

}  // namespace tovrin
