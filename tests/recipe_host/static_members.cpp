/*
 * Names each static member as an argument for a const T& parameter, which needs the member to have
 * a definition and not just a value. The macros turn each row of static_members.inc and each
 * built-in kind into a call on one Binder, which counts the members and collects a line for each
 * check that did not hold. BindStaticMembers then hands out the count and those lines, an empty
 * list meaning that everything held.
 */
#include "static_members.h"

#include <zjdwp/zjdwp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace {

// Text constants are compared by their text: the DLL's copy of a literal is not the host's.
bool Same(const wchar_t* left, const wchar_t* right) {
    // A null on either side counts as different, even when both are null.
    return left && right && std::wcscmp(left, right) == 0;
}
// Elements are compared through the overload for texts above; the arithmetic one below is declared
// too late to be found from here.
template <class T, size_t N>
bool Same(const std::array<T, N>& left, const std::array<T, N>& right) {
    for (size_t i = 0; i < N; ++i)
        if (!Same(left[i], right[i])) return false;
    return true;
}
// Limited to arithmetic types, so that a pointer is not compared by its address here.
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
bool Same(T left, T right) {
    return left == right;
}

class Binder {
  public:
    // As EXPECT_EQ takes them: both by reference.
    template <class T>
    void ExpectSame(const char* name, const T& actual, const T& expected) {
        if (!Same(actual, expected)) m_failures.push_back(std::string(name) + " is not what its header says");
    }

    template <class T>
    void Constant(const char* name, const T& constant, const T& expected) {
        ++m_bound;
        std::vector<T> seen;
        seen.push_back(constant);
        // The two are equal, so std::max returns its first argument: larger refers to the member
        // itself, not to the copy in the vector.
        const T& larger = std::max(constant, seen.front());
        if (std::find(seen.begin(), seen.end(), constant) == seen.end())
            m_failures.push_back(std::string(name) + " was not found where it was pushed");
        ExpectSame(name, constant, expected);
        ExpectSame(name, larger, expected);
    }

    // A member the library defines (a text, a setting): bound, and found where it was pushed.
    template <class T>
    void Data(const char* name, const T& member) {
        ++m_bound;
        // Holds addresses, so T needs neither a copy nor an operator==.
        std::vector<const T*> seen;
        seen.push_back(&member);
        if (std::find(seen.begin(), seen.end(), &member) == seen.end())
            m_failures.push_back(std::string(name) + " was not found where it was pushed");
    }

    std::vector<std::string> Failures() const { return m_failures; }
    int Bound() const { return m_bound; }

  private:
    std::vector<std::string> m_failures;
    int m_bound = 0;
};

}  // namespace

// A copy made as a constant expression is what the header says; a protected member is reached from a class
// derived from its own, as a host's subclass would.
#define ZJDWP_PUBLIC_CONSTANT(type, member)                          \
    {                                                                \
        constexpr auto expected = type::member;                      \
        binder.Constant(#type "::" #member, type::member, expected); \
    }
// The public macro expands to a block in braces, which serves here as the body of Bind; inside
// Reach the protected member is accessible.
#define ZJDWP_PROTECTED_CONSTANT(type, member)                                   \
    {                                                                            \
        struct Reach : type {                                                    \
            static void Bind(Binder& binder) ZJDWP_PUBLIC_CONSTANT(type, member) \
        };                                                                       \
        Reach::Bind(binder);                                                     \
    }
#define ZJDWP_PUBLIC_DATA(type, member) binder.Data(#type "::" #member, type::member);
#define ZJDWP_PROTECTED_DATA(type, member)                                                      \
    {                                                                                           \
        struct Reach : type {                                                                   \
            static void Bind(Binder& binder) { binder.Data(#type "::" #member, type::member); } \
        };                                                                                      \
        Reach::Bind(binder);                                                                    \
    }
// Pastes access and kind into a macro name: PROTECTED and DATA give ZJDWP_PROTECTED_DATA.
#define ZJDWP_STATIC_MEMBER(type, member, where, access, kind) ZJDWP_##access##_##kind(type, member)
// Binds two members for each kind: Kind of the type class and Kind of the value class.
#define ZJDWP_KIND_MEMBERS(kind, value, stem, name, attributes, typeBase, valueBase) \
    ZJDWP_PUBLIC_CONSTANT(JZemlo##stem##Type, Kind)                                  \
    ZJDWP_PUBLIC_CONSTANT(JZemlo##stem, Kind)

std::vector<std::string> BindStaticMembers(int* bound) {
    // The macros refer to this variable by name, so it must stay binder.
    Binder binder;
#include "static_members.inc"
    ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_MEMBERS)
    *bound = binder.Bound();
    return binder.Failures();
}
