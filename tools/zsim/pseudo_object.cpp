/*
 * Presents a value as the named fields of its kind's pseudo-class. PseudoClassFields lays out the
 * fields, and DescribeValue walks that same layout, choosing the source of each field by its name,
 * so both lists agree in order and length. A new field in the layout therefore needs its own
 * branch in DescribeValue, or it is looked up as a declared attribute.
 */
#include "tools/zsim/pseudo_object.h"

#include "tools/zsim/language.h"

namespace zsim {

std::vector<PseudoFieldInfo> PseudoClassFields(Kind kind) {
    std::vector<PseudoFieldInfo> fields = {{"_value", "Ljava/lang/String;", FieldWidth::Text},
                                           {"_canBeNull", "Z", FieldWidth::Flag}};
    const KindInfo& info = InfoOf(kind);
    for (int i = 0; i < info.attributeCount; ++i)
        fields.push_back({info.attributes[i].field, "I", FieldWidth::Int});
    // Comes before the largeObject test because a BFILE has its own set, with "_exists" but
    // neither "_isTemp" nor "_chunkSize".
    if (kind == Kind::BFile) {
        fields.push_back({"_isOpen", "Z", FieldWidth::Flag});
        fields.push_back({"_length", "J", FieldWidth::Long});
        fields.push_back({"_exists", "Z", FieldWidth::Flag});
    } else if (info.largeObject) {
        fields.push_back({"_isOpen", "Z", FieldWidth::Flag});
        fields.push_back({"_isTemp", "Z", FieldWidth::Flag});
        fields.push_back({"_length", "J", FieldWidth::Long});
        fields.push_back({"_chunkSize", "I", FieldWidth::Int});
    }
    return fields;
}

namespace {

// The length of a large object: characters of a CLOB or NCLOB, bytes of a BLOB or BFILE.
int64_t LargeObjectLength(const Value& value, const std::string* file) {
    if (value.null) return 0;
    switch (value.kind) {
        case Kind::Clob:
        case Kind::NClob:
            return static_cast<int64_t>(CharacterCount(value.bytes));
        case Kind::Blob:
            return static_cast<int64_t>(value.bytes.size());
        default:
            // A null file, meaning the lookup found nothing, counts as length 0.
            return file ? static_cast<int64_t>(file->size()) : 0;
    }
}

}  // namespace

std::vector<PseudoFieldValue> DescribeValue(const DeclaredType& type, const Value& value,
                                            const FileStore& files) {
    // Looked up once, so "_length" and "_exists" rest on the same answer. It stays null for a NULL
    // value and for other kinds.
    const std::string* file = type.kind == Kind::BFile && !value.null ? files.FindFile(value.bytes) : nullptr;
    std::vector<PseudoFieldValue> out;
    const KindInfo& info = InfoOf(type.kind);
    for (const PseudoFieldInfo& declared : PseudoClassFields(type.kind)) {
        PseudoFieldValue field{declared.name, declared.width, std::nullopt, 0};
        // Made a std::string so that the comparisons below test characters, not pointers.
        const std::string name = declared.name;
        if (name == "_value") {
            // For NULL the text stays unset, which keeps it distinct from an empty text.
            if (!value.null) field.text = ToText(value);
        } else if (name == "_canBeNull") {
            field.number = type.canBeNull ? 1 : 0;
        } else if (name == "_isOpen") {
            field.number = !value.null && value.lob.open ? 1 : 0;
        } else if (name == "_isTemp") {
            field.number = !value.null && value.lob.temporary ? 1 : 0;
        } else if (name == "_length" && info.largeObject) {
            field.number = LargeObjectLength(value, file);
        } else if (name == "_chunkSize") {
            field.number = value.lob.chunkSize;
        } else if (name == "_exists") {
            field.number = file ? 1 : 0;
        } else {
            // Stays 0 if AttributeOf writes nothing.
            int32_t attribute = 0;
            type.AttributeOf(declared.name, &attribute);
            field.number = attribute;
        }
        out.push_back(std::move(field));
    }
    return out;
}

}  // namespace zsim
