// Where a program's CPU time and resident memory go, grouped by the code or
// mapping they belong to, so that a difference between two programs names its
// cause.
#pragma once

#include "foundation/base.h"

enum Share
{
    Share_Program,   // the executable itself: the program's own code and data
    Share_GlDriver,  // Mesa's driver and the GL dispatch libraries
    Share_Llvm,      // libLLVM, which compiles llvmpipe's shaders
    Share_Generated, // code made at run time (llvmpipe's compiled shaders); for memory, heap and anonymous maps
    Share_Runtime,   // the C and C++ runtimes and the dynamic loader
    Share_XLibraries,
    Share_OtherFiles,
    Share_Kernel, // time in the kernel on the process's behalf; no memory
    Share_Count
};

// A name per share for the CPU table and one for the memory table.
extern const char* CpuShareNames[Share_Count];
extern const char* MemoryShareNames[Share_Count];

// The share of a sampled code object as perf names it: a file path, a
// bracketed name such as "[kernel.kallsyms]" or "[vdso]", or the map file it
// gives code made at run time ("/tmp/perf-<pid>.map").
Share ShareOfCode(const char* object, const char* executable);
// The share of a mapping in /proc/<pid>/smaps: a file path, "[heap]",
// "[stack]", another bracketed name or nothing for an anonymous map.
Share ShareOfMapping(const char* name, const char* executable);
