// Type mirrors of Zemlo's built-in kinds. The debuggee shows a value of NUMBER, VARCHAR2, BLOB, ... as an
// object of a pseudo-class "L$Ruvano/Builtin/<KIND>;" whose field "_value" holds the value as a string,
// "_canBeNull" whether it may be null, and further fields its attributes ("_precision", "_maxLength", ...). A
// mirror reads the pseudo-class's field list once, when it is made for a value or, for a mirror that a class
// listing registered, when a value first needs it, and keeps the fields its values read, found by name.
// Mirrors belong to the type registry; their Dispose does nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "zjdwp/constants.h"
#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/type_enum.h"
#include "zjdwp/types.h"

class JDWPReader;
class JField;

using JFieldList = JList<JField>;

class ZJDWP_API JZemloType : public JType {
  public:
    // The pseudo-class's fields are read the first time one of these is asked for (InitValueFields); they
    // answer null when they cannot be had.
    // The name taken from the signature ("NUMBER", "INTERVAL_DAY_TO_SECOND").
    const wchar_t* ZemloTypeName() const;
    // The pseudo-class's fields in the debuggee's order; they belong to the mirror.
    const JFieldList* FieldList() const;
    JField* GetValueField() const;
    JField* GetCanBeNullField() const;
    // The field of one of the kind's attribute names (JZemloNumberType::PrecisionField, ...); null for a name
    // the kind does not carry.
    JField* AttributeField(const wchar_t* name) const;
    // A pseudo-class is PREPARED from the start; nothing is asked.
    int32_t Status(int32_t* status) const;
    // Reads the pseudo-class's fields (one ReferenceType.Fields) and finds the value, can-be-null and
    // attribute fields by name, once per mirror: a mirror made by Create has done it; one that a class
    // listing registered does it the first time a value needs it. INTERNAL (113) when the pseudo-class lacks
    // one of them; a failure keeps nothing, so the next call asks the debuggee again.
    int32_t InitValueFields();

  protected:
    ZJDWP_CONSTANT const wchar_t* ValueField = L"_value";
    ZJDWP_CONSTANT const wchar_t* CanBeNullField = L"_canBeNull";
    ZJDWP_CONSTANT size_t kMaxAttributes = 4;

    // The signature is copied; a failed copy makes Initialize answer OUT_OF_MEMORY.
    JZemloType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID, const wchar_t* signature,
               int32_t status);
    ~JZemloType() override;

    // Reads the pseudo-class's fields (ReferenceType.Fields), once.
    int32_t InitFields();
    // Reads the fields and finds the attributes, the value and the can-be-null field by name: INTERNAL (113)
    // when the pseudo-class lacks one of them.
    virtual int32_t Initialize();
    // A malloc'd copy, or null for null.
    static wchar_t* AllocZemloSignature(const wchar_t* signature);
    // The kind's attribute names in member order; every one must be found. The texts are static.
    void UseAttributes(const wchar_t* const* names, size_t count);

  private:
    int32_t FindAttributes();
    int32_t FindValueFields();
    // After a failed Initialize: nothing read is kept.
    void ForgetFields();
    // The fields, once InitValueFields has succeeded; without a lock once they are known.
    void EnsureValueFields() const;

    wchar_t* m_typeName = nullptr;  // malloc'd
    bool m_fieldsKnown = false;
    std::unique_ptr<JFieldList> m_fields;  // owns its fields
    JField* m_valueField = nullptr;        // elements of m_fields
    JField* m_canBeNullField = nullptr;
    const wchar_t* const* m_attributeNames = nullptr;
    size_t m_attributeCount = 0;
    JField* m_attributeFields[kMaxAttributes] = {};
    bool m_valueFieldsKnown = false;              // under the shared-mirror lock
    std::atomic<bool> m_valueFieldsReady{false};  // set once they are known, read without the lock
};

// --- The attribute fields of the kinds' pseudo-classes, in member order ---
// Kinds that carry a field of the same name share its name text.

struct JZemloNoAttributes {
    static constexpr std::array<const wchar_t*, 0> Names{};
};
struct JZemloKivIntegerAttributes {
    static constexpr const wchar_t* MinValueField = L"_minValue";
    static constexpr const wchar_t* MaxValueField = L"_maxValue";
    static constexpr std::array<const wchar_t*, 2> Names{MinValueField, MaxValueField};
};
struct JZemloNumberAttributes {
    static constexpr const wchar_t* PrecisionField = L"_precision";
    static constexpr const wchar_t* ScaleField = L"_scale";
    static constexpr std::array<const wchar_t*, 2> Names{PrecisionField, ScaleField};
};
struct JZemloFloatAttributes {
    static constexpr const wchar_t* BinaryPrecisionField = L"_binaryPrecision";
    static constexpr std::array<const wchar_t*, 1> Names{BinaryPrecisionField};
};
struct JZemloLengthAttributes {
    static constexpr const wchar_t* LengthField = L"_length";
    static constexpr std::array<const wchar_t*, 1> Names{LengthField};
};
struct JZemloMaxLengthAttributes {
    static constexpr const wchar_t* MaxLengthField = L"_maxLength";
    static constexpr std::array<const wchar_t*, 1> Names{MaxLengthField};
};
struct JZemloTimeStampAttributes {
    static constexpr const wchar_t* SecondsPrecisionField = L"_secondsPrecision";
    static constexpr std::array<const wchar_t*, 1> Names{SecondsPrecisionField};
};
struct JZemloIntervalDSAttributes {
    static constexpr const wchar_t* DaysPrecisionField = L"_daysPrecision";
    static constexpr const wchar_t* SecondsPrecisionField = JZemloTimeStampAttributes::SecondsPrecisionField;
    static constexpr std::array<const wchar_t*, 2> Names{DaysPrecisionField, SecondsPrecisionField};
};
struct JZemloIntervalYMAttributes {
    static constexpr const wchar_t* YearsPrecisionField = L"_yearsPrecision";
    static constexpr std::array<const wchar_t*, 1> Names{YearsPrecisionField};
};

