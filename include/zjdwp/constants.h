// Result codes and the JDWP constants that the host passes in and reads out.
#pragma once

#include <cstdint>

#include "zjdwp/export.h"

// The library's own result codes. Every operation returns 0 on success, a JDWP error code (JDWPError) or
// one of these.
struct ZJDWP_API JResult {
    static constexpr int32_t SUCCESS = 0;
    static constexpr int32_t TRANSPORT_ERROR = 1001;  // the connection could not be set up or failed
    static constexpr int32_t EVENT_ENABLED = 1002;    // the request is enabled; this setting cannot change
    static constexpr int32_t VALUE_NOT_INITIALIZED = 1003;  // a Zemlo value holds no value
    static constexpr int32_t NO_DEBUG_INFORMATION = 1004;   // declared for the host; never returned
};

// JDWP error codes. Codes from a reply pass through unchanged, also those without a member here.
struct ZJDWP_API JDWPError {
    static constexpr int32_t NONE = 0;
    static constexpr int32_t INVALID_THREAD = 10;
    static constexpr int32_t INVALID_THREAD_GROUP = 11;
    static constexpr int32_t INVALID_PRIORITY = 12;
    static constexpr int32_t THREAD_NOT_SUSPENDED = 13;
    static constexpr int32_t THREAD_SUSPENDED = 14;
    static constexpr int32_t INVALID_OBJECT = 20;
    static constexpr int32_t INVALID_CLASS = 21;
    static constexpr int32_t CLASS_NOT_PREPARED = 22;
    static constexpr int32_t INVALID_METHODID = 23;
    static constexpr int32_t INVALID_LOCATION = 24;
    static constexpr int32_t INVALID_FIELDID = 25;
    static constexpr int32_t INVALID_FRAMEID = 30;
    static constexpr int32_t NO_MORE_FRAMES = 31;
    static constexpr int32_t OPAQUE_FRAME = 32;
    static constexpr int32_t NOT_CURRENT_FRAME = 33;
    static constexpr int32_t TYPE_MISMATCH = 34;
    static constexpr int32_t INVALID_SLOT = 35;
    static constexpr int32_t JDUPLICATE = 40;  // JDWP's DUPLICATE
    static constexpr int32_t NOT_FOUND = 41;
    static constexpr int32_t INVALID_MONITOR = 50;
    static constexpr int32_t NOT_MONITOR_OWNER = 51;
    static constexpr int32_t INTERRUPT = 52;
    static constexpr int32_t INVALID_CLASS_FORMAT = 60;
    static constexpr int32_t CIRCULAR_CLASS_DEFINITION = 61;
    static constexpr int32_t FAILS_VERIFICATION = 62;
    static constexpr int32_t ADD_METHOD_NOT_IMPLEMENTED = 63;
    static constexpr int32_t SCHEMA_CHANGE_NOT_IMPLEMENTED = 64;
    static constexpr int32_t INVALID_TYPESTATE = 65;
    static constexpr int32_t NOT_IMPLEMENTED = 99;
    static constexpr int32_t NULL_POINTER = 100;
    static constexpr int32_t ABSENT_INFORMATION = 101;
    static constexpr int32_t INVALID_EVENT_TYPE = 102;
    static constexpr int32_t ILLEGAL_ARGUMENT = 103;
    static constexpr int32_t OUT_OF_MEMORY = 110;
    static constexpr int32_t ACCESS_DENIED = 111;
    static constexpr int32_t VM_DEAD = 112;   // the connection was given up
    static constexpr int32_t INTERNAL = 113;  // also: a reply shorter than its layout
    static constexpr int32_t UNATTACHED_THREAD = 115;
    static constexpr int32_t INVALID_TAG = 500;
    static constexpr int32_t ALREADY_INVOKING = 502;
    static constexpr int32_t INVALID_INDEX = 503;
    static constexpr int32_t INVALID_LENGTH = 504;
    static constexpr int32_t INVALID_STRING = 506;
    static constexpr int32_t INVALID_CLASS_LOADER = 507;
    static constexpr int32_t INVALID_ARRAY = 508;
    static constexpr int32_t TRANSPORT_LOAD = 509;
    static constexpr int32_t TRANSPORT_INIT = 510;
    static constexpr int32_t NATIVE_METHOD = 511;
    static constexpr int32_t INVALID_COUNT = 512;
};

