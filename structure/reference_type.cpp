/*
 * Answers questions about a mirrored type by fetching each fact from the debuggee when it is first
 * needed. A public query calls its Init method, which has AskAboutType send a command that carries
 * the type's ID, parses the reply and stores the result. The signature and status are kept in the
 * mirror itself; modifiers, source name and fields go into m_facts, which FetchFact creates, so
 * m_facts may be read only after an Init call that goes through FetchFact has succeeded. Status is
 * the exception to fetching once: it is asked for on every call.
 */
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "core/command.h"
#include "core/fetch_once.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/text.h"
#include "structure/modifiers.h"
#include "structure/reference_type_facts.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

using namespace zjdwp;

// Without a signature the kind starts as REFERENCE and stays so until InitSignature derives it
// from the fetched text.
JReferenceType::JReferenceType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID,
                               wchar_t* signature, int32_t status)
    : JReferenceType(vm, typeTag, refTypeID, signature, status,
                     signature ? GetZemloTypeEnum(signature) : JTypeEnum::REFERENCE) {}

// A null signature is allowed: it leaves m_signatureKnown false, which is what makes InitSignature
// ask the debuggee later.
JReferenceType::JReferenceType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID,
                               wchar_t* signature, int32_t status, uint8_t kind)
    : JType(vm, typeTag, refTypeID, signature, status), m_signatureKnown(signature != nullptr) {
    m_zemloKind = kind;
    m_isReference = true;
}

JReferenceType::~JReferenceType() {
    delete m_facts;
}

// Serves the commands whose whole body is the type's ID. An unloaded type is refused before
// anything is sent.
int32_t JReferenceType::AskAboutType(uint8_t commandSet, uint8_t command,
                                     std::unique_ptr<JDWPMessage>* reply) const {
    if (IsUnloaded()) return JDWPError::INVALID_CLASS;
    JDWPCommand ask(this, commandSet, command);
    ask.Writer()->WriteRefTypID(m_refTypeID);
    return ask.ExecuteWithReply(reply);
}

// --- Lazy facts ---

int32_t JReferenceType::InitSignature() {
    return FetchOnce(this, m_signatureKnown, [&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_Signature, &reply)) return result;
        JDWPReader in(this, reply.get());
        wchar_t* signature = nullptr;
        if (int32_t result = in.ReadString(&signature)) return result;
        // Text in an arena is not a heap block of its own and must not go to free. The fetched
        // text is one, so the flag is cleared along with the replacement.
        if (!m_signatureInArena) std::free(m_signature);
        m_signature = signature;
        m_signatureInArena = false;
        m_zemloKind = GetZemloTypeEnum(signature);
        return JResult::SUCCESS;
    });
}

int32_t JReferenceType::InitStatus() {
    // There is no known flag here, because a class's status moves on as it is prepared and
    // initialized. Reading into a local leaves m_status as it was when the reply cannot be read.
    return UnderSharedMirrorLock(this, [&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_Status, &reply)) return result;
        JDWPReader in(this, reply.get());
        int32_t status = 0;
        if (int32_t result = in.ReadInt(&status)) return result;
        m_status = status;
        return JResult::SUCCESS;
    });
}

int32_t JReferenceType::InitModifiers() {
    return FetchFact(&Facts::modifiersKnown, [&](Facts& facts) {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_Modifiers, &reply)) return result;
        JDWPReader in(this, reply.get());
        return in.ReadInt(&facts.modifiers);
    });
}

int32_t JReferenceType::InitSourceName() {
    return FetchFact(&Facts::sourceNameKnown, [&](Facts& facts) {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_SourceFile, &reply)) return result;
        JDWPReader in(this, reply.get());
        wchar_t* name = nullptr;
        if (int32_t result = in.ReadString(&name)) return result;
        facts.sourceName.reset(name);
        return JResult::SUCCESS;
    });
}

