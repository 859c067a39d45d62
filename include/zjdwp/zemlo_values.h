// Values of Zemlo's built-in kinds. The debuggee holds such a value as a pseudo-object whose "_value" field
// is the value as a string; the library shows and edits every value as that text. The kinds differ in the
// attributes of their declared type they report ("_maxLength", "_precision", ...), in how they name their
// type, and in whether their text is quoted. Every value is made by JMirror::CreateZemloValue, belongs to the
// caller and ends with Dispose.
#pragma once

#include <cstdint>

#include "zjdwp/constants.h"
#include "zjdwp/export.h"
#include "zjdwp/type_enum.h"
#include "zjdwp/values.h"
#include "zjdwp/zemlo_types.h"

class JField;
class JStringReference;

// One attribute of a pseudo-object: read on first demand, then kept for the life of the value. A failed read
// keeps nothing, so the next demand asks the debuggee again.
template <class T>
struct JZemloAttribute {
    explicit JZemloAttribute(T initial) : value(initial) {}
    bool known = false;
    T value;
};

class ZJDWP_API JZemloValue : public JValue {
  public:
    // A value owns its type name: copying one would free it twice.
    JZemloValue(const JZemloValue&) = delete;
    JZemloValue& operator=(const JZemloValue&) = delete;

    // The value as display text, a new text that the caller frees: the text kinds (CHAR, NCHAR, VARCHAR2,
    // NVARCHAR2, LONG) in double quotes and cut to s_maxValueLen characters, every other kind as the
    // debuggee has it. VALUE_NOT_INITIALIZED (1003) and a null text when the value is null.
    int32_t GetValue(wchar_t** text);
    // The same text whole: a text kind's value in double quotes but not cut, in the same one exchange.
    int32_t GetWholeValue(wchar_t** text);
    // The most characters of a text kind's value that GetValue shows (s_maxValueLen).
    static int32_t MaxShownLength();
    // Stores a new value given as text: the text kinds in double quotes, the others as they are; NULL in any
    // letter case stores the null value where "_canBeNull" allows it (INVALID_STRING, 506, where not).
    int32_t SetValue(const wchar_t* text);
    // The pseudo-object's "_canBeNull", asked for once.
    int32_t CanBeNull(bool* canBeNull);
    // The name of the value's type, a new text that the caller frees: "DATE", or with the attributes of
    // the kinds that show them ("VARCHAR2(30)", "NUMBER(10, 2)").
    virtual int32_t ValueTypeName(wchar_t** name);

  protected:
    // How an attribute's value follows its tag in a GetValues reply.
    enum class Width : uint8_t { Byte, Int, Long };

    // The most characters of a text kind's value that GetValue shows. Read at every use.
    static int32_t s_maxValueLen;

    JZemloValue(JVirtualMachine* vm, const uint8_t* objectID);
    ~JZemloValue() override;

    // False for the all-zero object ID of the null object.
    bool IsObjectIDValid(const uint8_t* objectID) const;
    // Makes the object ID the null object's.
    int32_t SetObjectValueToNull(uint8_t* objectID) const;
    // The value's type mirror, with its fields read: the mirror of the kind's pseudo-class, found in the
    // registry by the kind's signature (asked of the debuggee once per kind and connection when the registry
    // has none), or, where the debuggee names no class of that signature, the mirror of the object's own
    // class (ObjectReference.ReferenceType). Kept for the life of the value. TYPE_MISMATCH (34) when the
    // registry holds no built-in kind's mirror for it.
    int32_t GetKivType(JZemloType** type);

    // Runs `use(type)` with the value's type mirror. The kind's pseudo-class is found by its signature, not
    // asked of the object: should the debuggee answer INVALID_FIELDID (25), the object being of another class
    // of the same signature, the object's own class is asked for once and `use` runs again with its mirror,
    // which the value keeps.
    template <class Use>
    int32_t WithKivType(Use&& use) {
        JZemloType* type = nullptr;
        if (int32_t result = GetKivType(&type)) return result;
        const int32_t result = use(type);
        if (result != JDWPError::INVALID_FIELDID || m_kivTypeIsOwn) return result;
        JZemloType* own = nullptr;
        // When even the object's class cannot be had (an object gone), that is the answer.
        if (int32_t asked = OwnKivType(&own)) return asked;
        return own == type ? result : use(own);
    }

