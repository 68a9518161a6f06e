// Grouping perf's code objects and the process's mappings by what they are.
#include "bench/frame/frame_shares.h"

#include <string.h>

// Sorts code objects and memory mappings into the same set of groups, with separate labels for CPU
// and memory tables. ShareOfCode and ShareOfMapping first settle the special names their source
// uses, then pass file paths to ShareOfFile, which tests the executable, then library name
// prefixes, and falls back to other files.
const char* CpuShareNames[Share_Count] = {"own code (executable)",  "GL driver (Mesa, dispatch)",
                                          "shader compiler (LLVM)", "compiled shaders (JIT)",
                                          "C/C++ runtime, loader",  "X libraries",
                                          "other libraries",        "kernel"};
const char* MemoryShareNames[Share_Count] = {"executable",
                                             "GL driver (Mesa, dispatch)",
                                             "LLVM",
                                             "heap and anonymous maps",
                                             "C/C++ runtime, loader",
                                             "X libraries",
                                             "other files",
                                             "-"};

static const char* BaseName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

static b32 StartsWith(const char* text, const char* start) { return strncmp(text, start, strlen(start)) == 0; }

static Share ShareOfFile(const char* path, const char* executable)
{
    // An empty executable path skips this test, and the program's own file then falls through to
    // the groups below.
    if (executable && executable[0] && strcmp(path, executable) == 0) return Share_Program;
    const char* name = BaseName(path);
    if (strstr(path, "/dri/") || StartsWith(name, "libgallium") || StartsWith(name, "libGL") ||
        StartsWith(name, "libglapi") || StartsWith(name, "libOpenGL") || StartsWith(name, "libEGL"))
        return Share_GlDriver;
    if (StartsWith(name, "libLLVM")) return Share_Llvm;
    // The .so in the prefix keeps libcrypto.so out of the group that libc.so.6 belongs to.
    if (StartsWith(name, "libc.so") || StartsWith(name, "libm.so") || StartsWith(name, "libstdc++") ||
        StartsWith(name, "libgcc_s") || StartsWith(name, "ld-linux"))
        return Share_Runtime;
    if (StartsWith(name, "libX") || StartsWith(name, "libxcb")) return Share_XLibraries;
    return Share_OtherFiles;
}

Share ShareOfCode(const char* object, const char* executable)
{
    if (StartsWith(object, "[kernel") || StartsWith(object, "[guest.kernel")) return Share_Kernel;
    if (strcmp(object, "[vdso]") == 0) return Share_Runtime;
    // These tests must precede the two below: /tmp/perf- names would pass as files, and [JIT] as
    // another bracketed object.
    if (StartsWith(object, "/tmp/perf-") || StartsWith(object, "[JIT]") || StartsWith(object, "//anon") ||
        strcmp(object, "[unknown]") == 0)
        return Share_Generated;
    if (object[0] == '[') return Share_OtherFiles;
    return ShareOfFile(object, executable);
}

Share ShareOfMapping(const char* name, const char* executable)
{
    // Unnamed maps, [heap] and [stack] count as anonymous memory; [vdso] goes to the runtime, as
    // in ShareOfCode.
    if (name[0] == 0 || name[0] == '[') return strcmp(name, "[vdso]") == 0 ? Share_Runtime : Share_Generated;
    return ShareOfFile(name, executable);
}
