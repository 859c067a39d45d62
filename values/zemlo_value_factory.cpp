#include <new>
#include <tuple>
#include <type_traits>

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/zemlo_values.h"

using namespace zjdwp;

namespace {

// Every kind class of value; each knows the JTypeEnum value that selects it.
using ZemloKindValues =
    std::tuple<JZemloBinaryDouble*, JZemloBinaryFloat*, JZemloKivInteger*, JZemloBoolean*, JZemloNumber*,
               JZemloFloat*, JZemloChar*, JZemloNChar*, JZemloVarChar2*, JZemloNVarChar2*, JZemloLong*,
               JZemloLongRaw*, JZemloMlsLabel*, JZemloRaw*, JZemloURowId*, JZemloRowId*, JZemloDate*,
               JZemloTimeStamp*, JZemloTimeStampLTZ*, JZemloTimeStampTZ*, JZemloIntervalDS*,
               JZemloIntervalYM*, JZemloBFile*, JZemloBlob*, JZemloClob*, JZemloNClob*>;

}  // namespace

int32_t JMirror::CreateZemloValue(uint8_t kind, const uint8_t* objectID, JValue** value) const {
    return Guarded([&] {
        // A value that names no built-in kind makes nothing.
        int32_t result = JDWPError::NOT_IMPLEMENTED;
        const auto createIfSelected = [&](auto* kindValue) {
            using Kind = std::remove_pointer_t<decltype(kindValue)>;
            if (Kind::Kind != kind) return false;
            *value = new Kind(m_vm, objectID);
            result = JResult::SUCCESS;
            return true;
        };
        std::apply([&](auto*... kindValues) { (createIfSelected(kindValues) || ...); }, ZemloKindValues{});
        return result;
    });
}
