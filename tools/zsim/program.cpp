/*
 * Reads a model file's bytes into a Program and answers lookups in it. LoadModel passes the bytes
 * through Lex, Parse and ModelBuilder::Build in that order, and a ModelError from these steps ends
 * up in the result's Diagnostic. The lookups only read what the builder stored, and a miss comes
 * back as null, -1 or an empty list, so callers test the answer.
 */
#include "tools/zsim/program.h"

#include "tools/zsim/ast.h"
#include "tools/zsim/language.h"
#include "tools/zsim/model_builder.h"
#include "tools/zsim/parser.h"

namespace zsim {

const char* UnitKindName(UnitKind kind) {
    switch (kind) {
        case UnitKind::Procedure:
            return "procedure";
        case UnitKind::Function:
            return "function";
        case UnitKind::Package:
            return "package";
        case UnitKind::PackageBody:
            return "package body";
        case UnitKind::Trigger:
            return "trigger";
        case UnitKind::Block:
            return "block";
    }
    // Reached by a value that no case names. The switch has no default, so a compiler that warns
    // of unhandled enumerators can report a newly added kind.
    return "unit";
}

const char* PredefinedName(Predefined which) {
    switch (which) {
        case Predefined::BadValue:
            return "BAD_VALUE";
        case Predefined::TooLarge:
            return "TOO_LARGE";
        case Predefined::NullRefused:
            return "NULL_REFUSED";
        case Predefined::DivisionByZero:
            return "DIVISION_BY_ZERO";
        case Predefined::NoResult:
            return "NO_RESULT";
        case Predefined::CallTooDeep:
            return "CALL_TOO_DEEP";
        case Predefined::FileNotFound:
            return "FILE_NOT_FOUND";
    }
    return "?";
}

int32_t Method::LineOf(int64_t codeIndex) const {
    // Relies on entry n of the table holding code index n. With three entries, 0 to 2 are looked
    // up, while -1 and 3 give -1.
    if (codeIndex < 0 || codeIndex >= static_cast<int64_t>(m_lines.size())) return -1;
    return m_lines[static_cast<size_t>(codeIndex)].line;
}

int64_t Method::CodeIndexOf(int32_t line) const {
    // The table is ordered by code index, so the first match is the lowest index when several
    // entries share a line.
    for (const LineEntry& entry : m_lines) {
        if (entry.line == line) return entry.codeIndex;
    }
    return -1;
}

const Method* Unit::FindMethod(std::string_view name) const {
    for (const auto& method : m_methods) {
        if (method->Name() == name) return method.get();
    }
    return nullptr;
}

// Both are defined here because m_syntax is a unique_ptr to a type the header only declares;
// destroying it needs the full definition from ast.h.
Program::Program() = default;
Program::~Program() = default;

const Unit* Program::FindUnit(uint64_t id) const {
    auto found = m_unitsById.find(id);
    return found == m_unitsById.end() ? nullptr : found->second;
}

const Unit* Program::FindUnitBySignature(std::string_view signature) const {
    auto found = m_unitsBySignature.find(signature);
    return found == m_unitsBySignature.end() ? nullptr : found->second;
}

const Method* Program::FindMethod(uint64_t id) const {
    auto found = m_methodsById.find(id);
    return found == m_methodsById.end() ? nullptr : found->second;
}

const Field* Program::FindField(uint64_t id) const {
    auto found = m_fieldsById.find(id);
    return found == m_fieldsById.end() ? nullptr : found->second;
}

const std::vector<const Unit*>& Program::TriggersOf(const Field& field) const {
    // Returned by reference, so the empty list has to outlive the call. The map is keyed by the
    // field's address: a copy of a Field would find no triggers.
    static const std::vector<const Unit*> kNone;
    auto found = m_triggers.find(&field);
    return found == m_triggers.end() ? kNone : found->second;
}

const std::string* Program::FindFile(const std::string& path) const {
    auto found = m_files.find(path);
    return found == m_files.end() ? nullptr : &found->second;
}

LoadResult LoadModel(std::string_view bytes, const std::string& fileName) {
    LoadResult result;
    result.error.file = fileName;
    // Tested before any lexing. A model of exactly 16777216 bytes still passes.
    if (bytes.size() > kLargestModel) {
        result.error.message = "the model is larger than 16 MiB";
        return result;
    }
    try {
        const LexedFile lexed = Lex(bytes);
        ModelBuilder builder(Parse(lexed, bytes), bytes, fileName);
        // Assigned only once Build has returned, so a throw from any of the steps leaves program
        // null, which is how callers recognise a failure.
        result.program = builder.Build();
    } catch (const ModelError& error) {
        result.error.line = error.Line();
        result.error.column = error.Column();
        result.error.message = error.Message();
    } catch (const std::bad_alloc&) {
        result.error.message = "not enough memory to read the model";
    }
    return result;
}

}  // namespace zsim