    // An attribute that the type name shows ("_maxLength" of VARCHAR2(30)): the kind's constructor names
    // them, in the order shown, and GetValue reads those not yet read with "_value", in one exchange.
    void ShowsAttribute(JZemloAttribute<int32_t>& attribute, const wchar_t* name);
    // One ObjectReference.GetValues of the attributes the type name shows that are not read yet, with
    // "_value" first when `stringID` is given (its string object, VALUE_NOT_INITIALIZED for the null
    // object). An attribute that comes with another tag than INT stays unread. Nothing is sent when nothing
    // is to be read. Should the debuggee refuse the exchange, "_value" is read alone and each attribute on
    // its own (a failed one stays unread), and the answer is that of "_value".
    int32_t ReadShown(JZemloType* type, uint8_t* stringID);

    // Reads the pseudo-object's field of the attribute name, once: its reply must carry the tag and a value
    // of the width. INVALID_FIELDID (25), with nothing sent, when the type mirror has no such field.
    template <class T>
    int32_t LoadAttribute(JZemloAttribute<T>& attribute, const wchar_t* name, uint8_t tag, Width width) {
        if (attribute.known) return JResult::SUCCESS;
        int64_t read = 0;
        if (int32_t result = ReadAttribute(name, tag, width, &read)) return result;
        attribute.value = static_cast<T>(read);
        attribute.known = true;
        return JResult::SUCCESS;
    }
    // The scalar kinds' attributes: int32 fields tagged INT.
    int32_t LoadInt(JZemloAttribute<int32_t>& attribute, const wchar_t* name) {
        return LoadAttribute(attribute, name, JTag::INT, Width::Int);
    }
    // An accessor's answer: the attribute on success; on failure the code, and *out is left alone.
    template <class T>
    static int32_t Hand(int32_t loaded, const JZemloAttribute<T>& attribute, T* out) {
        if (loaded == JResult::SUCCESS) *out = attribute.value;
        return loaded;
    }
    // The type name with one attribute, "VARCHAR2(30)"; the bare name when the attribute is not above 0,
    // also when it could not be read. Built anew on every call.
    int32_t NameWithAttribute(JZemloAttribute<int32_t>& attribute, const wchar_t* field, wchar_t** name);
    // The type mirror's name followed by the attributes in parentheses, or bare when there are none.
    static int32_t FormatTypeName(const JZemloType* type, const int32_t* attributes, int count,
                                  wchar_t** name);

  private:
    static constexpr size_t kMostShown = 2;
    struct Shown {
        JZemloAttribute<int32_t>* attribute;
        const wchar_t* name;
    };

    // One ObjectReference.GetValues of what ReadShown reads, the attributes only with `withAttributes`.
    int32_t ReadShownOnce(JZemloType* type, uint8_t* stringID, bool withAttributes);
    size_t UnreadShown() const;
    // The mirror of the object's own class (ObjectReference.ReferenceType, once), kept for the value.
    int32_t OwnKivType(JZemloType** type);
    int32_t InitCanBeNull();
    int32_t InitValueTypeName();
    // A debuggee string for the entered text: for the text kinds what stands between the double quotes.
    int32_t CreateStringRef(JZemloType* type, const wchar_t* text, JStringReference** string);
    // Quotes the text of a text kind in place, cut to `most` characters when `most` is not negative; other
    // kinds' texts stay as they are.
    int32_t FormatDisplayValue(uint8_t kind, int32_t most, wchar_t** text);
    // GetValue's text, cut as FormatDisplayValue cuts.
    int32_t ReadDisplayValue(int32_t most, wchar_t** text);
    int32_t WriteValueObject(JZemloType* type, const uint8_t* objectID);
    int32_t ReadAttribute(const wchar_t* name, uint8_t tag, Width width, int64_t* value);
    // ObjectReference.GetValues of one field of the pseudo-object.
    int32_t ReadField(const JField* field, uint8_t tag, Width width, int64_t* value) const;

