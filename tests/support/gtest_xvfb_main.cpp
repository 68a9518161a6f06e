// main() for test binaries that need a real X server: one private Xvfb per
// process, started before the first test and stopped after the last.
#include "tests/support/xvfb_environment.h"

// The AddressSanitizer runtime of GCC 12 (up to GCC 13 and LLVM 16) records
// each dynamic TLS block it sees through __tls_get_addr, and takes a block
// that starts 16 bytes into a page for an old glibc's block with a header: it
// reads the 16 bytes in front of it as the block's start and size. With glibc
// 2.25 and newer the block comes from malloc, those bytes are the allocator's
// chunk header, and LeakSanitizer's tracer then scans from a small address at
// exit and dies ("Tracer caught signal 11"). The GL driver's LLVM keeps such
// a block for the main thread; where it lands shifts with timing and with
// every change to what the process allocates, and about one layout in 256
// puts it there. Without the interception the blocks are still scanned: they
// come from the dynamic linker's allocations, which LeakSanitizer takes as
// roots.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
