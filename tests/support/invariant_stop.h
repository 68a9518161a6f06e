// What a death test of an invariant expects on standard error: the stop's
// "file:line: reason" in a debug build, nothing at all in a release build.
#pragma once

#include "foundation/base.h"

#include <string>

// file: the source file's name as a regular expression ("arena\\.cpp").
inline std::string InvariantStop(const char* file, const char* reason)
{
#if LUMARIND_INVARIANT_MESSAGES
    return std::string(file) + ":[0-9]+: " + reason + "\n$";
#else
    (void)file;
    (void)reason;
    return "^$";
#endif
}
