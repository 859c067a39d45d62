// Values as a person reads them: a Zemlo value as the library shows it (NULL for the null value), a
// primitive by its text, a string in double quotes, an array's first elements, an object's fields.
#pragma once

#include <zjdwp/zjdwp.h>

#include <string>

namespace zdb {

// The value's text; a value that cannot be read says why in angle brackets.
std::string ValueText(JValue* value, int depth = 0);
// The value's type with its attributes ("NUMBER(10, 2)") for a Zemlo value, else the declared type.
std::string ValueTypeName(JValue* value, const std::string& declared);
// The declared type of a variable or a field, as zdb shows it.
std::string DeclaredType(JLocalVariable* variable);
std::string DeclaredType(JField* field);
// "total NUMBER(10, 2) = 42"
std::string NamedValue(const std::string& name, JValue* value, const std::string& declared);
// Whether the value is the null object.
bool IsNull(const JValue* value);

}  // namespace zdb
