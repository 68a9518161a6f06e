// The program's two stops: the debug build's invariant stop (where and why,
// then the same abort as a release build), and the stop on a failure of the
// user's system, with its one line.
#include "foundation/base.h"

#include <stdarg.h>
#include <stdio.h>

void StopAtInvariant(const char* file, int line, const char* reason)
{
    fprintf(stderr, "%s:%d: %s\n", file, line, reason);
    fflush(stderr);
    abort();
}

static ErrorReporter InstalledErrorReporter;

void SetErrorReporter(ErrorReporter reporter) { InstalledErrorReporter = reporter; }

void StopWithError(const char* format, ...)
{
    char line[1024] = "Lumarind: ";
    size_t used = sizeof("Lumarind: ") - 1;
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line + used, sizeof(line) - used, format, arguments);
    va_end(arguments);
    fprintf(stderr, "%s\n", line);
    fflush(stderr);
    if (InstalledErrorReporter) InstalledErrorReporter(line);
    exit(1);
}
