// What a death test of an invariant expects on standard error: the stop's
// "file:line: reason" in a debug build, nothing at all in a release build.
// Under qemu-user a program that dies of a signal gets one line more, qemu's
// own, after everything the program wrote; it is accepted only there.
#pragma once

#include "foundation/base.h"
#include "tests/support/emulator.h"

#include <string>

// file: the source file's name as a regular expression ("arena\\.cpp").
inline std::string InvariantStop(const char* file, const char* reason)
{
    const std::string end =
        RunsUnderEmulator() ? "(qemu: uncaught target signal 6 \\(Aborted\\) - core dumped\n)?$" : "$";
#if LUMARIND_INVARIANT_MESSAGES
    return std::string(file) + ":[0-9]+: " + reason + "\n" + end;
#else
    (void)file;
    (void)reason;
    return "^" + end;
#endif
}
