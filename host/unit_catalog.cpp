/*
 * Keeps a numbered record of each program unit met among the reference types and finds units by
 * type, number, signature or name. Source text, outline and source name are fetched on first
 * demand and cached per unit in m_facts. One mutex guards the units and their facts, but it is
 * released while the library is asked, so the caching methods lock twice. The settings and the
 * model are set up in the constructor and read without the lock. Units are tied to files through
 * the model, then the source map, then a remembered or matching path.
 */
#include <zjdwp/host/unit_catalog.h>

#include <zjdwp/host/signatures.h>
#include <zjdwp/host/text.h>

#include <algorithm>

namespace zjdwp::host {
namespace {

// Normalizing the model path once lets IsModel compare plain strings later.
CatalogSettings WithModelNormal(CatalogSettings settings) {
    if (!settings.model.empty()) settings.model = NormalPath(settings.model, settings.sourceMap.Folder());
    return settings;
}

}  // namespace

UnitCatalog::UnitCatalog(CatalogSettings settings) : m_settings(WithModelNormal(std::move(settings))) {
    if (!m_settings.model.empty()) m_model = ModelOutline::Read(m_settings.model);
}

// Returns null for a type that is no unit, and the existing record for one already known. The
// added flag becomes true only in the call that created the record.
const Unit* UnitCatalog::Add(JReferenceType* type, bool* added) {
    if (added) *added = false;
    if (!type || !type->m_signature) return nullptr;
    if (const Unit* known = ByType(type)) return known;
    // The built-in kinds' pseudo-classes are types of values, not units.
    if (type->IsZemlo()) return nullptr;
    const std::string kind = UnitKindOf(type->m_signature);
    if (kind.empty()) return nullptr;
    auto unit = std::make_unique<Unit>();
    unit->type = type;
    unit->signature = Utf8(type->m_signature);
    unit->kind = kind;
    wchar_t* name = nullptr;
    // The signature serves as the display name when the library gives none.
    unit->displayName = type->TypeName(&name) == JResult::SUCCESS ? TakeText(name) : unit->signature;
    unit->path = UnitPathOf(type->m_signature);
    std::lock_guard<std::mutex> hold(m_mutex);
    // The second lookup is needed because another thread may have added the same type since the
    // check above, while the lock was not held.
    if (const auto found = m_byType.find(type); found != m_byType.end()) return found->second;
    // The number is the position plus one, and ByNumber indexes by it, so m_units may only grow at
    // its end.
    unit->number = static_cast<int64_t>(m_units.size()) + 1;
    // The record lives on the heap behind a unique_ptr, so this pointer stays valid when the
    // vector reallocates.
    const Unit* made = unit.get();
    m_units.push_back(std::move(unit));
    m_byType[type] = made;
    m_facts[made];
    if (added) *added = true;
    return made;
}

const Unit* UnitCatalog::ByType(const JReferenceType* type) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_byType.find(type);
    return found == m_byType.end() ? nullptr : found->second;
}

const Unit* UnitCatalog::ByNumber(int64_t number) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (number < 1 || number > static_cast<int64_t>(m_units.size())) return nullptr;
    return m_units[static_cast<size_t>(number - 1)].get();
}

const Unit* UnitCatalog::BySignature(const std::string& signature) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const auto& unit : m_units)
        if (unit->signature == signature) return unit.get();
    return nullptr;
}

std::vector<const Unit*> UnitCatalog::Named(const std::string& displayName) const {
    std::vector<const Unit*> found;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        for (const auto& unit : m_units)
            if (EqualsFolded(unit->displayName, displayName) && !unit->type->IsUnloaded())
                found.push_back(unit.get());
    }
    // Package bodies come first, and the stable sort leaves the rest in the order they were added.
    std::stable_sort(found.begin(), found.end(), [](const Unit* a, const Unit* b) {
        return (a->kind == "package body") > (b->kind == "package body");
    });
    return found;
}

// Copies the pointers so that callers can filter without the lock. The mutex is not recursive, so
// this must not be called while holding it.
std::vector<const Unit*> UnitCatalog::All() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    std::vector<const Unit*> all;
    for (const auto& unit : m_units) all.push_back(unit.get());
    return all;
}

std::vector<const Unit*> UnitCatalog::Matching(const std::string& pattern) const {
    std::vector<const Unit*> found;
    for (const Unit* unit : All())
        if (!unit->type->IsUnloaded() && (pattern.empty() || GlobMatches(pattern, unit->displayName)))
            found.push_back(unit);
    // Names are ordered without regard to ASCII case, and units of the same name by kind.
    std::stable_sort(found.begin(), found.end(), [](const Unit* a, const Unit* b) {
        const std::string left = Upper(a->displayName), right = Upper(b->displayName);
        return left != right ? left < right : a->kind < b->kind;
    });
    return found;
}

// Units that share a display name, as a package and its body may, contribute it once, in catalog
// order.
std::vector<std::string> UnitCatalog::Names() const {
    std::vector<std::string> names;
    for (const Unit* unit : All())
        if (!unit->type->IsUnloaded() &&
            std::find(names.begin(), names.end(), unit->displayName) == names.end())
            names.push_back(unit->displayName);
    return names;
}

// The given unit always comes first. Only a package body brings others along, namely the loaded
// packages of the same name.
std::vector<const Unit*> UnitCatalog::PackageUnitsOf(const Unit& unit) const {
    std::vector<const Unit*> units = {&unit};
    if (unit.kind == "package body")
        for (const Unit* other : Named(unit.displayName))
            if (other->kind == "package") units.push_back(other);
    return units;
}

