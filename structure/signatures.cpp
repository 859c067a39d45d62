/*
 * Turns signatures into the names shown to a user and offers small checks on signatures and
 * locations. GetTypeNameFromSignature lets ShownPart cut off the prefix, then copies the rest with
 * dots for slashes and without a closing semicolon.
 */
#include <cstdlib>
#include <cwchar>

#include "core/text.h"
#include "zjdwp/constants.h"
#include "zjdwp/mirror.h"

using zjdwp::StartsWithFolded;

namespace {

// A unit nested in another: owner/unit/local.
bool NamesLocalUnit(const wchar_t* rest) {
    // Counting stops at the second slash: APP/PKG has one and is no nested unit, while
    // APP/PKG/INNER has two and is.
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
    // Only signatures with a dollar sign as first or second character get this far.
    if (StartsWithFolded(signature, JMirror::s_builtInTypeHdr))
        return signature + std::wcslen(JMirror::s_builtInTypeHdr);
    // A unit nested in another shows only its own name.
    const wchar_t* const unitPrefixes[] = {JMirror::s_procTypeHdr, JMirror::s_funcTypeHdr,
                                           JMirror::s_pkgTypeHdr,  JMirror::s_pkgBodyTypeHdr,
                                           JMirror::s_trigTypeHdr, JMirror::s_blockTypeHdr};
    for (const wchar_t* prefix : unitPrefixes) {
        if (!StartsWithFolded(signature, prefix)) continue;
        const wchar_t* rest = signature + std::wcslen(prefix);
        // APP/PKG stays whole and will be shown as APP.PKG; APP/PKG/INNER is cut down to INNER.
        return NamesLocalUnit(rest) ? AfterLastSlash(rest) : rest;
    }
    if (StartsWithFolded(signature, JMirror::s_typeTypeHdr))
        return signature + std::wcslen(JMirror::s_typeTypeHdr);
    const wchar_t* slash = std::wcsrchr(signature, L'/');
    // A slash at the very end would leave an empty name, so such a signature is kept whole.
    return slash && slash[1] != L'\0' ? slash + 1 : signature;
}

}  // namespace

int32_t JMirror::GetTypeNameFromSignature(const wchar_t* signature, wchar_t** name) {
    // This return comes before the result is set to null, so a null signature leaves the caller's
    // pointer untouched.
    if (!signature) return JDWPError::INVALID_STRING;
    *name = nullptr;
    const wchar_t* shown = ShownPart(signature);
    size_t length = std::wcslen(shown);
    // The caller receives memory from malloc and has to release it with std::free.
    auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (!copy) return JDWPError::OUT_OF_MEMORY;
    for (size_t i = 0; i < length; ++i) copy[i] = shown[i] == L'/' ? L'.' : shown[i];
    // For a shown part of APP/PKG; the length drops from 8 to 7 and the terminator overwrites the
    // semicolon, giving APP.PKG. The length test keeps an empty name from being indexed at -1.
    if (length > 0 && copy[length - 1] == L';') --length;
    copy[length] = L'\0';
    *name = copy;
    return JResult::SUCCESS;
}

bool JMirror::IsLocalType(const wchar_t* rest) {
    return NamesLocalUnit(rest);
}

bool JMirror::IsValidJDWPLocation(const JDWPLocation* location) const {
    if (!location) return false;
    static const uint8_t kNone[8] = {};
    // Only a location whose class ID, method ID and index are all zero is refused; a single
    // nonzero part is enough to pass.
    return !(IsEqualRefTypID(location->classID, kNone) && IsEqualMethodID(location->methodID, kNone) &&
             location->index == 0);
}
