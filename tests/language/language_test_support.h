// Helpers of the language's tests: declared types as a declaration writes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "language/declared_type.h"
#include "language/kind.h"

namespace zemlo::test {

// The declared type of "NUMBER(5, 2)!", "KIV_INTEGER(-5, 5)", "DATE".
inline DeclaredType Declared(const std::string& written) {
    const size_t open = written.find('(');
    const bool notNull = !written.empty() && written.back() == '!';
    const std::string name = written.substr(0, std::min(open, written.size() - (notNull ? 1 : 0)));
    const KindInfo* info = FindKind(name);
    if (!info) {
        ADD_FAILURE() << "no kind " << name;
        return DeclaredType();
    }
    std::vector<int64_t> attributes;
    if (open != std::string::npos) {
        size_t at = open + 1;
        while (at < written.size() && written[at] != ')') {
            size_t used = 0;
            attributes.push_back(std::stoll(written.substr(at), &used));
            at += used;
            while (at < written.size() && (written[at] == ',' || written[at] == ' ')) ++at;
        }
    }
    DeclaredType type;
    std::string why;
    if (!DeclaredType::Make(info->kind, attributes, !notNull, &type, &why))
        ADD_FAILURE() << written << ": " << why;
    return type;
}

}  // namespace zemlo::test