int32_t JReferenceType::InitFields() {
    return FetchFact(&Facts::fieldsKnown, [&](Facts& facts) {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_Fields, &reply)) return result;
        JDWPReader in(this, reply.get());
        // Owns the fields read so far, so a reply cut short leaves nothing behind.
        auto fields = std::make_unique<JFieldList>(true);
        if (int32_t result = in.ReadList([&] { return ReadField(in, fields.get()); })) return result;
        // Stored only once the whole list has been read, so the facts do not hold part of a type's
        // fields.
        facts.fields = std::move(fields);
        return JResult::SUCCESS;
    });
}

// --- Modifiers, source name, status ---

int32_t JReferenceType::Modifiers(int32_t* modifiers) {
    *modifiers = 0;
    if (int32_t result = InitModifiers()) return result;
    *modifiers = m_facts->modifiers;
    return JResult::SUCCESS;
}

// Leaves the answer unset on failure, so the result must be checked first. With modifiers 0x0019,
// the public bit 0x0001 gives true and the private bit 0x0002 gives false.
int32_t JReferenceType::TestModifier(int32_t bit, bool* answer) {
    if (int32_t result = InitModifiers()) return result;
    *answer = (m_facts->modifiers & bit) != 0;
    return JResult::SUCCESS;
}

int32_t JReferenceType::IsPrivate(bool* answer) {
    return TestModifier(kModifierPrivate, answer);
}

int32_t JReferenceType::IsProtected(bool* answer) {
    return TestModifier(kModifierProtected, answer);
}

int32_t JReferenceType::IsPublic(bool* answer) {
    return TestModifier(kModifierPublic, answer);
}

int32_t JReferenceType::SourceName(wchar_t** name) {
    *name = nullptr;
    if (int32_t result = InitSourceName()) return result;
    return AllocWCharStr(name, m_facts->sourceName.get());
}

int32_t JReferenceType::Status(int32_t* status) {
    // CLASS_STATUS_ERROR is also stored when the question itself failed; only the returned result
    // tells the two apart.
    if (int32_t result = InitStatus()) {
        *status = JClassStatus::CLASS_STATUS_ERROR;
        return result;
    }
    *status = m_status;
    return JResult::SUCCESS;
}

// --- Fields ---

int32_t JReferenceType::Fields(JFieldList** fields) {
    *fields = nullptr;
    if (int32_t result = InitFields()) return result;
    return Guarded([&] {
        // Made with false, the copy does not own its elements: deleting it leaves the fields
        // alone, and they live no longer than this mirror's facts.
        auto copy = std::make_unique<JFieldList>(false);
        for (JField* field : *m_facts->fields) copy->push_back(field);
        *fields = copy.release();
        return JResult::SUCCESS;
    });
}

int32_t JReferenceType::FieldByName(const wchar_t* name, JField** field) {
    return FieldByName(name, true, field);
}

int32_t JReferenceType::FieldByName(const wchar_t* name, bool caseSensitive, JField** field) {
    *field = nullptr;
    // A failed fetch is reported as INVALID_FIELDID too, whereas FieldByID passes on the fetch's
    // own result.
    if (!name || InitFields() != JResult::SUCCESS) return JDWPError::INVALID_FIELDID;
    for (JField* candidate : *m_facts->fields) {
        // A field without a name is compared as an empty one, since wcscmp must not be given null.
        // The first match in the debuggee's order is taken, which matters when names differ only
        // in case.
        const wchar_t* candidateName = candidate->m_name ? candidate->m_name : L"";
        if (caseSensitive ? std::wcscmp(candidateName, name) == 0 : EqualsFolded(candidateName, name)) {
            *field = candidate;
            return JResult::SUCCESS;
        }
    }
    return JDWPError::INVALID_FIELDID;
}

int32_t JReferenceType::FieldByID(const uint8_t* fieldID, JField** field) {
    *field = nullptr;
    if (int32_t result = InitFields()) return result;
    for (JField* candidate : *m_facts->fields) {
        if (IsEqualFieldID(candidate->FieldID(), fieldID)) {
            *field = candidate;
            return JResult::SUCCESS;
        }
    }
    return JDWPError::INVALID_FIELDID;
}
