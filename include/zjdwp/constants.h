// Result codes and the JDWP constants that the host passes in and reads out.
#pragma once

#include <cstdint>

#include "zjdwp/export.h"
#include "zjdwp/protocol.h"

#define ZJDWP_INT_CONSTANT(name, number) ZJDWP_CONSTANT int32_t name = number;
#define ZJDWP_BYTE_CONSTANT(name, number) ZJDWP_CONSTANT uint8_t name = number;

// The library's own result codes. Every operation returns 0 on success, a JDWP error code (JDWPError) or
// one of these.
struct ZJDWP_API JResult {
    ZJDWP_RESULTS(ZJDWP_INT_CONSTANT)
};

// JDWP error codes. Codes from a reply pass through unchanged, also those without a member here.
struct ZJDWP_API JDWPError {
    ZJDWP_ERRORS(ZJDWP_INT_CONSTANT)
};

// Value tags: the ASCII letter of each kind of value.
struct ZJDWP_API JTag {
    ZJDWP_TAGS(ZJDWP_BYTE_CONSTANT)
};

struct ZJDWP_API JTypeTag {
    ZJDWP_TYPE_TAGS(ZJDWP_BYTE_CONSTANT)
};

struct ZJDWP_API JEventKind {
    ZJDWP_EVENT_KINDS(ZJDWP_BYTE_CONSTANT)
    // Other names of the same kinds.
    ZJDWP_CONSTANT uint8_t FRMAE_POP = FRAME_POP;
    ZJDWP_CONSTANT uint8_t THREAD_END = THREAD_DEATH;
    ZJDWP_CONSTANT uint8_t VM_INIT = VM_START;
};

// The modifier kinds of an event request.
struct ZJDWP_API JModifierKind {
    ZJDWP_MODIFIER_KINDS(ZJDWP_BYTE_CONSTANT)
};

struct ZJDWP_API JSuspendPolicy {
    ZJDWP_CONSTANT uint8_t NONE = 0;
    ZJDWP_CONSTANT uint8_t EVENT_THREAD = 1;
    ZJDWP_CONSTANT uint8_t ALL = 2;
};

struct ZJDWP_API JStepDepth {
    ZJDWP_CONSTANT int32_t STEP_INTO = 0;
    ZJDWP_CONSTANT int32_t STEP_OVER = 1;
    ZJDWP_CONSTANT int32_t STEP_OUT = 2;
};

struct ZJDWP_API JStepSize {
    ZJDWP_CONSTANT int32_t MIN = 0;
    ZJDWP_CONSTANT int32_t LINE = 1;
};

struct ZJDWP_API JThreadStatus {
    ZJDWP_CONSTANT int32_t ZOMBIE = 0;
    ZJDWP_CONSTANT int32_t RUNNING = 1;
    ZJDWP_CONSTANT int32_t SLEEPING = 2;
    ZJDWP_CONSTANT int32_t MONITOR = 3;
    ZJDWP_CONSTANT int32_t WAIT = 4;
};

// Bit values of a class's status.
struct ZJDWP_API JClassStatus {
    ZJDWP_CONSTANT int32_t VERIFIED = 1;
    ZJDWP_CONSTANT int32_t PREPARED = 2;
    ZJDWP_CONSTANT int32_t INITIALIZED = 4;
    ZJDWP_CONSTANT int32_t CLASS_STATUS_ERROR = 8;
};

struct ZJDWP_API JSuspendStatus {
    ZJDWP_CONSTANT int32_t SUSPENDED = 1;
};
