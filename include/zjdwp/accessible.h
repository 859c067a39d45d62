// Interfaces shared by the mirrors that carry JDWP modifier bits.
#pragma once

#include <cstdint>

#include "zjdwp/export.h"

// Reference types and type components: the modifier bits and the three access tests on them.
class ZJDWP_API JIAccessible {
  public:
    virtual int32_t Modifiers(int32_t* modifiers) = 0;
    virtual int32_t IsPrivate(bool* answer) = 0;
    virtual int32_t IsProtected(bool* answer) = 0;
    virtual int32_t IsPublic(bool* answer) = 0;

  protected:
    JIAccessible() = default;
    JIAccessible(const JIAccessible&) = default;
    JIAccessible& operator=(const JIAccessible&) = default;
    ~JIAccessible() = default;
};
