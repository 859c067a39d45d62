// How a value names its type: the type mirror's name, and for some kinds their attributes in parentheses.
#include <cstdlib>
#include <string>

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/zemlo_values.h"

using namespace zjdwp;

// Caches the type mirror's name in m_valueTypeName. The known flag is set only after both steps
// succeed, so a failed call is tried again on the next one.
int32_t JZemloValue::InitValueTypeName() {
    if (m_valueTypeNameKnown) return JResult::SUCCESS;
    JZemloType* type = nullptr;
    if (int32_t result = GetKivType(&type)) return result;
    if (int32_t result = AllocWCharStr(&m_valueTypeName, type->ZemloTypeName())) return result;
    m_valueTypeNameKnown = true;
    return JResult::SUCCESS;
}

// Fills the cache on first use, then hands out a separate allocation of the name, leaving the
// cached string with this object.
int32_t JZemloValue::ValueTypeName(wchar_t** name) {
    *name = nullptr;
    if (int32_t result = InitValueTypeName()) return result;
    return AllocWCharStr(name, m_valueTypeName);
}

// Joins name and attributes: a type named T with {10, 2} gives "T(10, 2)", and count 0 gives plain
// "T" without reading attributes.
int32_t JZemloValue::FormatTypeName(const JZemloType* type, const int32_t* attributes, int count,
                                    wchar_t** name) {
    *name = nullptr;
    return Guarded([&] {
        // A null type name becomes an empty string, since constructing a wstring from null is
        // undefined.
        std::wstring shown = type->ZemloTypeName() ? type->ZemloTypeName() : L"";
        for (int i = 0; i < count; ++i) {
            shown += i == 0 ? L"(" : L", ";
            shown += std::to_wstring(attributes[i]);
        }
        if (count > 0) shown += L")";
        return AllocWCharStr(name, shown.c_str());
    });
}

int32_t JZemloValue::NameWithAttribute(JZemloAttribute<int32_t>& attribute, const wchar_t* /*field*/,
                                       wchar_t** name) {
    *name = nullptr;
    JZemloType* type = nullptr;
    if (int32_t result = GetKivType(&type)) return result;
    // A read that fails leaves the attribute at -1: the bare name is shown instead.
    (void)WithKivType([&](JZemloType* used) { return ReadShown(used, nullptr); });
    // The single value is passed as a one-element array; 0 and -1 both give count 0, so no
    // parentheses appear.
    return FormatTypeName(type, &attribute.value, attribute.value > 0 ? 1 : 0, name);
}

int32_t JZemloPrecisionScaleValue::ValueTypeName(wchar_t** name) {
    *name = nullptr;
    JZemloType* type = nullptr;
    if (int32_t result = GetKivType(&type)) return result;
    // Both in one exchange, unless GetValue read them already.
    (void)WithKivType([&](JZemloType* used) { return ReadShown(used, nullptr); });
    // Copied only after ReadShown, which may have just filled these fields.
    const int32_t shown[] = {m_precision.value, m_scale.value};
    // Only the pairs 0, 0 and -1, -1 count as unset; 5, 5 and 10, 0 are still shown.
    const bool bare = shown[0] == shown[1] && (shown[0] == 0 || shown[0] == -1);
    return FormatTypeName(type, shown, bare ? 0 : 2, name);
}

int32_t JZemloDaysSecondsPrecisionValue::ValueTypeName(wchar_t** name) {
    *name = nullptr;
    JZemloType* type = nullptr;
    if (int32_t result = GetKivType(&type)) return result;
    (void)WithKivType([&](JZemloType* used) { return ReadShown(used, nullptr); });
    const int32_t shown[] = {m_daysPrecision.value, m_secondsPrecision.value};
    // The seconds precision alone decides: days 2 with seconds 6 shows "(2, 6)", while seconds 0
    // drops both.
    return FormatTypeName(type, shown, m_secondsPrecision.value > 0 ? 2 : 0, name);
}
