/*
 * Answers the facts of a large object: open, temporary, length, chunk size and existence. Each has
 * an Init method that loads it into a member through LoadFact, and a getter that passes the Init
 * status, the member and the caller's pointer to Hand.
 */
#include <cwchar>

#include "zjdwp/constants.h"
#include "zjdwp/zemlo_types.h"
#include "zjdwp/zemlo_values.h"

// The fields a large object's pseudo-class carries are the ones its type mirror looks for.
bool JZemloLob::KindReads(const wchar_t* field) const {
    // Kinds other than BFILE use the blob names. Pointer and count must be chosen by the same
    // test, or the loop could run past the shorter array. Names are compared with letter case
    // respected.
    const bool file = m_valueKind == JTypeEnum::BFILE;
    const wchar_t* const* names =
        file ? JZemloBFileAttributes::Names.data() : JZemloBlobAttributes::Names.data();
    const size_t count = file ? JZemloBFileAttributes::Names.size() : JZemloBlobAttributes::Names.size();
    for (size_t i = 0; i < count; ++i)
        if (std::wcscmp(names[i], field) == 0) return true;
    return false;
}

int32_t JZemloLob::InitIsOpenField() {
    return LoadFact(m_isOpen, JZemloLobType::IsOpenField, Width::Byte);
}
int32_t JZemloLob::InitIsTempField() {
    return LoadFact(m_isTemp, JZemloLobType::IsTempField, Width::Byte);
}
// The length is loaded as Long to fill the 64-bit result; the chunk size needs only Int.
int32_t JZemloLob::InitLengthField() {
    return LoadFact(m_length, JZemloLobType::LengthField, Width::Long);
}
int32_t JZemloLob::InitChunkSizeField() {
    return LoadFact(m_chunkSize, JZemloLobType::ChunkSizeField, Width::Int);
}
int32_t JZemloLob::InitExistsField() {
    return LoadFact(m_exists, JZemloLobType::ExistsField, Width::Byte);
}

int32_t JZemloLob::IsOpen(bool* isOpen) {
    return Hand(InitIsOpenField(), m_isOpen, isOpen);
}
int32_t JZemloLob::IsTemp(bool* isTemp) {
    return Hand(InitIsTempField(), m_isTemp, isTemp);
}
int32_t JZemloLob::Length(int64_t* length) {
    return Hand(InitLengthField(), m_length, length);
}
int32_t JZemloLob::ChunkSize(int32_t* chunkSize) {
    return Hand(InitChunkSizeField(), m_chunkSize, chunkSize);
}
int32_t JZemloLob::Exists(bool* exists) {
    return Hand(InitExistsField(), m_exists, exists);
}