UnitText UnitCatalog::Text(const Unit& unit) {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        const Facts& facts = m_facts[&unit];
        if (facts.text) return *facts.text;
    }
    UnitText answer;
    // When text is unavailable, the answer stays unasked and is cached that way, so the library is
    // not called for it.
    if (m_settings.textAvailable) {
        answer.asked = true;
        wchar_t* text = nullptr;
        answer.result = JKivExtension::SourceCode(unit.type, &text);
        answer.text = TakeText(text);
    }
    // A failed answer is not kept: the next demand asks again.
    if (answer.asked && answer.result != JResult::SUCCESS) return answer;
    // Two threads may both have fetched the text by now; the later one simply overwrites the
    // cached answer.
    std::lock_guard<std::mutex> hold(m_mutex);
    m_facts[&unit].text = answer;
    return answer;
}

std::string UnitCatalog::Line(const Unit& unit, int64_t line) {
    const UnitText text = Text(unit);
    // Lines count from 1, and unknown text or a line outside it yields an empty string.
    if (!text.Known() || line < 1) return "";
    const std::vector<std::string> lines = Lines(text.text);
    if (static_cast<size_t>(line) > lines.size()) return "";
    return Trim(lines[static_cast<size_t>(line) - 1]);
}

std::optional<ModelOutline> UnitCatalog::Outline(const Unit& unit) {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        const Facts& facts = m_facts[&unit];
        if (facts.outlineKnown) return facts.outline;
    }
    const UnitText text = Text(unit);
    std::optional<ModelOutline> outline;
    if (text.Known()) outline = ModelOutline::Parse(text.text);
    // An outline is not cached when its text was asked for but did not arrive, so a later call can
    // succeed. With text never asked for, the empty outline is final.
    if (text.asked && !text.Known()) return outline;
    std::lock_guard<std::mutex> hold(m_mutex);
    Facts& facts = m_facts[&unit];
    facts.outlineKnown = true;
    facts.outline = outline;
    return outline;
}

std::string UnitCatalog::SourceName(const Unit& unit) {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        const Facts& facts = m_facts[&unit];
        if (facts.sourceNameKnown) return facts.sourceName;
    }
    wchar_t* name = nullptr;
    const int32_t result = unit.type->SourceName(&name);
    const std::string read = TakeText(name);
    std::lock_guard<std::mutex> hold(m_mutex);
    Facts& facts = m_facts[&unit];
    // Absent information is a lasting answer and is cached as an empty name. Other failures leave
    // the flag unset, so the next call asks again.
    if (result == JResult::SUCCESS || result == JDWPError::ABSENT_INFORMATION) {
        facts.sourceNameKnown = true;
        facts.sourceName = result == JResult::SUCCESS ? read : "";
    }
    return facts.sourceName;
}

std::optional<int64_t> UnitCatalog::ModelOffset(const Unit& unit) const {
    if (!m_model) return std::nullopt;
    const ModelOutline::Entry* entry = m_model->FindUnit(unit.displayName, unit.kind);
    if (!entry) return std::nullopt;
    return entry->header - 1;
}

std::optional<UnitFile> UnitCatalog::FileOf(const Unit& unit) const {
    // The model takes precedence over the source map, and both over a tied path. The latter two
    // use offset 0, as their unit lines equal the file lines.
    if (const std::optional<int64_t> offset = ModelOffset(unit)) return UnitFile{m_settings.model, *offset};
    if (std::optional<std::string> mapped = m_settings.sourceMap.PathOf(unit.displayName, unit.signature))
        return UnitFile{*mapped, 0};
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto facts = m_facts.find(&unit);
    if (facts != m_facts.end() && !facts->second.tiedPath.empty()) return UnitFile{facts->second.tiedPath, 0};
    return std::nullopt;
}

std::optional<int64_t> UnitCatalog::OffsetIn(const std::string& path, const Unit& unit) const {
    // For the model file the outline alone decides: a unit not found there gets no offset,
    // whatever the map or file name would say.
    if (IsModel(path)) return ModelOffset(unit);
    // A map entry overrides the file name, so a path mapped to another unit is refused even if its
    // name fits.
    if (const std::optional<bool> says = m_settings.sourceMap.Says(path, unit.displayName, unit.signature))
        return *says ? std::optional<int64_t>(0) : std::nullopt;
    if (FileNamesUnit(path, unit.displayName)) return 0;
    return std::nullopt;
}

void UnitCatalog::Tie(const Unit& unit, const std::string& path) {
    std::lock_guard<std::mutex> hold(m_mutex);
    Facts& facts = m_facts[&unit];
    // The first tie stays; later calls for the same unit change nothing.
    if (facts.tiedPath.empty()) facts.tiedPath = NormalPath(path, m_settings.sourceMap.Folder());
}

bool UnitCatalog::IsModel(const std::string& path) const {
    return !m_settings.model.empty() && NormalPath(path, m_settings.sourceMap.Folder()) == m_settings.model;
}

std::optional<ModelPlace> UnitCatalog::ModelPlaceAt(int64_t fileLine) const {
    if (!m_model) return std::nullopt;
    const ModelOutline::Entry* entry = m_model->UnitAt(fileLine);
    if (!entry) return std::nullopt;
    return ModelPlace{entry->name, entry->kind, fileLine - entry->header + 1};
}

}  // namespace zjdwp::host