    JZemloAttribute<bool> m_canBeNull{false};
    bool m_valueTypeNameKnown = false;
    wchar_t* m_valueTypeName = nullptr;  // malloc'd
    JZemloType* m_kivType = nullptr;     // the registry's
    bool m_kivTypeIsOwn = false;         // m_kivType is the object's own class's mirror
    Shown m_shown[kMostShown] = {};
    uint8_t m_shownCount = 0;
};

// What every kind class of value is: its JTypeEnum value, a constructor that only JMirror::CreateZemloValue
// reaches, and a Dispose that destroys it. A kind class adds only its private destructor; its attributes
// and its way of naming its type come with its base.
template <uint8_t KindValue, class Base = JZemloValue>
class JZemloKindValue : public Base {
  public:
    static constexpr uint8_t Kind = KindValue;

    void Dispose() override { delete this; }

  protected:
    ~JZemloKindValue() override = default;

  private:
    friend class zjdwp::ValueFactory;

    JZemloKindValue(JVirtualMachine* vm, const uint8_t* objectID) : Base(vm, objectID) {
        this->m_valueKind = Kind;
    }
};

// --- The attributes of the scalar kinds, with the type names of the kinds that show them ---

// KIV_INTEGER's range; its type name stays bare.
class ZJDWP_API JZemloKivIntegerValue : public JZemloValue {
  public:
    int32_t MaxValue(int32_t* maxValue) { return Hand(InitMaxValueField(), m_maxValue, maxValue); }
    int32_t MinValue(int32_t* minValue) { return Hand(InitMinValueField(), m_minValue, minValue); }

  protected:
    using JZemloValue::JZemloValue;
    ~JZemloKivIntegerValue() override = default;

  private:
    int32_t InitMaxValueField() { return LoadInt(m_maxValue, JZemloKivIntegerAttributes::MaxValueField); }
    int32_t InitMinValueField() { return LoadInt(m_minValue, JZemloKivIntegerAttributes::MinValueField); }

    JZemloAttribute<int32_t> m_maxValue{-1};
    JZemloAttribute<int32_t> m_minValue{-1};
};

// NUMBER(10, 2): bare only when precision and scale are both 0 or both -1 (neither read).
class ZJDWP_API JZemloPrecisionScaleValue : public JZemloValue {
  public:
    int32_t Precision(int32_t* precision) { return Hand(InitPrecisionField(), m_precision, precision); }
    int32_t Scale(int32_t* scale) { return Hand(InitScaleField(), m_scale, scale); }
    int32_t ValueTypeName(wchar_t** name) override;

  protected:
    JZemloPrecisionScaleValue(JVirtualMachine* vm, const uint8_t* objectID) : JZemloValue(vm, objectID) {
        ShowsAttribute(m_precision, JZemloNumberAttributes::PrecisionField);
        ShowsAttribute(m_scale, JZemloNumberAttributes::ScaleField);
    }
    ~JZemloPrecisionScaleValue() override = default;

  private:
    int32_t InitPrecisionField() { return LoadInt(m_precision, JZemloNumberAttributes::PrecisionField); }
    int32_t InitScaleField() { return LoadInt(m_scale, JZemloNumberAttributes::ScaleField); }

    JZemloAttribute<int32_t> m_precision{-1};
    JZemloAttribute<int32_t> m_scale{-1};
};

// FLOAT(126).
class ZJDWP_API JZemloBinaryPrecisionValue : public JZemloValue {
  public:
    int32_t BinaryPrecision(int32_t* precision) {
        return Hand(InitBinaryPrecisionField(), m_precision, precision);
    }
    int32_t ValueTypeName(wchar_t** name) override {
        return NameWithAttribute(m_precision, JZemloFloatAttributes::BinaryPrecisionField, name);
    }

