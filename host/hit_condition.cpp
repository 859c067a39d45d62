/*
 * Turns the text of a hit condition, such as >5 or %3, into a test and a count, and tells whether
 * a given hit should stop. Parse keeps the count between 1 and the largest int32, and the other
 * methods rely on it: the remainder needs a divisor above 0, and the cast to int32 needs a value
 * that fits.
 */
#include <zjdwp/host/hit_condition.h>

#include <zjdwp/host/text.h>

#include <limits>

namespace zjdwp::host {
namespace {

// A count the debuggee's count modifier takes: an int32 above 0.
constexpr int64_t kMostCount = std::numeric_limits<int32_t>::max();

}  // namespace

std::optional<HitCondition> HitCondition::Parse(const std::string& given, std::string* why) {
    const std::string text = Trim(given);
    HitCondition condition;
    size_t digits = 0;
    // Longer operators are tested first; otherwise >=5 would be taken as > followed by =5 and
    // refused. A bare number, = and == all leave the test at its default.
    if (StartsWith(text, "==")) {
        digits = 2;
    } else if (StartsWith(text, ">=")) {
        condition.test = Test::AtLeast;
        digits = 2;
    } else if (StartsWith(text, ">")) {
        condition.test = Test::Above;
        digits = 1;
    } else if (StartsWith(text, "%")) {
        condition.test = Test::Every;
        digits = 1;
    } else if (StartsWith(text, "=")) {
        digits = 1;
    }
    const std::string number = Trim(text.substr(digits));
    const bool whole =
        !number.empty() && number.size() <= 10 && number.find_first_not_of("0123456789") == std::string::npos;
    // Ten digits are enough for the largest int32 and cannot overflow stoll. Text that is no whole
    // number becomes 0, which the range check refuses.
    const int64_t count = whole ? std::stoll(number) : 0;
    if (count < 1 || count > kMostCount) {
        *why = "a hit condition is N, ==N, >=N, >N or %N with N a whole number from 1 to " +
               WithThousands(kMostCount) + ", not \"" + given + "\"";
        return std::nullopt;
    }
    condition.count = count;
    return condition;
}

bool HitCondition::Stops(int64_t hit) const {
    switch (test) {
        case Test::Equal:
            return hit == count;
        case Test::AtLeast:
            return hit >= count;
        case Test::Above:
            return hit > count;
        case Test::Every:
            // With a count of 3 this stops at hits 3, 6, 9 and so on.
            return hit % count == 0;
    }
    return false;
}

std::optional<int32_t> HitCondition::DebuggeeCount() const {
    // Only a test for one exact hit can be expressed as a single count.
    if (test != Test::Equal) return std::nullopt;
    return static_cast<int32_t>(count);
}

std::string HitCondition::Text() const {
    // Indexed by the value of test, so the order must follow the declaration of Test. An equal
    // test prints as the bare number.
    const char* prefix[] = {"", ">=", ">", "%"};
    return prefix[static_cast<int>(test)] + std::to_string(count);
}

}  // namespace zjdwp::host
