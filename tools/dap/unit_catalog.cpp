/*
 * Keeps one record for each unit of the debuggee and answers for its source. Add makes the record
 * from a loaded type and enters it in the lookups by type and by reference, which the other
 * methods read. SourceOf then tells the editor where the source is, and Text delivers it when the
 * editor asks by reference. Source names and texts are fetched on first need and remembered in the
 * catalog.
 */
#include "tools/dap/unit_catalog.h"

#include "tools/dap/library_objects.h"
#include "tools/dap/request_error.h"
#include "tools/dap/text.h"

namespace zdap {

UnitCatalog::UnitCatalog(bool textAvailable, SourceMap sourceMap)
    : m_textAvailable(textAvailable), m_sourceMap(std::move(sourceMap)) {}

std::string UnitCatalog::KindOf(const std::string& signature) {
    // The library's own prefixes of the units' signatures.
    static const std::pair<const wchar_t*, const char*> kKinds[] = {
        {JMirror::s_procTypeHdr, "procedure"}, {JMirror::s_funcTypeHdr, "function"},
        {JMirror::s_pkgTypeHdr, "package"},    {JMirror::s_pkgBodyTypeHdr, "package body"},
        {JMirror::s_trigTypeHdr, "trigger"},   {JMirror::s_blockTypeHdr, "block"},
        {JMirror::s_typeTypeHdr, "type"}};
    for (const auto& [prefix, kind] : kKinds)
        if (signature.rfind(Utf8(prefix), 0) == 0) return kind;
    return "";
}

Unit* UnitCatalog::Add(JReferenceType* type, bool* added) {
    // The flag is cleared first, so it is true only for a record made by this call, not for a
    // known unit or a refused type.
    if (added) *added = false;
    if (!type || !type->m_signature) return nullptr;
    if (Unit* known = ByType(type)) return known;
    // The built-in kinds' pseudo-classes are types of values, not units.
    if (type->IsZemlo()) return nullptr;
    const std::string signature = Utf8(type->m_signature);
    const std::string kind = KindOf(signature);
    if (kind.empty()) return nullptr;
    auto unit = std::make_unique<Unit>();
    unit->type = type;
    unit->signature = signature;
    unit->kind = kind;
    wchar_t* name = nullptr;
    // A type that cannot tell its name goes by its signature, so the record is still made.
    unit->displayName = type->TypeName(&name) == JResult::SUCCESS ? TakeText(name) : signature;
    // The number is taken before the record is stored: the first unit gets 1, the second 2. Zero
    // is never given out.
    unit->sourceReference = static_cast<int64_t>(m_units.size()) + 1;
    unit->path = m_sourceMap.PathOf(unit->displayName, unit->signature);
    // The lookups hold plain pointers while m_units owns the records. Each record is allocated on
    // its own, so the pointers stay good as m_units grows.
    Unit* made = unit.get();
    m_units.push_back(std::move(unit));
    m_byType[type] = made;
    m_byReference[made->sourceReference] = made;
    if (added) *added = true;
    return made;
}

Unit* UnitCatalog::ByReference(int64_t sourceReference) {
    const auto found = m_byReference.find(sourceReference);
    return found == m_byReference.end() ? nullptr : found->second;
}

Unit* UnitCatalog::ByType(const JReferenceType* type) {
    const auto found = m_byType.find(type);
    return found == m_byType.end() ? nullptr : found->second;
}

std::vector<Unit*> UnitCatalog::ByDisplayName(const std::string& displayName) {
    std::vector<Unit*> units;
    for (const auto& unit : m_units)
        if (EqualsFolded(unit->displayName, displayName)) units.push_back(unit.get());
    return units;
}

std::vector<Unit*> UnitCatalog::All() {
    std::vector<Unit*> units;
    for (const auto& unit : m_units) units.push_back(unit.get());
    return units;
}

bool UnitCatalog::FileHolds(const std::string& path, const Unit& unit) const {
    // Asks the source map afresh instead of comparing with unit.path, so a file the map does not
    // list can still match by its name.
    return m_sourceMap.Matches(path, unit.displayName, unit.signature);
}

std::string UnitCatalog::SourceNameOf(Unit& unit) {
    if (!unit.sourceNameKnown) {
        // Set before the question is put, so a debuggee that has no answer is asked only once and
        // the name stays empty.
        unit.sourceNameKnown = true;
        wchar_t* name = nullptr;
        if (unit.type->SourceName(&name) == JResult::SUCCESS && name) unit.sourceName = TakeText(name);
    }
    return unit.sourceName.value_or("");
}

Source UnitCatalog::SourceOf(Unit& unit) {
    Source source;
    source.name = unit.displayName;
    source.origin = unit.kind;
    // A mapped local file wins over the debuggee's text. Without one the editor gets a reference,
    // which comes back to ByReference and Text.
    if (unit.path) {
        source.path = unit.path;
    } else if (m_textAvailable) {
        source.sourceReference = unit.sourceReference;
    } else {
        // Neither text nor a local file: the debuggee's own file name says where to look.
        const std::string file = SourceNameOf(unit);
        if (!file.empty()) source.origin = unit.kind + ", source file " + file;
        source.presentationHint = "deemphasize";
    }
    return source;
}

std::string UnitCatalog::Text(Unit& unit) {
    const auto cached = m_texts.find(unit.sourceReference);
    // A text already fetched is served from the cache without asking the debuggee again.
    if (cached != m_texts.end()) return cached->second;
    if (!m_textAvailable) {
        const std::string file = SourceNameOf(unit);
        // The source file's name is added to the message only when the debuggee knows it.
        throw RequestError("the debuggee gives no text of " + unit.displayName +
                           (file.empty() ? "" : "; its source file is " + file));
    }
    wchar_t* text = nullptr;
    Check(JKivExtension::SourceCode(unit.type, &text), "the text of " + unit.displayName);
    // TakeText frees the library's buffer, so the cache and the caller each hold a copy of their
    // own.
    std::string utf8 = TakeText(text);
    m_texts[unit.sourceReference] = utf8;
    return utf8;
}

}  // namespace zdap
