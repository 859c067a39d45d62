// The kinds of program units, and how an argument passes.
#pragma once

namespace zsim {

enum class UnitKind { Procedure, Function, Package, PackageBody, Trigger, Block };

// In: the value goes in. Out: the variable receives the argument's value when the call ends normally.
// InOut: both.
enum class ParameterMode { In, Out, InOut };

const char* UnitKindName(UnitKind kind);  // "procedure", "package body", ...

}  // namespace zsim
