// How the debuggee names its units and built-in kinds: the rules that turn a signature into the name shown to
// a person and into the value kind it stands for.
#pragma once

#include <cstddef>
#include <cstdint>

struct JDWPLocation;

namespace zjdwp {

struct IdSizes;

// The name shown for a signature (APP.CALC_TOTAL, VARCHAR2): a new malloc'd text that the caller frees.
// INVALID_STRING for a null signature.
int32_t DisplayName(const wchar_t* signature, wchar_t** name);
// Whether the rest of a unit's signature after its prefix names a unit nested in another (owner/unit/local).
bool IsLocalUnit(const wchar_t* rest);
// The value kind (JTypeEnum) of a signature: REFERENCE for every signature that names no built-in kind.
uint8_t KindOfSignature(const wchar_t* signature);
// The same for a signature still in the UTF-8 bytes that came on the wire: the same kind as KindOfSignature
// of its decoded text, without decoding it.
uint8_t KindOfUtf8Signature(const uint8_t* bytes, size_t count);
// Whether a signature names a Zemlo unit or built-in kind ("L$..."); other classes are none of ours.
inline bool IsZemloUtf8Signature(const uint8_t* bytes, size_t count) {
    return count >= 2 && bytes[0] == 'L' && bytes[1] == '$';
}
// The tag of a value of the signature's type: its first letter for a primitive (I, J, Z, ...), OBJECT for
// every object, array and pseudo-object.
uint8_t SlotTag(const wchar_t* signature);
// The pseudo-class signature of a built-in kind; null for REFERENCE and for values that name no kind.
const wchar_t* BuiltInSignature(uint8_t kind);
// The all-zero location that stands for none (the catch location of an uncaught exception).
bool IsNoLocation(const JDWPLocation& location, const IdSizes& sizes);

}  // namespace zjdwp
