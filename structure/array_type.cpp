/*
 * Works out the element type of an array type from the array's signature and hands out its
 * signature, name and type object. The three getters first run InitElementInfo, which has
 * ReadElementInfo store the element's details in the array type. The texts are returned as copies,
 * and the type object is looked up by the stored kind, tag and ID on each call.
 */
#include <cstdlib>
#include <memory>

#include "core/fetch_once.h"
#include "core/guarded.h"
#include "core/text.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"

using namespace zjdwp;

JArrayType::JArrayType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status)
    : JReferenceType(vm, JTypeTag::ARRAY, refTypeID, signature, status) {}

JArrayType::JArrayType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status,
                       uint8_t kind)
    : JReferenceType(vm, JTypeTag::ARRAY, refTypeID, signature, status, kind) {}

// Both texts go to std::free, so whatever is stored in these fields must come from malloc-style
// allocation.
JArrayType::~JArrayType() {
    std::free(m_elementSignature);
    std::free(m_elementTypeName);
}

int32_t JArrayType::InitElementInfo() {
    return FetchOnce(this, m_elementInfoKnown, [&] { return ReadElementInfo(); });
}

int32_t JArrayType::ReadElementInfo() {
    if (!m_signature || m_signature[0] != L'[') return JDWPError::INTERNAL;
    JType* element = nullptr;
    if (int32_t result = GetTypeBySignature(m_signature + 1, &element)) return result;
    wchar_t* signature = nullptr;
    if (int32_t result = AllocWCharStr(&signature, element->m_signature)) return result;
    // TypeName can still fail below, and the owner then frees this copy.
    OwnedText ownedSignature(signature);
    wchar_t* name = nullptr;
    if (int32_t result = element->TypeName(&name)) return result;
    // The steps that report errors are done, so the old texts are given up only when both
    // replacements are at hand.
    std::free(m_elementSignature);
    std::free(m_elementTypeName);
    m_elementSignature = ownedSignature.release();
    m_elementTypeName = name;
    m_elementTypeTag = element->TypeTag();
    m_elementZemloKind = element->ZemloKind();
    CopyRefTypID(m_elementTypeID, element->RefTypeID());
    return JResult::SUCCESS;
}

int32_t JArrayType::ElementSignature(wchar_t** signature) {
    *signature = nullptr;
    if (int32_t result = InitElementInfo()) return result;
    return AllocWCharStr(signature, m_elementSignature);
}

int32_t JArrayType::ElementTypeName(wchar_t** name) {
    *name = nullptr;
    if (int32_t result = InitElementInfo()) return result;
    return AllocWCharStr(name, m_elementTypeName);
}

int32_t JArrayType::ElementType(JType** type) {
    *type = nullptr;
    if (int32_t result = InitElementInfo()) return result;
    return GetTypeByID(m_elementZemloKind, m_elementTypeTag, m_elementTypeID, type);
}
