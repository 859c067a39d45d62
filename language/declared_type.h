// The kind of a variable as its declaration gives it: the kind, its attributes and whether it may be NULL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language/kind.h"

namespace zemlo {

struct DeclaredType {
    Kind kind = Kind::VarChar2;
    // In the order of the kind's attributes (KindInfo::attributes); unused ones are 0.
    int32_t attributes[2] = {0, 0};
    bool canBeNull = true;

    // The kind with its standard attributes, nullable.
    static DeclaredType Standard(Kind kind);
    // The kind with the widest attributes it may have: what literals and intermediate results are fitted to.
    static DeclaredType Widest(Kind kind);
    // From the attributes a declaration writes (at most the kind's count; the others take their standard
    // values). False, with *why, when one is out of its range.
    static bool Make(Kind kind, const std::vector<int64_t>& written, bool canBeNull, DeclaredType* out,
                     std::string* why);

    // The attribute of a pseudo-class field name ("_maxLength"); false when the kind has none of that name.
    bool AttributeOf(const char* field, int32_t* value) const;
    // Sets the attribute of a pseudo-class field name, as a debugger reads it from a debuggee's value
    // ("_precision" 0 is a NUMBER without precision). False, and the attribute as it was, when the kind has
    // none of that name or the value is outside what a declaration of the kind may give.
    bool SetAttribute(const char* field, int32_t value);
    // "NUMBER(10, 2)", "VARCHAR2(30)", "DATE"; NUMBER without precision and KIV_INTEGER over the whole
    // int32 range are written bare.
    std::string Name() const;
    const char* Signature() const { return InfoOf(kind).signature; }

    // NUMBER declared without precision.
    bool IsUnconstrainedNumber() const { return kind == Kind::Number && attributes[0] == 0; }
};

bool operator==(const DeclaredType& a, const DeclaredType& b);

}  // namespace zemlo
