/*
 * Recognises Zemlo pseudo-classes by signature and formats their type names and values.
 * ZemloKindOf finds the entry in one static table; callers hand that entry to ZemloTypeName, with
 * attribute values in the entry's own order, and to ZemloText. The table lives until the program
 * ends, so the returned pointer is not the caller's to free.
 */
#include "bench/macro/zemlo_display.h"

#include <cstddef>

namespace bench {

namespace {

constexpr size_t kMostShown = 1000;
constexpr char kPrefix[] = "L$Ruvano/Builtin/";

const std::vector<ZemloKind>& Kinds() {
    using Shown = ZemloKind::Shown;
    static const std::vector<ZemloKind> kinds = {
        {"NUMBER", {"_precision", "_scale"}, Shown::PrecisionScale, false},
        {"VARCHAR2", {"_maxLength"}, Shown::AboveZero, true},
        {"DATE", {}, Shown::Never, false},
        {"TIMESTAMP", {"_secondsPrecision"}, Shown::AboveZero, false},
        {"INTERVAL_DAY_TO_SECOND", {"_daysPrecision", "_secondsPrecision"}, Shown::SecondsAboveZero, false},
        {"KIV_INTEGER", {}, Shown::Never, false},
    };
    return kinds;
}

// Needs one value per attribute of the kind, since it indexes without checking; ZemloTypeName
// compares the sizes first.
bool ShowsAttributes(const ZemloKind& kind, const std::vector<int32_t>& values) {
    switch (kind.shown) {
        case ZemloKind::Shown::Never:
            return false;
        case ZemloKind::Shown::AboveZero:
            return values[0] > 0;
        case ZemloKind::Shown::PrecisionScale:
            // The pairs 0, 0 and -1, -1 leave a bare NUMBER, while 10, 0 gives NUMBER(10, 0).
            return !(values[0] == values[1] && (values[0] == 0 || values[0] == -1));
        case ZemloKind::Shown::SecondsAboveZero:
            return values[1] > 0;
    }
    return false;
}

// The bytes of the first `most` characters of UTF-8 text.
size_t PrefixBytes(const std::string& text, size_t most) {
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const bool continuation = (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        // Stops only at a byte that starts a character, so a multi-byte one is never split: "éa"
        // with a limit of 1 gives 2.
        if (!continuation && characters++ == most) return at;
    }
    return text.size();
}

}  // namespace

const ZemloKind* ZemloKindOf(const std::string& signature) {
    const std::string prefix = kPrefix;
    // The extra byte is for the final semicolon and keeps the length below from wrapping under
    // zero.
    if (signature.size() < prefix.size() + 1 || signature.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    const std::string name = signature.substr(prefix.size(), signature.size() - prefix.size() - 1);
    for (const ZemloKind& kind : Kinds())
        if (name == kind.name && signature.back() == ';') return &kind;
    return nullptr;
}

std::string ZemloTypeName(const ZemloKind& kind, const std::vector<int32_t>& attributes) {
    std::string name = kind.name;
    if (attributes.size() != kind.attributes.size() || !ShowsAttributes(kind, attributes)) return name;
    for (size_t i = 0; i < attributes.size(); ++i)
        name += (i == 0 ? "(" : ", ") + std::to_string(attributes[i]);
    return name + ")";
}

std::string ZemloText(const ZemloKind& kind, const std::string* utf8) {
    if (!utf8) return "NULL";
    if (!kind.quoted) return *utf8;
    return '"' + utf8->substr(0, PrefixBytes(*utf8, kMostShown)) + '"';
}

}  // namespace bench
