// Whether the test runs under a user-mode emulator: the cross-built suite's
// emulator (qemu-user, cmake/aarch64-linux-gnu.cmake) puts
// LUMARIND_TEST_EMULATOR into the environment of every program it runs, and
// the programs those start inherit it. A native run never has it, so what a
// test accepts only there stays as strict as ever natively.
#pragma once

#include <cstdlib>

inline bool RunsUnderEmulator()
{
    const char* emulator = getenv("LUMARIND_TEST_EMULATOR");
    return emulator != nullptr && emulator[0] != '\0';
}