// Value tags: the ASCII letter of each kind of value.
struct ZJDWP_API JTag {
    static constexpr uint8_t ARRAY = 91;          // [
    static constexpr uint8_t BYTE = 66;           // B
    static constexpr uint8_t CHAR = 67;           // C
    static constexpr uint8_t OBJECT = 76;         // L
    static constexpr uint8_t FLOAT = 70;          // F
    static constexpr uint8_t DOUBLE = 68;         // D
    static constexpr uint8_t INT = 73;            // I
    static constexpr uint8_t LONG = 74;           // J
    static constexpr uint8_t SHORT = 83;          // S
    static constexpr uint8_t TAG_VOID = 86;       // V
    static constexpr uint8_t BOOLEAN = 90;        // Z
    static constexpr uint8_t STRING = 115;        // s
    static constexpr uint8_t THREAD = 116;        // t
    static constexpr uint8_t THREAD_GROUP = 103;  // g
    static constexpr uint8_t CLASS_LOADER = 108;  // l
    static constexpr uint8_t CLASS_OBJECT = 99;   // c
};

struct ZJDWP_API JTypeTag {
    static constexpr uint8_t CLASS = 1;
    static constexpr uint8_t INTERFACE = 2;
    static constexpr uint8_t ARRAY = 3;
};

struct ZJDWP_API JEventKind {
    static constexpr uint8_t SINGLE_STEP = 1;
    static constexpr uint8_t BREAKPOINT = 2;
    static constexpr uint8_t FRMAE_POP = 3;  // the frame-pop event
    static constexpr uint8_t EXCEPTION = 4;
    static constexpr uint8_t USER_DEFINED = 5;
    static constexpr uint8_t THREAD_START = 6;
    static constexpr uint8_t THREAD_END = 7;
    static constexpr uint8_t THREAD_DEATH = 7;
    static constexpr uint8_t CLASS_PREPARE = 8;
    static constexpr uint8_t CLASS_UNLOAD = 9;
    static constexpr uint8_t CLASS_LOAD = 10;
    static constexpr uint8_t FIELD_ACCESS = 20;
    static constexpr uint8_t FIELD_MODIFICATION = 21;
    static constexpr uint8_t EXCEPTION_CATCH = 30;
    static constexpr uint8_t METHOD_ENTRY = 40;
    static constexpr uint8_t METHOD_EXIT = 41;
    static constexpr uint8_t VM_INIT = 90;
    static constexpr uint8_t VM_START = 90;
    static constexpr uint8_t VM_DEATH = 99;
    // Not a JDWP kind: the library makes this event itself when the connection is lost.
    static constexpr uint8_t VM_DISCONNECTED = 100;
};

struct ZJDWP_API JSuspendPolicy {
    static constexpr uint8_t NONE = 0;
    static constexpr uint8_t EVENT_THREAD = 1;
    static constexpr uint8_t ALL = 2;
};

struct ZJDWP_API JStepDepth {
    static constexpr int32_t STEP_INTO = 0;
    static constexpr int32_t STEP_OVER = 1;
    static constexpr int32_t STEP_OUT = 2;
};

struct ZJDWP_API JStepSize {
    static constexpr int32_t MIN = 0;
    static constexpr int32_t LINE = 1;
};

struct ZJDWP_API JThreadStatus {
    static constexpr int32_t ZOMBIE = 0;
    static constexpr int32_t RUNNING = 1;
    static constexpr int32_t SLEEPING = 2;
    static constexpr int32_t MONITOR = 3;
    static constexpr int32_t WAIT = 4;
};

// Bit values of a class's status.
struct ZJDWP_API JClassStatus {
    static constexpr int32_t VERIFIED = 1;
    static constexpr int32_t PREPARED = 2;
    static constexpr int32_t INITIALIZED = 4;
    static constexpr int32_t CLASS_STATUS_ERROR = 8;
};

struct ZJDWP_API JSuspendStatus {
    static constexpr int32_t SUSPENDED = 1;
};
