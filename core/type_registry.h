// The type registry of one connection: reference type ID -> mirror, signature -> ID.
#pragma once

#include "core/id_sizes.h"
#include "core/ref_type_id_map.h"
#include "core/type_string_map.h"
#include "zjdwp/types.h"

namespace zjdwp {

// Each map locks itself; no operation holds both locks at once. The ID map owns the mirrors.
struct TypeRegistry {
    explicit TypeRegistry(const IdSizes* sizes) : byID(sizes), bySignature(sizes) {}

    JRefTypIDMap<JType> byID;
    JTypStrToIDMap bySignature;
};

}  // namespace zjdwp
