// What is in scope at a stop: a frame's arguments and locals (all read in one StackFrame.GetValues, slot by
// slot only where the debuggee refuses the whole), the package variables of the frame's own unit and of any
// other loaded unit (one ReferenceType.GetValues a unit), and a name as a person writes it: a local, an
// argument, a package variable of the frame's unit by its bare name, UNIT.NAME, each followed by .FIELD
// for a field of the object it holds.
#pragma once

#include <zjdwp/host/place.h>
#include <zjdwp/host/unit_catalog.h>
#include <zjdwp/host/value_view.h>
#include <zjdwp/zjdwp.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zjdwp::host {

// A variable with its value, its place and its declared type as the debuggee names it (NUMBER(10, 2),
// java.lang.String, int).
struct Variable {
    NamedValue named;
    std::string declaredType;
    std::wstring declaredSignature;
};

struct FrameScopes {
    std::vector<Variable> arguments;  // in their order
    std::vector<Variable> locals;     // a function's _return among them once it is set
};

// The frame's variables in scope; the debuggee's result when they cannot be listed.
int32_t ReadFrameVariables(JStackFrame* frame, FrameScopes* scopes);
// How many arguments and locals are in scope, without reading their values.
int32_t CountFrameVariables(JStackFrame* frame, size_t* arguments, size_t* locals);
// The unit's package variables (its static fields) with their values.
std::vector<Variable> ReadPackageVariables(const Unit& unit);
// The fields that hold a unit's package variables.
std::vector<JField*> PackageFields(const Unit& unit);
// The loaded units, other than these, that hold package variables.
std::vector<const Unit*> OtherPackageUnits(UnitCatalog& units, const std::vector<const Unit*>& own);

std::string DeclaredTypeName(JLocalVariable* variable);
std::string DeclaredTypeName(JField* field);

// A name as a person writes it, found from the frame (null: no frame stands) of the unit.
struct NameLookup {
    JStackFrame* frame = nullptr;
    const Unit* unit = nullptr;  // the frame's unit
};
// Why a name denotes nothing.
struct NameFailure {
    enum class Why {
        None,
        BadName,     // an empty part: a..b, .a
        Unknown,     // no local, argument or package variable has the name
        Unreadable,  // its value could not be read (result)
        NoObject,    // a .FIELD follows a value that holds no object with fields
        NoField,     // the object has no such field
    };
    Why why = Why::None;
    int32_t result = 0;
    std::string name;   // as far as it was found: the debuggee's spelling
    std::string field;  // NoField: the field asked for
    explicit operator bool() const { return why != Why::None; }
};
// The variable the name denotes, read.
std::optional<Variable> FindName(UnitCatalog& units, const NameLookup& lookup, const std::string& name,
                                 NameFailure* failure);

}  // namespace zjdwp::host
