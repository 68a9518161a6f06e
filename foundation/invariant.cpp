// The debug build's invariant stop: where and why, then the same abort as a
// release build.
#include "foundation/base.h"

#include <stdio.h>

void StopAtInvariant(const char* file, int line, const char* reason)
{
    fprintf(stderr, "%s:%d: %s\n", file, line, reason);
    fflush(stderr);
    abort();
}
