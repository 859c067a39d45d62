// The UTF-8 codec on text of each width, beside memcpy of the UTF-8 bytes. Encode turns wide text into the
// wire's UTF-8, decode turns the wire's bytes back into wide text; bytes are the UTF-8 bytes, items are
// characters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/micro/floor.h"
#include "core/utf8.h"

namespace zjdwp::bench {
namespace {

// `count` characters stepping through [first, first + span): every character has the same UTF-8 width.
std::wstring Text(char32_t first, char32_t span, int64_t count) {
    std::wstring text;
    for (int64_t i = 0; i < count; ++i)
        text += static_cast<wchar_t>(first + static_cast<char32_t>(i * 7) % span);
    return text;
}

struct Alphabet {
    const char* name;
    char32_t first;
    char32_t span;
};

// Letters and digits (1 byte), Cyrillic (2 bytes), CJK (3 bytes), emoji above U+FFFF (4 bytes).
constexpr Alphabet kAlphabets[] = {{"ascii", 0x30, 0x4B},
                                   {"two_byte", 0x410, 0x40},
                                   {"three_byte", 0x4E00, 0x1000},
                                   {"above_ffff", 0x1F600, 0x50}};

Bytes Utf8Of(const std::wstring& text) {
    const std::string utf8 = EncodeUtf8(text.data(), text.size());
    return Bytes(utf8.begin(), utf8.end());
}

// Text above U+FFFF as a JVM writes it: each character as its two surrogates of three bytes each.
Bytes SurrogatePairsOf(const std::wstring& text) {
    Bytes out;
    for (wchar_t unit : text) {
        const char32_t c = static_cast<char32_t>(unit) - 0x10000;
        for (const char32_t half : {0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)}) {
            out.push_back(static_cast<uint8_t>(0xE0 | (half >> 12)));
            out.push_back(static_cast<uint8_t>(0x80 | ((half >> 6) & 0x3F)));
            out.push_back(static_cast<uint8_t>(0x80 | (half & 0x3F)));
        }
    }
    return out;
}

void Encode(benchmark::State& state, Alphabet alphabet) {
    const std::wstring text = Text(alphabet.first, alphabet.span, state.range(0));
    for (auto _ : state) {
        std::string utf8 = EncodeUtf8(text.data(), text.size());
        benchmark::DoNotOptimize(utf8.data());
    }
    SetRates(state, Utf8Of(text).size(), state.range(0));
}

void Decode(benchmark::State& state, const Bytes& utf8, int64_t characters) {
    for (auto _ : state) {
        std::wstring text = DecodeUtf8(utf8.data(), utf8.size());
        benchmark::DoNotOptimize(text.data());
    }
    SetRates(state, utf8.size(), characters);
}

void DecodeText(benchmark::State& state, Alphabet alphabet) {
    Decode(state, Utf8Of(Text(alphabet.first, alphabet.span, state.range(0))), state.range(0));
}

void DecodePairs(benchmark::State& state, Alphabet alphabet) {
    Decode(state, SurrogatePairsOf(Text(alphabet.first, alphabet.span, state.range(0))), state.range(0));
}

void Floor(benchmark::State& state, Alphabet alphabet) {
    CopyFloor(state, Utf8Of(Text(alphabet.first, alphabet.span, state.range(0))), state.range(0));
}

void PairsFloor(benchmark::State& state, Alphabet alphabet) {
    CopyFloor(state, SurrogatePairsOf(Text(alphabet.first, alphabet.span, state.range(0))), state.range(0));
}

// 32 characters is a name or signature, 1024 a long value shown as text.
void RegisterAll() {
    for (const Alphabet& alphabet : kAlphabets) {
        const std::string name = alphabet.name;
        benchmark::RegisterBenchmark(("utf8/encode/" + name).c_str(), Encode, alphabet)->Arg(32)->Arg(1024);
        benchmark::RegisterBenchmark(("utf8/decode/" + name).c_str(), DecodeText, alphabet)
            ->Arg(32)
            ->Arg(1024);
        benchmark::RegisterBenchmark(("utf8/memcpy/" + name).c_str(), Floor, alphabet)->Arg(32)->Arg(1024);
    }
    const Alphabet& above = kAlphabets[3];
    benchmark::RegisterBenchmark("utf8/decode/surrogate_pairs", DecodePairs, above)->Arg(32)->Arg(1024);
    benchmark::RegisterBenchmark("utf8/memcpy/surrogate_pairs", PairsFloor, above)->Arg(32)->Arg(1024);
}

const bool kRegistered = (RegisterAll(), true);

}  // namespace
}  // namespace zjdwp::bench
