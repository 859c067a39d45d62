// Every static data member of the interface, bound to a reference as hosts bind them: passed to std::max,
// pushed into a vector, looked for with std::find and compared by a test-style template taking const T&.
// Each constant's value through the reference must be what its header says, read as a constant expression.
#pragma once

#include <string>
#include <vector>

// Binds every member (the rows that list_static_members.sh found in the headers, and the kinds' Kind,
// which come from class templates); what did not hold, one line each. *bound counts the members.
std::vector<std::string> BindStaticMembers(int* bound);
