/*
 * Turns the files of a route into UTF-8 text and finds them on disk. decodeText settles the
 * encoding in a fixed order: a byte-order mark, then a declared name looked up in kEncodings after
 * normalName, then strict UTF-8 and last CP932. Every choice goes through convert, which checks
 * UTF-8 itself and hands the rest to iconv or, on Windows, to convertUnicode and the system code
 * pages. splitLines returns views into the decoded text, so that text must outlive them.
 * readFileBytes and findFile read and locate the files, matching each folder name without regard
 * to case when the exact one is absent.
 */
#include "route/source_text.h"

#include "common/utf8_path.h"
#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace tovrin::route {
namespace {

// Strict check: refuses truncated sequences, overlong forms, encoded surrogates and code points
// past 0x10FFFF. For example "\xE0\x80\x80" builds cp 0 with n 2 and fails the cp < 0x800 test.
bool validUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // end - p also counts the lead byte, so a lead needing n continuation bytes needs at least
        // n + 1 bytes left; exactly n means the text ends inside the sequence.
        if (end - p <= n) return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Two-byte overlongs are already excluded because the lead range starts at 0xC2; this
        // catches the three- and four-byte ones and any value in the surrogate range.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

// Lower case without '-', '_' and spaces: "Shift_JIS" and "shift-jis" are one name.
std::string normalName(std::string_view name) {
    std::string n;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return n;
}

// iconvName is what convert is called with; shown is what SourceText::encoding reports. Several
// spellings share one pair.
struct KnownEncoding {
    const char* normal;  // normalName of an accepted spelling
    const char* iconvName;
    const char* shown;
};

// Entries are compared against normalName's output, so each normal field must already be lower
// case without '-', '_' or space, or it can never match. The two ASCII names use the UTF-8 path,
// which also accepts multibyte UTF-8.
constexpr KnownEncoding kEncodings[] = {
    {"utf8", "UTF-8", "UTF-8"},
    {"shiftjis", "CP932", "Shift_JIS"},
    {"sjis", "CP932", "Shift_JIS"},
    {"cp932", "CP932", "Shift_JIS"},
    {"ms932", "CP932", "Shift_JIS"},
    {"windows31j", "CP932", "Shift_JIS"},
    {"xsjis", "CP932", "Shift_JIS"},
    {"eucjp", "EUC-JP", "EUC-JP"},
    {"utf16", "UTF-16LE", "UTF-16LE"},
    {"utf16le", "UTF-16LE", "UTF-16LE"},
    {"utf16be", "UTF-16BE", "UTF-16BE"},
    {"utf32", "UTF-32LE", "UTF-32LE"},
    {"utf32le", "UTF-32LE", "UTF-32LE"},
    {"utf32be", "UTF-32BE", "UTF-32BE"},
    {"iso88591", "ISO-8859-1", "ISO-8859-1"},
    {"latin1", "ISO-8859-1", "ISO-8859-1"},
    {"windows1252", "CP1252", "Windows-1252"},
    {"cp1252", "CP1252", "Windows-1252"},
    {"usascii", "UTF-8", "UTF-8"},
    {"ascii", "UTF-8", "UTF-8"},
};

const KnownEncoding* lookup(std::string_view name) {
    const std::string n = normalName(name);
    for (const KnownEncoding& e : kEncodings)
        if (n == e.normal) return &e;
    return nullptr;
}

#if defined(_WIN32)
// Windows has no iconv: UTF-16 and UTF-32 are decoded here, the code pages by the system.
std::optional<std::string> convertUnicode(std::string_view bytes, int unit, bool bigEndian) {
    // A byte count that is not a multiple of the unit means a cut-off last character, and the text
    // is refused.
    if (bytes.size() % static_cast<std::size_t>(unit) != 0) return std::nullopt;
    // Builds one code unit with the most significant byte first. For little-endian the unit's last
    // byte is read first: bytes 41 00 give i=0 -> 0x00, i=1 -> 0x41, so v = 0x0041.
    auto read = [&](std::size_t at) {
        char32_t v = 0;
        for (int i = 0; i < unit; ++i) {
            const auto b = static_cast<unsigned char>(
                bytes[at + static_cast<std::size_t>(bigEndian ? i : unit - 1 - i)]);
            v = (v << 8) | b;
        }
        return v;
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(unit)) {
        char32_t c = read(at);
        // A high surrogate must be followed by a low one. For example 0xD83D then 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit == 2 && c >= 0xD800 && c < 0xDC00) {
            at += 2;
            if (at >= bytes.size()) return std::nullopt;
            const char32_t low = read(at);
            if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        } else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            return std::nullopt;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Bytes in one of the known encodings, to UTF-8; nullopt when they do not decode.
std::optional<std::string> convert(std::string_view bytes, const char* from) {
    if (std::strcmp(from, "UTF-8") == 0) {
        if (!validUtf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    if (std::strcmp(from, "UTF-16LE") == 0) return convertUnicode(bytes, 2, false);
    if (std::strcmp(from, "UTF-16BE") == 0) return convertUnicode(bytes, 2, true);
    if (std::strcmp(from, "UTF-32LE") == 0) return convertUnicode(bytes, 4, false);
    if (std::strcmp(from, "UTF-32BE") == 0) return convertUnicode(bytes, 4, true);
    UINT codePage = 0;
    if (std::strcmp(from, "CP932") == 0)
        codePage = 932;
    else if (std::strcmp(from, "EUC-JP") == 0)
        codePage = 20932;
    else if (std::strcmp(from, "ISO-8859-1") == 0)
        codePage = 28591;
    else if (std::strcmp(from, "CP1252") == 0)
        codePage = 1252;
    else
        return std::nullopt;
    // Empty input returns here. A zero-length call would yield 0, and the n <= 0 test below would
    // treat that as a decoding failure.
    if (bytes.empty()) return std::string();
    const int size = static_cast<int>(bytes.size());
    // The first call only measures. MB_ERR_INVALID_CHARS makes bytes that are invalid in the code
    // page fail the call instead of being replaced.
    const int n =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n);
    const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
    return out;
}
#else
// Bytes in an encoding iconv knows, to UTF-8; nullopt when they do not decode.
std::optional<std::string> convert(std::string_view bytes, const char* from) {
    if (std::strcmp(from, "UTF-8") == 0) {
        if (!validUtf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // The buffer starts at twice the input plus slack and doubles on E2BIG. done keeps the bytes
    // already written, and iconv has advanced in and inLeft, so the next pass resumes where it
    // stopped.
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t done = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* o = out.data() + done;
        std::size_t outLeft = out.size() - done;
        const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        done = out.size() - outLeft;
        // Any return other than -1 means all the input was converted.
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false;  // an invalid or incomplete sequence
        break;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}
#endif

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// No range check happens here; the caller passes a valid code point. Example: 0xE9 gives 0xC0 | 3
// = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool knownEncoding(std::string_view name) { return lookup(name) != nullptr; }

std::optional<SourceText> decodeText(std::string_view bytes,
                                     const std::optional<std::string>& declared,
                                     std::string* why) {
    SourceText out;
    std::optional<std::string> text;
    struct Mark {
        std::string_view bytes;
        const char* iconvName;
        const char* shown;
    };
    // UTF-32 LE before UTF-16 LE: its mark begins with the other's.
    static const Mark kMarks[] = {
        {std::string_view("\xEF\xBB\xBF", 3), "UTF-8", "UTF-8 (BOM)"},
        {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32LE", "UTF-32LE (BOM)"},
        {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32BE", "UTF-32BE (BOM)"},
        {std::string_view("\xFF\xFE", 2), "UTF-16LE", "UTF-16LE (BOM)"},
        {std::string_view("\xFE\xFF", 2), "UTF-16BE", "UTF-16BE (BOM)"},
    };
    // The first matching mark decides, and its bytes are cut off before converting. If those bytes
    // then fail to decode, the result is an error; there is no fallback to the declared encoding
    // or to a guess.
    for (const Mark& m : kMarks) {
        if (!startsWith(bytes, m.bytes)) continue;
        text = convert(bytes.substr(m.bytes.size()), m.iconvName);
        out.encoding = m.shown;
        if (!text) {
            if (why) *why = std::string("the file starts with the mark of ") + m.shown +
                            " but its bytes do not decode as that";
            return std::nullopt;
        }
        break;
    }
    // A declaration counts only when no mark decided. An unknown name is an error rather than a
    // reason to guess.
    if (!text && declared) {
        const KnownEncoding* e = lookup(*declared);
        if (e == nullptr) {
            if (why) *why = "the encoding \"" + *declared + "\" is not one the reader knows";
            return std::nullopt;
        }
        text = convert(bytes, e->iconvName);
        out.encoding = e->shown;
        if (!text) {
            if (why) *why = std::string("the bytes do not decode as ") + e->shown +
                            ", the encoding the file declares";
            return std::nullopt;
        }
    }
    // Only the guessing path sets guessed. Pure ASCII always passes the UTF-8 test, so CP932 is
    // tried only for bytes that are not valid UTF-8.
    if (!text) {
        out.guessed = true;
        text = convert(bytes, "UTF-8");
        out.encoding = "UTF-8";
        if (!text) {
            text = convert(bytes, "CP932");
            out.encoding = "Shift_JIS";
        }
        if (!text) {
            if (why) *why = "the bytes decode neither as UTF-8 nor as Shift_JIS";
            return std::nullopt;
        }
    }
    // Drops every NUL left after decoding, whichever path decided, so the readers never see one.
    text->erase(std::remove(text->begin(), text->end(), '\0'), text->end());
    out.text = std::move(*text);
    return out;
}

// Each of CR LF, LF and a lone CR ends one line. For example "a\n\nb" gives "a", "", "b", and
// "\r\r\n" gives two empty lines. Empty text gives no lines.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(begin, i - begin));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    if (begin < text.size()) lines.push_back(text.substr(begin));
    return lines;
}

// Any error from status is reported as "there is no such file". Binary mode keeps the bytes
// untranslated for decodeText.
std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string* why) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        if (why) *why = "there is no such file";
        return std::nullopt;
    }
    if (std::filesystem::is_directory(status)) {
        if (why) *why = "it is a folder";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why) *why = "it cannot be opened";
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only badbit counts as a failure, because reaching the end of the file is the normal way the
    // copy stops.
    if (in.bad()) {
        if (why) *why = "it cannot be read";
        return std::nullopt;
    }
    return bytes;
}

namespace {

// Compares byte by byte after std::tolower, and only when the lengths are equal.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Empty parts are dropped, so "a//b\c" becomes a, b, c. A leading separator starts from the
// filesystem root instead of folder. Example: "Data\track.csv" finds folder/data/Track.CSV when
// only that spelling exists.
std::optional<std::filesystem::path> findFile(const std::filesystem::path& folder,
                                              std::string_view relative) {
    namespace fs = std::filesystem;
    std::vector<std::string> parts;
    std::string part;
    for (char c : relative) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    // A name that is empty or made only of separators names no file.
    if (parts.empty()) return std::nullopt;
    const bool absolute = !relative.empty() && (relative[0] == '/' || relative[0] == '\\');
    fs::path at = absolute ? fs::path("/") : folder;
    std::error_code ec;
    for (const std::string& p : parts) {
        // "." and ".." are appended without any lookup.
        if (p == "." || p == "..") {
            at /= p;
            continue;
        }
        fs::path exact = at / sim::pathFromUtf8(p);
        if (fs::exists(exact, ec)) {
            at = exact;
            continue;
        }
        std::optional<fs::path> found;
        // An empty folder is listed as the current one. If the listing fails, ec stops the loop
        // and the part counts as not found. When several entries differ only in case, the first in
        // directory order wins.
        for (fs::directory_iterator it(at.empty() ? fs::path(".") : at, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (sameIgnoringCase(sim::pathToUtf8(it->path().filename()), p)) {
                found = it->path();
                break;
            }
        }
        if (!found) return std::nullopt;
        at = *found;
    }
    // A match that is a folder, or that cannot be checked, gives nullopt.
    if (!fs::is_regular_file(at, ec)) return std::nullopt;
    return at;
}

}  // namespace tovrin::route
