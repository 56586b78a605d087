/*
 * Converts text between ISO-8859-1 and UTF-8 and checks UTF-8. DecodeUtf8 is the one decoder:
 * Utf8ToLatin1 and IsValidUtf8 walk their input by the length it reports, which is 1 on a bad
 * byte, so both always advance and finish. Latin1ToUtf8 and AppendUtf8 encode without checks.
 */
#include "core/util/charset.h"

#include <cstdint>

namespace vro {

std::string Latin1ToUtf8(std::string_view latin1)
{
    std::string out;
    // Room for one extra byte per eighth of the input; the string simply grows when more bytes lie
    // above 0x7F.
    out.reserve(latin1.size() + latin1.size() / 8);
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // A byte from 0x80 up becomes two: 0xE9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 |
            // 0x29).
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes below U+10000: U+20AC gives 0xE2, 0x82 and 0xAC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::int32_t DecodeUtf8(std::string_view s, std::size_t i, std::size_t& len)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    len = 1;
    if (b0 < 0x80)
        return b0;
    int n;
    std::int32_t cp;
    if ((b0 & 0xE0) == 0xC0) {
        n = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3;
        cp = b0 & 0x07;
    } else
        return -1;
    // The sequence needs n continuation bytes after s[i]; fewer left means a cut sequence.
    if (s.size() - i <= static_cast<std::size_t>(n))
        return -1;
    for (int k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point for each length, indexed by n: a value that fits a shorter form is
    // rejected as overlong, so C0 80, which decodes to 0, fails.
    static constexpr std::int32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    len = static_cast<std::size_t>(n) + 1;
    return cp;
}

std::string Utf8ToLatin1(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len;
        const std::int32_t cp = DecodeUtf8(utf8, i, len);
        // A bad byte yields -1 and len 1, so it turns into one '?' and decoding goes on at the
        // next byte.
        out.push_back(cp >= 0 && cp <= 0xFF ? static_cast<char>(cp) : '?');
        i += len;
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len;
        if (DecodeUtf8(bytes, i, len) < 0)
            return false;
        i += len;
    }
    return true;
}

} // namespace vro
