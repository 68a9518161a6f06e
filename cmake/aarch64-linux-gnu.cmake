# Cross-builds for 64-bit Arm Linux (Debian's arm64, which 64-bit Raspberry Pi
# OS is) with Debian's cross compilers, against the arm64 copies of the
# libraries beside the host's (multiarch; scripts/install-deps.sh arm64). The
# same settings as debhelper's cross build, so the tested build is the packaged
# one; and the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(LUMARIND_CROSS_TRIPLET aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER ${LUMARIND_CROSS_TRIPLET}-gcc)
find_program(CMAKE_CXX_COMPILER ${LUMARIND_CROSS_TRIPLET}-g++)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "Lumarind: ${LUMARIND_CROSS_TRIPLET}-g++ not found (package crossbuild-essential-arm64)")
endif()
# pkgconf's wrapper reads the arm64 .pc files only (package pkgconf:arm64).
find_program(PKG_CONFIG_EXECUTABLE ${LUMARIND_CROSS_TRIPLET}-pkg-config)
if(NOT PKG_CONFIG_EXECUTABLE)
  message(FATAL_ERROR "Lumarind: ${LUMARIND_CROSS_TRIPLET}-pkg-config not found (package pkgconf:arm64)")
endif()

# Test programs run under qemu-user: ctest starts each through it, and the
# programs that a test starts (the real program, a death test's re-run) reach
# it through binfmt_misc. qemu sets LUMARIND_TEST_EMULATOR in the programs'
# environment, so that the few tests that cannot hold under an emulator know
# where they run (tests/support/emulator.h); a native run never has it.
find_program(LUMARIND_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(LUMARIND_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMARIND_QEMU_AARCH64} -E LUMARIND_TEST_EMULATOR=qemu-user)
endif()
