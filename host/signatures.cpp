/*
 * Turns wide type signatures into UTF-8 text for display and tells which of them denote program
 * units. Ordinary signatures lose their array, class and package punctuation, with array marks
 * peeled off by recursion. Unit signatures are matched against one shared prefix table, which both
 * the kind and the path are read from, so the two agree on what counts as a unit.
 */
#include <zjdwp/host/signatures.h>

#include <zjdwp/host/text.h>
#include <zjdwp/zjdwp.h>

#include <algorithm>
#include <cwchar>

namespace zjdwp::host {

// The null result for other letters lets callers fall through to their class-name handling.
const char* PrimitiveName(wchar_t letter) {
    switch (letter) {
        case L'Z':
            return "boolean";
        case L'B':
            return "byte";
        case L'C':
            return "char";
        case L'S':
            return "short";
        case L'I':
            return "int";
        case L'J':
            return "long";
        case L'F':
            return "float";
        case L'D':
            return "double";
        case L'V':
            return "void";
        default:
            return nullptr;
    }
}

std::string ShortTypeName(const wchar_t* signature) {
    if (!signature || !signature[0]) return "";
    if (!signature[1])
        if (const char* primitive = PrimitiveName(signature[0])) return primitive;
    // Each leading bracket becomes a trailing pair: "[[I" recurses to "I" and comes back as
    // "int[][]".
    if (signature[0] == L'[') return ShortTypeName(signature + 1) + "[]";
    std::wstring text(signature);
    // Both ends must match before they are cut, so "Ljava/lang/String;" ends up as "String" while
    // a bare name keeps its letters.
    if (text.front() == L'L' && text.back() == L';') text = text.substr(1, text.size() - 2);
    const size_t slash = text.rfind(L'/');
    return Utf8(slash == std::wstring::npos ? text : text.substr(slash + 1));
}

std::string QualifiedTypeName(const wchar_t* signature) {
    if (!signature || !*signature) return "?";
    if (signature[0] == L'[') return QualifiedTypeName(signature + 1) + "[]";
    if (signature[1] == L'\0')
        if (const char* primitive = PrimitiveName(signature[0])) return primitive;
    std::string shown = Utf8(signature[0] == L'L' ? signature + 1 : signature);
    if (!shown.empty() && shown.back() == ';') shown.pop_back();
    std::replace(shown.begin(), shown.end(), '/', '.');
    return shown;
}

namespace {

// The library's own prefixes of the units' signatures.
const std::pair<const wchar_t*, const char*>* UnitPrefixOf(const wchar_t* signature) {
    // The first match wins, so a header that begins with another entry's header has to stand
    // before it. The table is static, which keeps the returned entry pointer valid.
    static const std::pair<const wchar_t*, const char*> kKinds[] = {
        {JMirror::s_procTypeHdr, "procedure"},
        {JMirror::s_funcTypeHdr, "function"},
        {JMirror::s_pkgBodyTypeHdr, "package body"},
        {JMirror::s_pkgTypeHdr, "package"},
        {JMirror::s_trigTypeHdr, "trigger"},
        {JMirror::s_blockTypeHdr, "block"},
        {JMirror::s_typeTypeHdr, "type"}};
    if (!signature) return nullptr;
    for (const auto& entry : kKinds)
        if (std::wcsncmp(signature, entry.first, std::wcslen(entry.first)) == 0) return &entry;
    return nullptr;
}

}  // namespace

std::string UnitKindOf(const wchar_t* signature) {
    const auto* prefix = UnitPrefixOf(signature);
    return prefix ? prefix->second : "";
}

std::string UnitPathOf(const wchar_t* signature) {
    const auto* prefix = UnitPrefixOf(signature);
    if (!prefix) return "";
    std::string path = Utf8(signature + std::wcslen(prefix->first));
    if (!path.empty() && path.back() == ';') path.pop_back();
    std::replace(path.begin(), path.end(), '/', '.');
    return path;
}

std::string UnitKindOf(const std::string& signature) {
    return UnitKindOf(Wide(signature).c_str());
}

std::wstring KindSignature(uint8_t kind) {
    switch (kind) {
#define ZJDWP_KIND_SIGNATURE(kind, value, stem, name, ...) \
    case value:                                            \
        return ZJDWP_BUILTIN_SIGNATURE(name);
        ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_SIGNATURE)
#undef ZJDWP_KIND_SIGNATURE
        default:
            return L"";
    }
}

// The checks run left to right, so an empty signature is never read past its terminator.
bool IsZemloSignature(const wchar_t* signature) {
    return signature && signature[0] == L'L' && signature[1] == L'$';
}

}  // namespace zjdwp::host
