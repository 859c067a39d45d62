// The debuggee's program units as a front end knows them: each by its display name and kind, with its
// text where the debuggee gives it (command set 128, never asked of a JVM, whose agent dies of it) and the
// local file where its lines stand. Filled from the units loaded at the start and as they are prepared;
// used by the event thread and the front end's thread at once.
#pragma once

#include <zjdwp/host/model_outline.h>
#include <zjdwp/host/source_files.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zjdwp::host {

struct Unit {
    int64_t number = 0;              // 1, 2, ... in the order the units became known
    JReferenceType* type = nullptr;  // the registry's mirror: lives as long as the connection
    std::string signature;
    std::string displayName;  // APP.SHOP; a local unit's own name alone (LINE)
    std::string path;         // the name with its owner's: APP.INVOICE.LINE for a local unit
    std::string kind;         // procedure, function, package, package body, trigger, block, type
};

// Where a unit's lines stand in a local file: file line = unit line + offset.
struct UnitFile {
    std::string path;
    int64_t offset = 0;
};

// The unit that a line of the launched model file stands in, and the line as the unit counts it.
struct ModelPlace {
    std::string displayName;
    std::string kind;
    int64_t line = 0;
};

struct CatalogSettings {
    bool textAvailable = true;    // whether units' text may be asked of the debuggee
    bool linesFromHeader = true;  // a unit's line 1 is its header: every debuggee but a JVM
    SourceMap sourceMap;
    std::string model;  // the model file that was launched; empty: none
};

// A unit's text as the debuggee gave it, or why there is none.
struct UnitText {
    bool asked = false;  // false: the debuggee is not asked (a JVM, or text turned off)
    int32_t result = 0;  // the debuggee's answer when asked
    std::string text;
    bool Known() const { return asked && result == 0; }
};

class UnitCatalog {
  public:
    explicit UnitCatalog(CatalogSettings settings);

    // The unit of a prepared or loaded type, registered on first sight (*added then true); null for a type
    // that is no Zemlo unit (a built-in kind's pseudo-class, a Java class).
    const Unit* Add(JReferenceType* type, bool* added = nullptr);
    const Unit* ByType(const JReferenceType* type) const;
    const Unit* ByNumber(int64_t number) const;
    const Unit* BySignature(const std::string& signature) const;
    // The loaded units of a display name (letter case not looked at), package bodies first: they hold
    // the code. A package and its body share their name.
    std::vector<const Unit*> Named(const std::string& displayName) const;
    // Every unit in the order they became known.
    std::vector<const Unit*> All() const;
    // The loaded units whose names match the pattern ('*', '?'), sorted by name and kind.
    std::vector<const Unit*> Matching(const std::string& pattern) const;
    // The loaded units' display names, each once.
    std::vector<std::string> Names() const;
    // The unit, and for a package body its package: the units whose package variables its code sees.
    std::vector<const Unit*> PackageUnitsOf(const Unit& unit) const;

    const CatalogSettings& Settings() const { return m_settings; }
    // The unit's text, asked once.
    UnitText Text(const Unit& unit);
    // Line `line` of the unit's text without its indentation; empty when there is none.
    std::string Line(const Unit& unit, int64_t line);
    // The outline of the unit's own text (its header at line 1); nothing without its text.
    std::optional<ModelOutline> Outline(const Unit& unit);
    // The unit's source file name as the debuggee reports it, asked once; empty when it reports none.
    std::string SourceName(const Unit& unit);

    // The local file where the unit's lines stand: the launched model file, the source map's file, or a
    // file a breakpoint tied it to.
    std::optional<UnitFile> FileOf(const Unit& unit) const;
    // Whether the local file holds the unit, and where: the offset of its lines.
    std::optional<int64_t> OffsetIn(const std::string& path, const Unit& unit) const;
    // Ties the unit to a file that holds it by the source map or the rule from file names.
    void Tie(const Unit& unit, const std::string& path);
    // Whether the path is the launched model file.
    bool IsModel(const std::string& path) const;
    // The launched model file as a full path; empty when none was launched.
    const std::string& ModelFile() const { return m_settings.model; }
    // Where a line of the launched model file stands; nothing where no unit does.
    std::optional<ModelPlace> ModelPlaceAt(int64_t fileLine) const;

  private:
    struct Facts {
        bool sourceNameKnown = false;
        std::string sourceName;
        std::optional<UnitText> text;
        bool outlineKnown = false;
        std::optional<ModelOutline> outline;
        std::string tiedPath;
    };

    std::optional<int64_t> ModelOffset(const Unit& unit) const;

    const CatalogSettings m_settings;
    std::optional<ModelOutline> m_model;  // the launched model file's outline
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Unit>> m_units;
    std::map<const JReferenceType*, const Unit*> m_byType;
    std::map<const Unit*, Facts> m_facts;
};

}  // namespace zjdwp::host
