// Text encodings at the program's boundaries. Inside the program every
// string is UTF-8; recording files and the wire carry ISO-8859-1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vro {

// ISO-8859-1 bytes to UTF-8 (every byte is a code point, so this never fails).
std::string Latin1ToUtf8(std::string_view latin1);

// UTF-8 to ISO-8859-1; characters outside Latin-1 (and malformed bytes)
// become '?', so the result always has one byte per character.
std::string Utf8ToLatin1(std::string_view utf8);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of one code point (up to U+10FFFF).
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// Decodes the UTF-8 sequence that starts at s[i] (i < s.size()): the code
// point and in len the bytes it took; -1 with len = 1 for a malformed,
// overlong, cut or surrogate sequence, so a caller can step over one byte.
std::int32_t DecodeUtf8(std::string_view s, std::size_t i, std::size_t& len);

} // namespace vro
