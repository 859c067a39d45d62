#include "core/signatures.h"

#include <cstdlib>
#include <cwchar>

#include "core/builtin_kinds.h"
#include "core/id_sizes.h"
#include "core/text.h"
#include "zjdwp/constants.h"
#include "zjdwp/mirror.h"
#include "zjdwp/wire.h"

namespace zjdwp {

namespace {

// A unit nested in another: owner/unit/local.
bool NamesLocalUnit(const wchar_t* rest) {
    if (!rest) return false;
    int slashes = 0;
    for (; *rest && slashes < 2; ++rest)
        if (*rest == L'/') ++slashes;
    return slashes >= 2;
}

const wchar_t* AfterLastSlash(const wchar_t* text) {
    const wchar_t* slash = std::wcsrchr(text, L'/');
    return slash ? slash + 1 : text;
}

// The part of a signature that its display name shows.
const wchar_t* ShownPart(const wchar_t* signature) {
    // Zemlo signatures begin "L$"; any other is shown whole.
    if (signature[0] != L'$' && (signature[0] == L'\0' || signature[1] != L'$')) return signature;
    if (StartsWithFolded(signature, JMirror::s_builtInTypeHdr))
        return signature + std::wcslen(JMirror::s_builtInTypeHdr);
    // A unit nested in another shows only its own name.
    const wchar_t* const unitPrefixes[] = {JMirror::s_procTypeHdr, JMirror::s_funcTypeHdr,
                                           JMirror::s_pkgTypeHdr,  JMirror::s_pkgBodyTypeHdr,
                                           JMirror::s_trigTypeHdr, JMirror::s_blockTypeHdr};
    for (const wchar_t* prefix : unitPrefixes) {
        if (!StartsWithFolded(signature, prefix)) continue;
        const wchar_t* rest = signature + std::wcslen(prefix);
        return NamesLocalUnit(rest) ? AfterLastSlash(rest) : rest;
    }
    if (StartsWithFolded(signature, JMirror::s_typeTypeHdr))
        return signature + std::wcslen(JMirror::s_typeTypeHdr);
    const wchar_t* slash = std::wcsrchr(signature, L'/');
    return slash && slash[1] != L'\0' ? slash + 1 : signature;
}

}  // namespace

int32_t DisplayName(const wchar_t* signature, wchar_t** name) {
    if (!signature) return JDWPError::INVALID_STRING;
    *name = nullptr;
    const wchar_t* shown = ShownPart(signature);
    size_t length = std::wcslen(shown);
    auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (!copy) return JDWPError::OUT_OF_MEMORY;
    for (size_t i = 0; i < length; ++i) copy[i] = shown[i] == L'/' ? L'.' : shown[i];
    if (length > 0 && copy[length - 1] == L';') --length;
    copy[length] = L'\0';
    *name = copy;
    return JResult::SUCCESS;
}

bool IsLocalUnit(const wchar_t* rest) {
    return NamesLocalUnit(rest);
}

uint8_t KindOfSignature(const wchar_t* signature) {
    // Every built-in kind's signature starts with the header: most signatures are told apart by it alone.
    if (!signature || !StartsWithFolded(signature, JMirror::s_builtInTypeHdr)) return JTypeEnum::REFERENCE;
    for (const BuiltInKind& entry : kBuiltInKinds)
        if (StartsWithFolded(signature, entry.signature)) return entry.kind;
    return JTypeEnum::REFERENCE;
}

namespace {

// Whether the bytes begin with the ASCII text, letter case ignored for A to Z. A byte of a multi-byte UTF-8
// sequence never equals an ASCII character, as the character it decodes to never does.
bool StartsWithFoldedUtf8(const uint8_t* bytes, size_t count, const wchar_t* prefix) {
    size_t at = 0;
    for (; prefix[at]; ++at)
        if (at == count || FoldAscii(static_cast<wchar_t>(bytes[at])) != FoldAscii(prefix[at])) return false;
    return true;
}

}  // namespace

uint8_t KindOfUtf8Signature(const uint8_t* bytes, size_t count) {
    // The letter where the units' headers ("L$Ruvano/Procedure/", ...) part from the built-in kinds' tells
    // nearly every unit apart before the header is compared: a listing classifies each of its classes.
    constexpr size_t kParting = 9;
    if (!bytes || count <= kParting ||
        FoldAscii(static_cast<wchar_t>(bytes[kParting])) != FoldAscii(JMirror::s_builtInTypeHdr[kParting]))
        return JTypeEnum::REFERENCE;
    if (!StartsWithFoldedUtf8(bytes, count, JMirror::s_builtInTypeHdr)) return JTypeEnum::REFERENCE;
    for (const BuiltInKind& entry : kBuiltInKinds)
        if (StartsWithFoldedUtf8(bytes, count, entry.signature)) return entry.kind;
    return JTypeEnum::REFERENCE;
}

uint8_t SlotTag(const wchar_t* signature) {
    if (signature && signature[0] != L'\0' && signature[1] == L'\0') {
        switch (signature[0]) {
            case L'Z':
            case L'B':
            case L'C':
            case L'S':
            case L'I':
            case L'J':
            case L'F':
            case L'D':
                return static_cast<uint8_t>(signature[0]);
            default:
                break;
        }
    }
    return JTag::OBJECT;
}

const wchar_t* BuiltInSignature(uint8_t kind) {
    for (const BuiltInKind& entry : kBuiltInKinds)
        if (entry.kind == kind) return entry.signature;
    return nullptr;
}

bool IsNoLocation(const JDWPLocation& location, const IdSizes& sizes) {
    const auto allZero = [](const uint8_t* id, int32_t size) {
        for (int32_t i = 0; i < size && i < kMaxIdSize; ++i)
            if (id[i] != 0) return false;
        return true;
    };
    return allZero(location.classID, sizes.refType.load(std::memory_order_relaxed)) &&
           allZero(location.methodID, sizes.method.load(std::memory_order_relaxed)) && location.index == 0;
}

}  // namespace zjdwp
