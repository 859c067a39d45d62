#include "language/declared_type.h"

#include <climits>
#include <cstring>

namespace zemlo {

DeclaredType DeclaredType::Standard(Kind kind) {
    DeclaredType type;
    type.kind = kind;
    const KindInfo& info = InfoOf(kind);
    for (int i = 0; i < info.attributeCount; ++i) type.attributes[i] = info.attributes[i].standard;
    return type;
}

DeclaredType DeclaredType::Widest(Kind kind) {
    DeclaredType type = Standard(kind);
    const KindInfo& info = InfoOf(kind);
    switch (kind) {
        case Kind::Number:
        case Kind::KivInteger:
            break;  // unconstrained, and the whole int32 range
        default:
            for (int i = 0; i < info.attributeCount; ++i) type.attributes[i] = info.attributes[i].most;
    }
    return type;
}

bool DeclaredType::Make(Kind kind, const std::vector<int64_t>& written, bool canBeNull, DeclaredType* out,
                        std::string* why) {
    const KindInfo& info = InfoOf(kind);
    if (static_cast<int>(written.size()) > info.attributeCount) {
        *why = std::string(info.name) + (info.attributeCount == 0
                                             ? " takes no attributes"
                                             : " takes at most " + std::to_string(info.attributeCount) +
                                                   (info.attributeCount == 1 ? " attribute" : " attributes"));
        return false;
    }
    DeclaredType type = Standard(kind);
    type.canBeNull = canBeNull;
    for (size_t i = 0; i < written.size(); ++i) {
        const AttributeInfo& attribute = info.attributes[i];
        if (written[i] < attribute.least || written[i] > attribute.most) {
            *why = std::string(info.name) + " " + (attribute.field + 1) + " must be from " +
                   std::to_string(attribute.least) + " to " + std::to_string(attribute.most);
            return false;
        }
        type.attributes[i] = static_cast<int32_t>(written[i]);
    }
    if (kind == Kind::KivInteger && type.attributes[0] > type.attributes[1]) {
        *why = "KIV_INTEGER minValue must not exceed maxValue";
        return false;
    }
    *out = type;
    return true;
}

bool DeclaredType::AttributeOf(const char* field, int32_t* value) const {
    const KindInfo& info = InfoOf(kind);
    for (int i = 0; i < info.attributeCount; ++i) {
        if (std::strcmp(info.attributes[i].field, field) == 0) {
            *value = attributes[i];
            return true;
        }
    }
    return false;
}

bool DeclaredType::SetAttribute(const char* field, int32_t value) {
    const KindInfo& info = InfoOf(kind);
    for (int i = 0; i < info.attributeCount; ++i) {
        const AttributeInfo& attribute = info.attributes[i];
        if (std::strcmp(attribute.field, field) != 0) continue;
        const bool none = kind == Kind::Number && i == 0 && value == 0;
        if (!none && (value < attribute.least || value > attribute.most)) return false;
        attributes[i] = value;
        return true;
    }
    return false;
}

std::string DeclaredType::Name() const {
    const KindInfo& info = InfoOf(kind);
    std::string name = info.name;
    if (info.attributeCount == 0 || IsUnconstrainedNumber()) return name;
    if (kind == Kind::KivInteger && attributes[0] == INT_MIN && attributes[1] == INT_MAX) return name;
    name += "(" + std::to_string(attributes[0]);
    if (info.attributeCount == 2) name += ", " + std::to_string(attributes[1]);
    return name + ")";
}

bool operator==(const DeclaredType& a, const DeclaredType& b) {
    return a.kind == b.kind && a.attributes[0] == b.attributes[0] && a.attributes[1] == b.attributes[1] &&
           a.canBeNull == b.canBeNull;
}

}  // namespace zemlo
