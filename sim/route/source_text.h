// Route files as text: the bytes of a file decoded to UTF-8 by its byte-order mark, a declared
// encoding or a guess (strict UTF-8, else Shift_JIS), and cut into lines at CR LF, LF or CR.
// Every file of a route (the main one, each include, each list) is decoded on its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::route {

struct SourceText {
    std::string text;      // UTF-8, without a byte-order mark and without NUL characters
    std::string encoding;  // how it was decoded: "UTF-8", "UTF-8 (BOM)", "Shift_JIS", ...
    bool guessed = false;  // no mark and no declaration decided it
};

// Decodes a file's bytes. declared: an encoding the file names for itself (a map header's
// "utf-8", "shift_jis", ...); it wins over the guess but not over a byte-order mark. nullopt
// with *why set when the bytes do not decode or the declared name is unknown.
std::optional<SourceText> decodeText(std::string_view bytes,
                                     const std::optional<std::string>& declared,
                                     std::string* why);

// Appends a code point to UTF-8 text.
void appendUtf8(std::string& out, char32_t c);

// Whether an encoding name is one decodeText knows (case and '-'/'_' do not matter).
bool knownEncoding(std::string_view name);

// The lines of a text, without their line ends. A line end at the very end adds no empty line.
std::vector<std::string_view> splitLines(std::string_view text);

// A file's bytes; nullopt with *why set ("there is no such file", "it is a folder", ...).
std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string* why);

// The file a route names relative to a folder, as the host finds it: '\' and '/' both
// separate folders and every name is matched without regard to case when the exact one does
// not exist. nullopt when no file matches.
std::optional<std::filesystem::path> findFile(const std::filesystem::path& folder,
                                              std::string_view relative);

}  // namespace tovrin::route
