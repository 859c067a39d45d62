/*
 * Checks the conversions between UTF-8 and UTF-16, UTF-32 or wchar_t text, and the function that
 * shortens text without splitting a surrogate pair. Tables pair UTF-8 bytes with the text expected
 * in each width: well-formed cases run in both directions, ill-formed ones are only decoded. Small
 * helpers copy the input into a block of its exact size, call the conversion, and turn results
 * into hex so that a failure can be read. Two tests with random input then check what tables
 * cannot cover: round trips, and agreement between the widths.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>

using namespace zjdwp;

namespace {

// Takes the bytes as numbers, so that a zero byte can be part of the string; a string literal
// would end there on conversion.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Decodes from a heap block of exactly the input's size, so that AddressSanitizer sees any read past it.
template <class Unit>
std::basic_string<Unit> Decode(const std::string& utf8) {
    // For empty input this is still a valid pointer that is not null; null has a test of its own.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[utf8.size()]);
    for (size_t i = 0; i < utf8.size(); ++i) exact[i] = static_cast<unsigned char>(utf8[i]);
    return DecodeUtf8As<Unit>(exact.get(), utf8.size());
}

// The counterpart of Decode, again with a block of the exact size. The string's own buffer has a
// terminator after the last unit, which would hide a read one past the end.
template <class Unit>
std::string Encode(const std::basic_string<Unit>& text) {
    std::unique_ptr<Unit[]> exact(new Unit[text.size()]);
    for (size_t i = 0; i < text.size(); ++i) exact[i] = text[i];
    return EncodeUtf8As(exact.get(), text.size());
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, since a plain char may be negative from 0x80 up, and the shift below would then
    // give a negative index.
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Writes each unit in hex, without padding. U+1F600 reads 1F600 in UTF-32 and D83D DE00 in UTF-16,
// so the output shows how many units there are as well as their values.
template <class Text>
std::string Units(const Text& text) {
    std::string out;
    // Enough for the longest piece: a space, eight hex digits and the terminator make 10.
    char buffer[16];
    for (auto unit : text) {
        snprintf(buffer, sizeof buffer, "%s%X", out.empty() ? "" : " ",
                 static_cast<unsigned>(static_cast<uint32_t>(unit)));
        out += buffer;
    }
    return out;
}

// The compiler writes each expected text in all three widths.
#define TEXT(s) U##s, u##s, L##s

// One text in UTF-8 and in the three widths. The wide form is compared only for the well-formed
// cases.
struct Case {
    std::string utf8;
    std::u32string utf32;
    std::u16string utf16;
    std::wstring wide;
};

// Holds the first and last character of each sequence length, such as U+0080 and U+07FF for two
// bytes, and the neighbours of the surrogate gap, U+D7FF and U+E000. As an example of the bit
// layout, U+20AC splits into 0010, 000010 and 101100, which gives E2 82 AC. The text with a zero
// character is spelled out unit by unit, because a literal would end at the zero.
const Case kWellFormed[] = {
    {"", TEXT("")},
    {"$Ruvano/Procedure/APP/CALC_TOTAL", TEXT("$Ruvano/Procedure/APP/CALC_TOTAL")},
    {Bytes({0x00, 0x41}), {U'\0', U'A'}, {u'\0', u'A'}, {L'\0', L'A'}},
    {"\x7F", TEXT("\x7F")},
    {"\xC2\x80", TEXT("\u0080")},
    {"\xC3\xA9t\xC3\xA9", TEXT("\u00E9t\u00E9")},
    {"\xDF\xBF", TEXT("\u07FF")},
    {"\xE0\xA0\x80", TEXT("\u0800")},
    {"\xE2\x82\xAC", TEXT("\u20AC")},
    {"\xED\x9F\xBF", TEXT("\uD7FF")},
    {"\xEE\x80\x80", TEXT("\uE000")},
    {"\xEF\xBF\xBD", TEXT("\uFFFD")},
    {"\xEF\xBF\xBF", TEXT("\uFFFF")},
    {"\xF0\x90\x80\x80", TEXT("\U00010000")},
    {"\xF0\x9F\x98\x80", TEXT("\U0001F600")},
    {"\xF4\x8F\xBF\xBF", TEXT("\U0010FFFF")},
    // Non-ASCII at each place around the eight-byte steps of the ASCII run.
    {"abcdefg\xC3\xA9", TEXT("abcdefg\u00E9")},
    {"abcdefgh\xC3\xA9", TEXT("abcdefgh\u00E9")},
    {"abcdefghi\xC3\xA9jklmnopqrstuvw", TEXT("abcdefghi\u00E9jklmnopqrstuvw")},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E: \xF0\x9F\x98\x80 x", TEXT("\u65E5\u672C\u8A9E: \U0001F600 x")},
};

TEST(Utf8Test, EncodesWellFormedTextOfEveryWidth) {
    for (const Case& c : kWellFormed) {
        SCOPED_TRACE(Hex(c.utf8));
        EXPECT_EQ(Hex(Encode(c.utf32)), Hex(c.utf8));
        EXPECT_EQ(Hex(Encode(c.utf16)), Hex(c.utf8));
        // wchar_t goes through the plain function, which must agree with the templates whichever
        // width the platform gives it.
        EXPECT_EQ(Hex(EncodeUtf8(c.wide.data(), c.wide.size())), Hex(c.utf8));
    }
}

TEST(Utf8Test, DecodesWellFormedUtf8ToEveryWidth) {
    for (const Case& c : kWellFormed) {
        SCOPED_TRACE(Hex(c.utf8));
        EXPECT_EQ(Units(Decode<char32_t>(c.utf8)), Units(c.utf32));
        EXPECT_EQ(Units(Decode<char16_t>(c.utf8)), Units(c.utf16));
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.utf8.data());
        EXPECT_EQ(Units(DecodeUtf8(bytes, c.utf8.size())), Units(c.wide));
    }
}

// A proper pair is one character: D83D DE00 is 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. Any other
// surrogate becomes U+FFFD, EF BF BD, and uses up only its own unit, so in D800 D83D DE00 the pair
// after the stray unit is still read whole.
TEST(Utf8Test, Utf16UnitsThatAreNoCharacterBecomeReplacement) {
    struct {
        std::u16string text;
        std::string utf8;
    } const cases[] = {
        {{0xD83D, 0xDE00}, Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {{0xDBFF, 0xDFFF}, Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {{0xD800}, Bytes({0xEF, 0xBF, 0xBD})},                            // high surrogate at the end
        {{0xD800, u'A'}, Bytes({0xEF, 0xBF, 0xBD, 0x41})},                // high surrogate, no low one
        {{0xDC00, u'A'}, Bytes({0xEF, 0xBF, 0xBD, 0x41})},                // low surrogate alone
        {{0xDE00, 0xD83D}, Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},  // pair in the wrong order
        {{0xD800, 0xD83D, 0xDE00}, Bytes({0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80})},
        {{u'a', 0xDFFF, u'b'}, Bytes({0x61, 0xEF, 0xBF, 0xBD, 0x62})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Units(c.text));
        EXPECT_EQ(Hex(Encode(c.text)), Hex(c.utf8));
    }
}

// Each unit is judged alone and gives exactly one U+FFFD if it is a surrogate or above U+10FFFF.
// 0x110000 is the first value past the limit, and the two largest values catch a comparison made
// with the wrong sign.
TEST(Utf8Test, Utf32UnitsThatAreNoCharacterBecomeReplacement) {
    struct {
        std::u32string text;
        std::string utf8;
    } const cases[] = {
        {{0xD800}, Bytes({0xEF, 0xBF, 0xBD})},
        {{0xDFFF}, Bytes({0xEF, 0xBF, 0xBD})},
        // In UTF-32 two surrogate units are still no pair.
        {{0xD83D, 0xDE00}, Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},
        {{0x110000}, Bytes({0xEF, 0xBF, 0xBD})},
        {{u'a', 0x7FFFFFFF, u'b'}, Bytes({0x61, 0xEF, 0xBF, 0xBD, 0x62})},
        {{0xFFFFFFFF}, Bytes({0xEF, 0xBF, 0xBD})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Units(c.text));
        EXPECT_EQ(Hex(Encode(c.text)), Hex(c.utf8));
    }
}

TEST(Utf8Test, NegativeWideUnitIsNoCharacter) {
    if (sizeof(wchar_t) != 4) GTEST_SKIP() << "wchar_t is UTF-16 here";
    // The second value has 0x41 in its low bits, so code that dropped the high bits would write an
    // A instead of the replacement.
    const wchar_t text[] = {static_cast<wchar_t>(-1), static_cast<wchar_t>(0x80000041)};
    EXPECT_EQ(Hex(EncodeUtf8(text, 2)), "EF BF BD EF BF BD");
}

TEST(Utf8Test, ACutKeepsSurrogatePairsWhole) {
    // most is the number of units allowed, kept the number that may stay.
    struct Case {
        const char* what;
        std::u16string text;
        size_t most;
        size_t kept;
    };
    // In ab, pair, c the units are a, b, D83D, DE00, c. A cut at 3 would fall between the halves
    // and moves back to 2, while a cut at 4 keeps the pair whole. A lone surrogate has no partner
    // to lose, so it does not move the cut.
    const std::u16string pair = u"\U0001F600";  // D83D DE00
    const Case cases[] = {
        {"shorter than the cut", u"abc", 5, 3},
        {"as long as the cut", u"abc", 3, 3},
        {"plain units", u"abcdef", 4, 4},
        {"cut inside a pair", u"ab" + pair + u"c", 3, 2},
        {"cut after a pair", u"ab" + pair + u"c", 4, 4},
        {"cut before a pair", u"ab" + pair + u"c", 2, 2},
        {"a pair at the start", pair + u"c", 1, 0},
        {"nothing kept", u"abc", 0, 0},
        {"a lone high surrogate at the cut", std::u16string(u"ab") + char16_t(0xD83D) + u"cd", 3, 3},
        {"a lone low surrogate after the cut", std::u16string(u"ab") + char16_t(0xDE00) + u"cd", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WholeCharactersIn(c.text.data(), c.text.size(), c.most), c.kept);
    }
    // In UTF-32 every unit is a whole character, surrogate values included.
    const std::u32string wide = U"ab\U0001F600c";
    // Here the character above U+FFFF is a single unit, so 3 units are a, b and that character.
    EXPECT_EQ(WholeCharactersIn(wide.data(), wide.size(), 3), 3u);
    // The same two values in UTF-16 would be a pair, and the cut at 2 would move back to 1.
    const char32_t halves[] = {U'a', 0xD83D, 0xDE00};
    EXPECT_EQ(WholeCharactersIn(halves, 3, 2), 2u);
}

// One U+FFFD per maximal subpart, as in the Unicode standard's tables 3-8 to 3-11.
const Case kIllFormed[] = {
    // Truncated at the end of the input.
    {"\xC3", TEXT("\uFFFD")},
    {"a\xE2\x82", TEXT("a\uFFFD")},
    {"\xF0\x9F\x98", TEXT("\uFFFD")},
    {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", TEXT("\uFFFD\uFFFD\uFFFD\uFFFDA")},
    {"\xE2\x82\x41", TEXT("\uFFFDA")},
    // Lone continuation bytes.
    {"\x80", TEXT("\uFFFD")},
    {"\xBF\x80\x41", TEXT("\uFFFD\uFFFDA")},
    {"\xC3\xA9\xA9", TEXT("\u00E9\uFFFD")},
    {"\x80zemlo_units", TEXT("\uFFFDzemlo_units")},  // caught by the eight-byte ASCII step
    // Overlong forms, among them modified UTF-8's C0 80 for U+0000.
    {"\xC0\x80", TEXT("\uFFFD\uFFFD")},
    {"\xC1\xBF", TEXT("\uFFFD\uFFFD")},
    {"\xE0\x80\x80", TEXT("\uFFFD\uFFFD\uFFFD")},
    {"\xE0\x9F\xBF", TEXT("\uFFFD\uFFFD\uFFFD")},
    {"\xF0\x8F\xBF\xBF", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD")},
    {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA")},
    // Leads that start no sequence, and values above U+10FFFF.
    {"\xF5\x80\x80\x80", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD")},
    {"\xFE\xFF", TEXT("\uFFFD\uFFFD")},
    {"\xF4\x90\x80\x80", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD")},
    {"\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA\uFFFD\uFFFDB")},
    // Surrogates encoded alone.
    {"\xED\xA0\x80", TEXT("\uFFFD\uFFFD\uFFFD")},
    {"\xED\xBF\xBF\xED\xA0\x80", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},  // low before high
    {"\xED\xAF\x41", TEXT("\uFFFD\uFFFDA")},
    {"\xED\xA0\xBD\xED\xB8", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},            // pair cut short
    {"\xED\xA0\xBD\xED\xA0\x80", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},  // two highs
    {"\xED\xA0\xBD\xED\x9F\xBF", TEXT("\uFFFD\uFFFD\uFFFD\uD7FF")},              // high, then no low one
    {"\xED\xA0\xBD\xEE\xB8\x80", TEXT("\uFFFD\uFFFD\uFFFD\uEE00")},
    {"\xED\xB8\x80\xED\xB8\x80", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},  // two lows
    {"\xED\xA0\x41\xED\xB8\x80", TEXT("\uFFFD\uFFFDA\uFFFD\uFFFD\uFFFD")},
    {"\xED\xA0\xBD\xED\xB8\x41", TEXT("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA")},
    // A JVM's modified UTF-8 for characters above U+FFFF: the two surrogates, three bytes each.
    {"\xED\xA0\xBD\xED\xB8\x80", TEXT("\U0001F600")},
    {"\xED\xA0\x80\xED\xB0\x80", TEXT("\U00010000")},
    {"\xED\xAF\xBF\xED\xBF\xBF", TEXT("\U0010FFFF")},
    {"x\xED\xA0\xBD\xED\xB8\x80y\xED\xA0\xBD", TEXT("x\U0001F600y\uFFFD\uFFFD\uFFFD")},
};

// How many replacements appear depends on how far a sequence was valid. E2 82 41 gives one for the
// cut-off E2 82 and then A, whereas ED A0 80 gives three, since A0 may not follow ED. The
// exception is a high surrogate directly followed by a low one, three bytes each: ED A0 BD ED B8
// 80 is D83D DE00 and decodes to the one character U+1F600.
TEST(Utf8Test, DecodesIllFormedUtf8ToReplacements) {
    for (const Case& c : kIllFormed) {
        SCOPED_TRACE(Hex(c.utf8));
        EXPECT_EQ(Units(Decode<char32_t>(c.utf8)), Units(c.utf32));
        EXPECT_EQ(Units(Decode<char16_t>(c.utf8)), Units(c.utf16));
    }
}

TEST(Utf8Test, EmptyAndNullInputGiveEmptyText) {
    EXPECT_EQ(EncodeUtf8(nullptr, 0), "");
    // A null pointer gives empty text even with a count that is not zero, so the pointer has to be
    // checked before anything is read.
    EXPECT_EQ(EncodeUtf8(nullptr, 5), "");
    EXPECT_EQ(DecodeUtf8(nullptr, 0), L"");
    EXPECT_EQ(DecodeUtf8(nullptr, 5), L"");
    const unsigned char byte = 'A';
    EXPECT_EQ(DecodeUtf8(&byte, 0), L"");
}

TEST(Utf8Test, DecodeStopsAtTheCount) {
    const unsigned char bytes[] = {'a', 'b', 0xC3, 0xA9, 'c'};
    EXPECT_EQ(DecodeUtf8As<char32_t>(bytes, 1), U"a");
    // The count ends between C3 and A9. The decoder must treat C3 as cut off, although the byte
    // that would complete it is next in memory.
    EXPECT_EQ(DecodeUtf8As<char32_t>(bytes, 3), U"ab\uFFFD");
    EXPECT_EQ(DecodeUtf8As<char32_t>(bytes, 4), U"ab\u00E9");
}

char32_t RandomCharacter(std::mt19937& random) {
    // Mostly ASCII like real names, with every sequence length and the edges of the surrogate gap.
    static const uint32_t kRanges[][2] = {{0x20, 0x7E},       {0x00, 0x7F},     {0x80, 0x7FF},
                                          {0x800, 0xD7FF},    {0xE000, 0xFFFF}, {0x10000, 0x1FFFF},
                                          {0x20000, 0x10FFFF}};
    // The weights add up to 10. The first range gets 4 and the second, also ASCII, gets 1, so half
    // of the characters are ASCII.
    std::discrete_distribution<int> which({4, 1, 1, 1, 1, 1, 1});
    const auto& range = kRanges[which(random)];
    // Both ends are included, so the edge values themselves can be drawn. No range contains a
    // surrogate, which would come back as U+FFFD and break the round trip.
    return std::uniform_int_distribution<uint32_t>(range[0], range[1])(random);
}

TEST(Utf8Test, RandomTextSurvivesTheRoundTripInBothWidths) {
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        // Length 0 is possible, so empty text is among the rounds.
        std::u32string text(std::uniform_int_distribution<size_t>(0, 40)(random), U'\0');
        for (char32_t& c : text) c = RandomCharacter(random);
        SCOPED_TRACE(Units(text));
        const std::string utf8 = Encode(text);
        ASSERT_EQ(Decode<char32_t>(utf8), text);
        const std::u16string utf16 = Decode<char16_t>(utf8);
        // Going through UTF-16 must give back the same bytes, which checks the surrogate pairs in
        // both directions.
        ASSERT_EQ(Encode(utf16), utf8);
    }
}

TEST(Utf8Test, RandomBytesDecodeToValidTextThatBothWidthsAgreeOn) {
    std::mt19937 random(7);
    // Bytes drawn from the interesting leads and continuations, so that near-valid sequences are frequent.
    static const unsigned char kPool[] = {'a',  0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xAF, 0xB0, 0xBF,
                                          0xC0, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    // The upper bound is included, hence the minus one: the pool has 22 bytes, with indices 0 to
    // 21.
    std::uniform_int_distribution<size_t> pick(0, sizeof kPool - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes(std::uniform_int_distribution<size_t>(0, 24)(random), '\0');
        for (char& b : bytes) b = static_cast<char>(kPool[pick(random)]);
        SCOPED_TRACE(Hex(bytes));
        const std::u32string utf32 = Decode<char32_t>(bytes);
        const std::u16string utf16 = Decode<char16_t>(bytes);
        // Each unit of output accounts for at least one byte of input. Even in UTF-16, where a
        // character can take two units, that character took at least four bytes.
        ASSERT_LE(utf32.size(), bytes.size());
        ASSERT_LE(utf16.size(), bytes.size());
        for (char32_t c : utf32) ASSERT_TRUE(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) << Units(utf32);
        // This need not equal the original bytes, since whatever was ill-formed has become EF BF
        // BD. It is well-formed, though, so decoding it once more must change nothing.
        const std::string again = Encode(utf32);
        ASSERT_EQ(Encode(utf16), again);
        ASSERT_EQ(Decode<char32_t>(again), utf32);
    }
}

}  // namespace
