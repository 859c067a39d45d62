// Values as a person reads them: a Zemlo value as the host layer shows it (NULL for the null value, a long
// text with its cut marked), a primitive by its text, a string in double quotes, an array's first elements,
// an object's fields.
#pragma once

#include <zjdwp/host/value_view.h>

#include <string>

namespace zdb {

// The value's text; a value that cannot be read says why in angle brackets.
std::string ValueText(const zjdwp::host::Value& value, int depth = 0);
// The value's type with its attributes ("NUMBER(10, 2)") for a Zemlo value, else the declared type.
std::string ValueTypeName(const zjdwp::host::Value& value, const std::string& declared);
// "total NUMBER(10, 2) = 42"
std::string NamedValue(const std::string& name, const zjdwp::host::Value& value, const std::string& declared);

}  // namespace zdb