  protected:
    JZemloBinaryPrecisionValue(JVirtualMachine* vm, const uint8_t* objectID) : JZemloValue(vm, objectID) {
        ShowsAttribute(m_precision, JZemloFloatAttributes::BinaryPrecisionField);
    }
    ~JZemloBinaryPrecisionValue() override = default;

  private:
    int32_t InitBinaryPrecisionField() {
        return LoadInt(m_precision, JZemloFloatAttributes::BinaryPrecisionField);
    }

    JZemloAttribute<int32_t> m_precision{-1};
};

// CHAR(10).
class ZJDWP_API JZemloLengthValue : public JZemloValue {
  public:
    int32_t Length(int32_t* length) { return Hand(InitLengthField(), m_length, length); }
    int32_t ValueTypeName(wchar_t** name) override {
        return NameWithAttribute(m_length, JZemloLengthAttributes::LengthField, name);
    }

  protected:
    JZemloLengthValue(JVirtualMachine* vm, const uint8_t* objectID) : JZemloValue(vm, objectID) {
        ShowsAttribute(m_length, JZemloLengthAttributes::LengthField);
    }
    ~JZemloLengthValue() override = default;

  private:
    int32_t InitLengthField() { return LoadInt(m_length, JZemloLengthAttributes::LengthField); }

    JZemloAttribute<int32_t> m_length{-1};
};

// The kinds with a maximum length; LONGRAW, MLSLABEL, ROWID and UROWID show the bare type name.
class ZJDWP_API JZemloMaxLengthValue : public JZemloValue {
  public:
    int32_t MaxLength(int32_t* maxLength) { return Hand(InitMaxLengthField(), m_maxLength, maxLength); }

  protected:
    using JZemloValue::JZemloValue;
    ~JZemloMaxLengthValue() override = default;

    JZemloAttribute<int32_t> m_maxLength{-1};

  private:
    int32_t InitMaxLengthField() { return LoadInt(m_maxLength, JZemloMaxLengthAttributes::MaxLengthField); }
};

// VARCHAR2(30), and likewise NVARCHAR2, LONG and RAW.
class ZJDWP_API JZemloShownMaxLengthValue : public JZemloMaxLengthValue {
  public:
    int32_t ValueTypeName(wchar_t** name) override {
        return NameWithAttribute(m_maxLength, JZemloMaxLengthAttributes::MaxLengthField, name);
    }

  protected:
    JZemloShownMaxLengthValue(JVirtualMachine* vm, const uint8_t* objectID)
        : JZemloMaxLengthValue(vm, objectID) {
        ShowsAttribute(m_maxLength, JZemloMaxLengthAttributes::MaxLengthField);
    }
    ~JZemloShownMaxLengthValue() override = default;
};

// TIMESTAMP(6), and likewise the two time-stamps with a time zone.
class ZJDWP_API JZemloSecondsPrecisionValue : public JZemloValue {
  public:
    int32_t SecondsPrecision(int32_t* precision) {
        return Hand(InitSecondsPrecisionField(), m_secondsPrecision, precision);
    }
    int32_t ValueTypeName(wchar_t** name) override {
        return NameWithAttribute(m_secondsPrecision, JZemloTimeStampAttributes::SecondsPrecisionField, name);
    }

  protected:
    JZemloSecondsPrecisionValue(JVirtualMachine* vm, const uint8_t* objectID) : JZemloValue(vm, objectID) {
        ShowsAttribute(m_secondsPrecision, JZemloTimeStampAttributes::SecondsPrecisionField);
    }
    ~JZemloSecondsPrecisionValue() override = default;

    int32_t InitSecondsPrecisionField() {
        return LoadInt(m_secondsPrecision, JZemloTimeStampAttributes::SecondsPrecisionField);
    }

    JZemloAttribute<int32_t> m_secondsPrecision{-1};
};

// INTERVAL_DAY_TO_SECOND(2, 6): bare whenever the seconds precision is not above 0.
class ZJDWP_API JZemloDaysSecondsPrecisionValue : public JZemloSecondsPrecisionValue {
  public:
    int32_t DaysPrecision(int32_t* precision) {
        return Hand(InitDaysPrecisionField(), m_daysPrecision, precision);
    }
    int32_t ValueTypeName(wchar_t** name) override;

