// A breakpoint's hit condition: which of its hits stop. N or ==N the N-th only (the debuggee can count that
// itself, with its count modifier), >=N every hit from the N-th on, >N every hit after the N-th, %N every
// N-th. Hits are counted from 1; where the breakpoint has a condition, only the hits where it holds count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zjdwp::host {

struct HitCondition {
    enum class Test { Equal, AtLeast, Above, Every };
    Test test = Test::Equal;
    int64_t count = 1;

    // "3", "==3" (and "=3"), ">=3", ">3", "%3", blanks around allowed; nothing with *why a sentence's words
    // for any other text.
    static std::optional<HitCondition> Parse(const std::string& text, std::string* why);
    // Whether the hit-th counted hit stops.
    bool Stops(int64_t hit) const;
    // The count the debuggee keeps itself (the N-th hit only), where it can; nothing where the host counts.
    std::optional<int32_t> DebuggeeCount() const;
    // "3", ">=3", ">3", "%3".
    std::string Text() const;
};

}  // namespace zjdwp::host
