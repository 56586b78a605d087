/*
 * Checks the low-level helpers one by one: bounds-checked little-endian byte access, rounding and
 * range-checked conversion to integers, Latin-1 and UTF-8 conversion and decoding, MD5 digests,
 * atomic file replacement, and display-width padding. The AtomicFileTest fixture gives each
 * process its own temporary folder and removes it after every test, so file counts there reflect
 * only that test's writes.
 */
#include "core/util/atomicfile.h"
#include "core/util/bytes.h"
#include "core/util/charset.h"
#include "core/util/md5.h"
#include "core/util/numeric.h"
#include "core/util/textwidth.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace vro;

TEST(Bytes, LittleEndianRoundTripAndBounds)
{
    std::array<std::uint8_t, 8> buf{};
    // -2 is stored at offset 2 as four bytes, lowest first, so bytes 2 to 5 all have their high
    // bits set; reading two of them back gives 0xFFFE.
    PutLE<std::int32_t>(buf, 2, -2);
    EXPECT_EQ(buf[2], 0xFE);
    EXPECT_EQ(buf[5], 0xFF);
    EXPECT_EQ(GetI32(buf, 2), -2);
    EXPECT_EQ(GetU16(buf, 2), 0xFFFE);
    // Four bytes from offset 5 would need bytes 5 to 8 of an 8-byte buffer, one past the end, so
    // the read throws.
    EXPECT_THROW(GetU32(buf, 5), EBufferRange);
    EXPECT_THROW(PutLE<std::uint16_t>(buf, 7, 1), EBufferRange);
    // An offset of SIZE_MAX would wrap around when the width is added, and the check must still
    // catch it.
    EXPECT_THROW(GetU16(buf, SIZE_MAX), EBufferRange);
    PutF64(buf, 0, 1.5);
    EXPECT_EQ(GetF64(buf, 0), 1.5);
}

TEST(Numeric, RoundsHalvesToEvenAndRefusesWhatDoesNotFit)
{
    // Ties go to the even neighbour: 0.5 to 0, 1.5 to 2, and -2.5 to -2.
    EXPECT_EQ(RoundHalfEven(0.5), 0.0);
    EXPECT_EQ(RoundHalfEven(1.5), 2.0);
    EXPECT_EQ(RoundHalfEven(-2.5), -2.0);
    EXPECT_EQ(RoundToInt<std::int32_t>(2147483647.4), 2147483647);
    // 2147483647.6 rounds to 2147483648, one past the 32-bit maximum, so no value comes back.
    EXPECT_FALSE(RoundToInt<std::int32_t>(2147483647.6));
    EXPECT_EQ(RoundToInt<std::int32_t>(-2147483648.0), -2147483647 - 1);
    EXPECT_FALSE(RoundToInt<std::int32_t>(-2147483649.0));
    // 9.3e18 lies above the 64-bit maximum of about 9.22e18.
    EXPECT_FALSE(RoundToInt<std::int64_t>(9.3e18));
    EXPECT_FALSE(RoundToInt<std::uint16_t>(-1.0));
    EXPECT_EQ(RoundToInt<std::uint16_t>(65535.0), 65535);
    // NaN and infinity never convert.
    EXPECT_FALSE(RoundToInt<std::int32_t>(std::nan("")));
    EXPECT_FALSE(RoundToInt<std::int32_t>(INFINITY));
}

TEST(Charset, Latin1AndUtf8)
{
    // A Latin-1 byte above 0x7F becomes a two-byte UTF-8 sequence, and converts back to the single
    // byte.
    EXPECT_EQ(Latin1ToUtf8("Temp \xB0"
                           "C"),
              "Temp \xC2\xB0"
              "C");
    EXPECT_EQ(Utf8ToLatin1("Temp \xC2\xB0"
                           "C"),
              "Temp \xB0"
              "C");
    EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), "?"); // euro sign is not Latin-1
    EXPECT_EQ(Utf8ToLatin1("a\xC3"), "a?");       // truncated sequence
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));        // overlong
    EXPECT_TRUE(IsValidUtf8("\xC3\xA4\xF0\x9F\x98\x80"));
}

// Every code point at the edges of the one-, two-, three- and four-byte
// forms survives encoding and decoding; the sequences a reader must refuse
// (cut, overlong, surrogate, past U+10FFFF, a stray continuation byte) give
// -1 and step over one byte.
TEST(Charset, Utf8CodePointsRoundTripAndBadSequencesStepOneByte)
{
    for (std::uint32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        std::string s;
        AppendUtf8(s, cp);
        std::size_t len = 0;
        // len reports how many bytes the decoder consumed, and it must equal the whole encoding.
        EXPECT_EQ(DecodeUtf8(s, 0, len), static_cast<std::int32_t>(cp)) << cp;
        EXPECT_EQ(len, s.size()) << cp;
    }
    for (const char* bad : {"\xE2\x82", "\xC1\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xFF"}) {
        std::size_t len = 0;
        EXPECT_EQ(DecodeUtf8(bad, 0, len), -1) << bad;
        EXPECT_EQ(len, 1u) << bad;
    }
}

TEST(Md5, KnownDigests)
{
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("vro_atomic_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    // remove_all runs even after failed expectations, so no folder is left behind.
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesOnlyOnCommitAndLeavesNoTemporaryFiles)
{
    const fs::path f = dir_ / "a.vxrf";
    // The first write puts known content in place to compare against.
    WriteFileAtomically(f, "old");
    {
        TAtomicFile w(f);
        w.Write("new content");
        EXPECT_EQ(ReadWholeFile(f), "old"); // not yet committed
    }                                       // destroyed without Commit: abandoned
    EXPECT_EQ(ReadWholeFile(f), "old");
    {
        TAtomicFile w(f);
        // 3 << 20 is 3,145,728 bytes.
        std::string big(3 << 20, 'x');
        w.Write(big);
        w.Commit();
    }
    EXPECT_EQ(fs::file_size(f), 3u << 20);
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_))
        ++entries;
    // Only the target file remains, so no temporary file is left beside it after the commit.
    EXPECT_EQ(entries, 1);
}

TEST_F(AtomicFileTest, FailsClearlyWhenTheFolderIsMissing)
{
    // A missing folder fails already at construction.
    EXPECT_THROW(TAtomicFile(dir_ / "missing" / "x"), EFileWrite);
    EXPECT_THROW(ReadWholeFile(dir_ / "nothing"), std::runtime_error);
}

TEST(TextWidthTest, ColumnsCountTheCharactersShown)
{
    EXPECT_EQ(DisplayWidth("bar"), 3);
    EXPECT_EQ(DisplayWidth("\xC2\xB0"
                           "C"),
              2);                                           // °C: two bytes for the degree sign, two columns
    EXPECT_EQ(DisplayWidth("e\xCC\x81"), 1);                // e with a combining acute accent
    // Each of the two wide characters takes two columns.
    EXPECT_EQ(DisplayWidth("\xE6\x97\xA5\xE6\x9C\xAC"), 4); // two wide characters
    EXPECT_EQ(DisplayWidth(""), 0);
    // Padding: by columns; a wider text is never cut.
    EXPECT_EQ(PadToWidth("\xC2\xB0"
                         "C",
                         5),
              "\xC2\xB0"
              "C   ");
    // true pads on the left, which aligns the text to the right.
    EXPECT_EQ(PadToWidth("12", 5, true), "   12");
    EXPECT_EQ(PadToWidth("toolong", 3), "toolong");
    // Malformed bytes still take a column each instead of failing.
    EXPECT_GE(DisplayWidth("a\xFF"), 2);
}