  protected:
    JZemloDaysSecondsPrecisionValue(JVirtualMachine* vm, const uint8_t* objectID)
        : JZemloSecondsPrecisionValue(vm, objectID) {
        ShowsAttribute(m_daysPrecision, JZemloIntervalDSAttributes::DaysPrecisionField);
    }
    ~JZemloDaysSecondsPrecisionValue() override = default;

  private:
    int32_t InitDaysPrecisionField() {
        return LoadInt(m_daysPrecision, JZemloIntervalDSAttributes::DaysPrecisionField);
    }

    JZemloAttribute<int32_t> m_daysPrecision{-1};
};

// INTERVAL_YEAR_TO_MONTH(2).
class ZJDWP_API JZemloYearsPrecisionValue : public JZemloValue {
  public:
    int32_t YearsPrecision(int32_t* precision) {
        return Hand(InitYearsPrecisionField(), m_precision, precision);
    }
    int32_t ValueTypeName(wchar_t** name) override {
        return NameWithAttribute(m_precision, JZemloIntervalYMAttributes::YearsPrecisionField, name);
    }

  protected:
    JZemloYearsPrecisionValue(JVirtualMachine* vm, const uint8_t* objectID) : JZemloValue(vm, objectID) {
        ShowsAttribute(m_precision, JZemloIntervalYMAttributes::YearsPrecisionField);
    }
    ~JZemloYearsPrecisionValue() override = default;

  private:
    int32_t InitYearsPrecisionField() {
        return LoadInt(m_precision, JZemloIntervalYMAttributes::YearsPrecisionField);
    }

    JZemloAttribute<int32_t> m_precision{-1};
};

// --- The large objects: BFILE, BLOB, CLOB, NCLOB ---

// The state of a large object, each fact read once from the pseudo-object. A BFILE has no "_isTemp" or
// "_chunkSize", the others no "_exists": asking for those answers INVALID_FIELDID (25) and sends nothing.
class ZJDWP_API JZemloLob : public JZemloValue {
  public:
    virtual int32_t IsOpen(bool* isOpen);
    virtual int32_t IsTemp(bool* isTemp);
    virtual int32_t Length(int64_t* length);
    virtual int32_t ChunkSize(int32_t* chunkSize);
    virtual int32_t Exists(bool* exists);

  protected:
    using JZemloValue::JZemloValue;
    ~JZemloLob() override = default;

  private:
    int32_t InitIsOpenField();
    int32_t InitIsTempField();
    int32_t InitLengthField();
    int32_t InitChunkSizeField();
    int32_t InitExistsField();
    // Whether the pseudo-class of the value's kind carries the field.
    bool KindReads(const wchar_t* field) const;
    // The debuggee tags every large-object fact INT, followed by a value of the fact's own width.
    template <class T>
    int32_t LoadFact(JZemloAttribute<T>& fact, const wchar_t* field, Width width) {
        if (!KindReads(field)) return JDWPError::INVALID_FIELDID;
        return LoadAttribute(fact, field, JTag::INT, width);
    }

    JZemloAttribute<bool> m_isOpen{false};
    JZemloAttribute<bool> m_isTemp{false};
    JZemloAttribute<int64_t> m_length{-1};
    JZemloAttribute<int32_t> m_chunkSize{-1};
    JZemloAttribute<bool> m_exists{false};
};

// --- The kinds, one class per row of ZJDWP_BUILTIN_KINDS: JZemloNumber for NUMBER, ... ---

#define ZJDWP_KIND_VALUE_CLASS(kind, value, stem, name, attributes, typeBase, valueBase)      \
    class ZJDWP_API JZemlo##stem final : public JZemloKindValue<JTypeEnum::kind, valueBase> { \
        using JZemloKindValue::JZemloKindValue;                                               \
        ~JZemlo##stem() override = default;                                                   \
    };
ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_VALUE_CLASS)
#undef ZJDWP_KIND_VALUE_CLASS
