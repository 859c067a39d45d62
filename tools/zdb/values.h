// Values as a person reads them: a Zemlo value as the host layer shows it (NULL for the null value, a long
// text with its cut marked), a primitive by its text, a string in double quotes, an array's first elements,
// an object's fields.
#pragma once

#include <zjdwp/host/scopes.h>
#include <zjdwp/host/value_view.h>

#include <optional>
#include <string>

namespace zdb {

// The value's text; a value that cannot be read says why in angle brackets.
std::string ValueText(const zjdwp::host::Value& value, int depth = 0);
// The value's type with its attributes ("NUMBER(10, 2)") for a Zemlo value, else the declared type.
std::string ValueTypeName(const zjdwp::host::Value& value, const std::string& declared);
// "total NUMBER(10, 2) = 42"
std::string NamedValue(const std::string& name, const zjdwp::host::Value& value, const std::string& declared);

// Why a name denotes nothing, as a sentence.
std::string NameFailureSentence(const zjdwp::host::NameFailure& failure, const std::string& name,
                                bool inFrame);
// The variable the whole name denotes where the lookup stands; nothing with *error the sentence.
std::optional<zjdwp::host::Variable> ResolveName(zjdwp::host::UnitCatalog& units,
                                                 const zjdwp::host::NameLookup& lookup,
                                                 const std::string& name, std::string* error);
// What print shows of a name or an expression where the lookup stands ("NET NUMBER(12, 2) = 39.98",
// "net + 1 NUMBER = 40.98"); false with *shown the sentence of why not.
bool PrintText(zjdwp::host::UnitCatalog& units, const zjdwp::host::NameLookup& lookup,
               const std::string& text, std::string* shown);

}  // namespace zdb
