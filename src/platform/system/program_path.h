#pragma once
// The running program's own file, from /proc/self/exe.
#include <string>

namespace platform {

// The full path of the program file ("" when it cannot be found).
std::string ProgramPath();

}  // namespace platform
