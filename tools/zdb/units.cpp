/*
 * Recognises program units by the start of their type signature and keeps a list of them that
 * several threads can use. Add classifies a type and stores its name, kind and mirror; the three
 * lookups read that list under the same mutex and return copies. Entries are not removed: a unit
 * whose type has been unloaded stays in the list and is skipped by the lookups. The mirrors are
 * plain pointers, so they must outlive the list.
 */
#include "tools/zdb/units.h"

#include <algorithm>
#include <cwchar>

#include "tools/zdb/text.h"

namespace zdb {
namespace {

struct UnitPrefix {
    const wchar_t* prefix;
    const char* kind;
};

// UnitKindOf takes the first entry that fits, so if one prefix ever begins another, the longer one
// must stand first.
const UnitPrefix kUnitPrefixes[] = {
    {JMirror::s_procTypeHdr, "procedure"},
    {JMirror::s_funcTypeHdr, "function"},
    {JMirror::s_pkgBodyTypeHdr, "package body"},
    {JMirror::s_pkgTypeHdr, "package"},
    {JMirror::s_trigTypeHdr, "trigger"},
    {JMirror::s_blockTypeHdr, "block"},
    {JMirror::s_typeTypeHdr, "type"},
};

std::string PrimitiveName(wchar_t letter) {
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
            return "";
    }
}

}  // namespace

std::string UnitKindOf(const wchar_t* signature) {
    if (!signature) return "";
    for (const UnitPrefix& entry : kUnitPrefixes)
        if (std::wcsncmp(signature, entry.prefix, std::wcslen(entry.prefix)) == 0) return entry.kind;
    return "";
}

bool IsZemloSignature(const wchar_t* signature) {
    // The second character is read only after the first proved to be 'L', so an empty signature is
    // not read past its end.
    return signature && signature[0] == L'L' && signature[1] == L'$';
}

std::string JavaTypeName(const wchar_t* signature) {
    if (!signature || !*signature) return "?";
    // Each '[' is peeled off and puts "[]" behind the element type: "[[J" gives "long[][]".
    if (signature[0] == L'[') return JavaTypeName(signature + 1) + "[]";
    if (signature[1] == L'\0') {
        const std::string primitive = PrimitiveName(signature[0]);
        if (!primitive.empty()) return primitive;
    }
    // "Ljava/lang/String;" loses its 'L' and ';' and becomes java.lang.String. An unknown single
    // letter also lands here and is shown as it is.
    std::string shown = Utf8(signature[0] == L'L' ? signature + 1 : signature);
    if (!shown.empty() && shown.back() == ';') shown.pop_back();
    std::replace(shown.begin(), shown.end(), '/', '.');
    return shown;
}

bool Units::Add(JReferenceType* type) {
    if (!type || !type->m_signature) return false;
    const std::string kind = UnitKindOf(type->m_signature);
    if (kind.empty()) return false;
    wchar_t* name = nullptr;
    // The name is fetched before the lock is taken, so other threads need not wait for this call.
    // A type whose name cannot be had is not added.
    if (type->TypeName(&name) != JResult::SUCCESS) return false;
    Unit unit{TakeText(name), kind, type};
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Unit& known : m_units)
        if (known.type == type) return true;
    m_units.push_back(unit);
    return true;
}

std::vector<Unit> Units::Named(const std::string& name) const {
    std::vector<Unit> found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Unit& unit : m_units)
            if (EqualFolded(unit.name, name) && !unit.type->IsUnloaded()) found.push_back(unit);
    }
    // Stable, so units other than package bodies keep the order in which they were added.
    std::stable_sort(found.begin(), found.end(), [](const Unit& a, const Unit& b) {
        return (a.kind == "package body") > (b.kind == "package body");
    });
    return found;
}

std::vector<Unit> Units::Matching(const std::string& pattern) const {
    std::vector<Unit> found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty pattern selects every loaded unit; GlobMatches alone would match it to an empty
        // name only.
        for (const Unit& unit : m_units)
            if (!unit.type->IsUnloaded() && (pattern.empty() || GlobMatches(pattern, unit.name)))
                found.push_back(unit);
    }
    std::stable_sort(found.begin(), found.end(), [](const Unit& a, const Unit& b) {
        // Equal names are ordered by kind, so here a package comes before its package body, the
        // reverse of Named.
        return Lower(a.name) != Lower(b.name) ? Lower(a.name) < Lower(b.name) : a.kind < b.kind;
    });
    return found;
}

// Units that share a name, as a package and its body can, give it once, in the order of first
// adding.
std::vector<std::string> Units::Names() const {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Unit& unit : m_units)
        if (!unit.type->IsUnloaded() && std::find(names.begin(), names.end(), unit.name) == names.end())
            names.push_back(unit.name);
    return names;
}

}  // namespace zdb