// The base of the large-object kinds. Their pseudo-classes carry some of these fields; each kind needs those
// its values read.
class ZJDWP_API JZemloLobType : public JZemloType {
  public:
    ZJDWP_CONSTANT const wchar_t* IsOpenField = L"_isOpen";
    ZJDWP_CONSTANT const wchar_t* IsTempField = L"_isTemp";
    ZJDWP_CONSTANT const wchar_t* LengthField = JZemloLengthAttributes::LengthField;
    ZJDWP_CONSTANT const wchar_t* ChunkSizeField = L"_chunkSize";
    ZJDWP_CONSTANT const wchar_t* ExistsField = L"_exists";

  protected:
    JZemloLobType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID, const wchar_t* signature,
                  int32_t status)
        : JZemloType(vm, typeTag, refTypeID, signature, status) {}
    ~JZemloLobType() override = default;
};

// A BFILE value reads whether it is open, its length and whether its file exists.
struct JZemloBFileAttributes {
    static constexpr std::array<const wchar_t*, 3> Names{
        JZemloLobType::IsOpenField, JZemloLobType::LengthField, JZemloLobType::ExistsField};
};
// A BLOB, CLOB or NCLOB value reads whether it is open and temporary, its length and its chunk size.
struct JZemloBlobAttributes {
    static constexpr std::array<const wchar_t*, 4> Names{
        JZemloLobType::IsOpenField, JZemloLobType::IsTempField, JZemloLobType::LengthField,
        JZemloLobType::ChunkSizeField};
};

// What every kind class is: its JTypeEnum value, the attribute fields of its pseudo-class, a constructor and
// a Create that only the registry reaches, and a Dispose that does nothing. A kind class adds only its
// signature (ZemloSignature) and inherits the constructor, which stays private to this template.
template <class Self, uint8_t KindValue, class Attributes, class Base = JZemloType>
class JZemloKindType : public Base, public Attributes {
    static_assert(Attributes::Names.size() <= JZemloType::kMaxAttributes, "too many attribute fields");

  public:
    static constexpr uint8_t Kind = KindValue;

    void Dispose() override {}

  private:
    friend class zjdwp::TypeRegistry;

    JZemloKindType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID, int32_t status)
        : Base(vm, typeTag, refTypeID, Self::ZemloSignature, status) {
        this->m_zemloKind = Kind;
        this->UseAttributes(Attributes::Names.data(), Attributes::Names.size());
    }

    // Builds and initialises the mirror (one ReferenceType.Fields exchange). On failure the mirror is gone
    // and *type is null.
    static int32_t Create(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID, int32_t status,
                          Self** type) {
        *type = nullptr;
        std::unique_ptr<Self> made(new (std::nothrow) Self(vm, typeTag, refTypeID, status));
        if (!made) return JDWPError::OUT_OF_MEMORY;
        if (int32_t result = made->InitValueFields()) return result;
        *type = made.release();
        return JResult::SUCCESS;
    }
    // Builds the mirror in `memory` (room for a Self) without asking anything: its fields are read when a
    // value first needs them.
    static Self* Place(void* memory, JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID,
                       int32_t status) {
        return new (memory) Self(vm, typeTag, refTypeID, status);
    }
};

// --- The kinds, one class per row of ZJDWP_BUILTIN_KINDS: JZemloNumberType for NUMBER, ... ---

#define ZJDWP_KIND_TYPE_CLASS(kind, value, stem, name, attributes, typeBase, valueBase)      \
    class ZJDWP_API JZemlo##stem##Type final                                                 \
        : public JZemloKindType<JZemlo##stem##Type, JTypeEnum::kind, attributes, typeBase> { \
      public:                                                                                \
        ZJDWP_CONSTANT const wchar_t* ZemloSignature = ZJDWP_BUILTIN_SIGNATURE(name);        \
        using JZemloKindType::JZemloKindType;                                                \
    };
ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_TYPE_CLASS)
#undef ZJDWP_KIND_TYPE_CLASS
