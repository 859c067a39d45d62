// JDWP signatures as a person reads them: the names of the primitive letters, the types of values and
// variables, the kind of a Zemlo unit.
#pragma once

#include <cstdint>
#include <string>

namespace zjdwp::host {

// "int" for 'I', "void" for 'V', ...; null for a letter that names no primitive.
const char* PrimitiveName(wchar_t letter);
// The type by its last name: int, long[], String, NUMBER. Empty for an empty signature.
std::string ShortTypeName(const wchar_t* signature);
// The type by its whole name: int, long[], java.lang.String. "?" for an empty signature.
std::string QualifiedTypeName(const wchar_t* signature);
// "procedure", "package body", ... from a Zemlo unit's signature; empty for any other.
std::string UnitKindOf(const wchar_t* signature);
std::string UnitKindOf(const std::string& signature);
// A Zemlo unit's name with its owner's: APP.INVOICE.LINE for the local unit LINE of APP.INVOICE, the display
// name for any other unit; empty for a signature that is no unit's.
std::string UnitPathOf(const wchar_t* signature);
// The signature of a built-in kind's pseudo-class (L$Ruvano/Builtin/NUMBER;) by its value kind (JTypeEnum);
// empty for a kind that is none of them.
std::wstring KindSignature(uint8_t kind);
// Whether the signature is one of the debuggee's own (L$Ruvano/...), whose names the library knows.
bool IsZemloSignature(const wchar_t* signature);

}  // namespace zjdwp::host
