// A value shown and entered as text: the pseudo-object's "_value" string.
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/text.h"
#include "core/utf8.h"
#include "runtime/object_field.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/virtual_machine.h"
#include "zjdwp/zemlo_values.h"

using namespace zjdwp;

namespace {

// The kinds whose text is shown and entered between double quotes.
bool IsTextKind(uint8_t kind) {
    // Relies on the numbering of JTypeEnum: whatever lies from CHAR to LONG, both included, is
    // treated as quoted text.
    return kind >= JTypeEnum::CHAR && kind <= JTypeEnum::LONG;
}

constexpr wchar_t kQuote = L'"';

struct DisposeString {
    void operator()(JStringReference* string) const { string->Dispose(); }
};
using StringPtr = std::unique_ptr<JStringReference, DisposeString>;

}  // namespace

// --- Reading ---

int32_t JZemloValue::FormatDisplayValue(uint8_t kind, int32_t most, wchar_t** text) {
    if (!IsTextKind(kind)) return JResult::SUCCESS;
    const size_t length = std::wcslen(*text);
    // With 16-bit text a cut may fall inside a surrogate pair: the pair then goes whole.
    const size_t shown = most < 0 ? length : WholeCharactersIn(*text, length, static_cast<size_t>(most));
    auto* quoted = static_cast<wchar_t*>(std::malloc((shown + 3) * sizeof(wchar_t)));
    if (!quoted) return JDWPError::OUT_OF_MEMORY;
    quoted[0] = kQuote;
    std::wmemcpy(quoted + 1, *text, shown);
    quoted[shown + 1] = kQuote;
    quoted[shown + 2] = L'\0';
    std::free(*text);
    *text = quoted;
    return JResult::SUCCESS;
}

int32_t JZemloValue::GetValue(wchar_t** text) {
    // The limit is read at every use; a negative one shows nothing of a text.
    const int32_t most = s_maxValueLen;
    return ReadDisplayValue(most < 0 ? 0 : most, text);
}

int32_t JZemloValue::GetWholeValue(wchar_t** text) {
    return ReadDisplayValue(-1, text);
}

int32_t JZemloValue::ReadDisplayValue(int32_t most, wchar_t** text) {
    *text = nullptr;
    // A null pseudo-object holds no value either; its type cannot be asked for.
    if (!IsObjectIDValid(m_objectID)) return JResult::VALUE_NOT_INITIALIZED;
    return Guarded([&] {
        // "_value" and the attributes the type name shows, in one exchange.
        JZemloType* type = nullptr;
        uint8_t stringID[8] = {};
        const int32_t read = WithKivType([&](JZemloType* used) {
            type = used;
            return ReadShown(used, stringID);
        });
        if (read != JResult::SUCCESS) return read;
        JValue* made = nullptr;
        if (int32_t result = CreateObjectValue(JTag::STRING, JTypeEnum::REFERENCE, stringID, &made))
            return result;
        StringPtr string(static_cast<JStringReference*>(made));
        if (int32_t result = string->Value(text)) return result;
        return FormatDisplayValue(type->ZemloKind(), most, text);
    });
}

// --- Writing ---

int32_t JZemloValue::CreateStringRef(JZemloType* type, const wchar_t* text, JStringReference** string) {
    *string = nullptr;
    if (!IsTextKind(type->ZemloKind())) return m_vm->CreateString(text, string);
    const size_t length = std::wcslen(text);
    // The length is tested first: a single quote character would otherwise pass as both the
    // opening and the closing one, and length - 2 below would wrap.
    if (length < 2 || text[0] != kQuote || text[length - 1] != kQuote) return JDWPError::INVALID_STRING;
    // Everything between the first and the last character, inner quotes as they are.
    OwnedText inner(static_cast<wchar_t*>(std::malloc((length - 1) * sizeof(wchar_t))));
    if (!inner) return JDWPError::OUT_OF_MEMORY;
    // For "ab" with its quotes the length is 4: room for 3 characters, 2 copied from index 1, the
    // terminator at index 2.
    std::wmemcpy(inner.get(), text + 1, length - 2);
    inner.get()[length - 2] = L'\0';
    return m_vm->CreateString(inner.get(), string);
}

// Writes a reference, not text: the ID names a string object in the debuggee, and an ID of all
// zeros stores null.
int32_t JZemloValue::WriteValueObject(JZemloType* type, const uint8_t* objectID) {
    const JField* field = type->GetValueField();
    if (!field) return JDWPError::INVALID_FIELDID;
    WireValue string;
    string.tag = JTag::STRING;
    CopyObjectID(string.objectID, objectID);
    return SetObjectField(this, m_objectID, field->FieldID(), string);
}

int32_t JZemloValue::SetValue(const wchar_t* text) {
    if (!text) return JDWPError::INVALID_STRING;
    return Guarded([&] {
        // The text is compared as entered, quotes included, and in any letter case.
        const bool null = EqualsFolded(text, Null);
        if (null) {
            // Whether null is allowed is settled before anything is written; a value that cannot
            // be null answers INVALID_STRING.
            if (int32_t result = InitCanBeNull()) return result;
            if (!m_canBeNull.value) return JDWPError::INVALID_STRING;
        }
        return WithKivType([&](JZemloType* type) {
            uint8_t stringID[8] = {};
            if (null) {
                SetObjectValueToNull(stringID);
                return WriteValueObject(type, stringID);
            }
            JStringReference* made = nullptr;
            if (int32_t result = CreateStringRef(type, text, &made)) return result;
            StringPtr string(made);
            // The ID is copied out while the mirror still exists, since the write after the reset
            // needs nothing else of it.
            CopyObjectID(stringID, string->ObjectID());
            string.reset();
            return WriteValueObject(type, stringID);
        });
    });
}
