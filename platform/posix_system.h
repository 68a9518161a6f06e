// POSIX side of the file service: where the program's own "P:\" paths lead;
// and the process's standard streams, made safe before anything opens a file.
#pragma once

#include "platform/backend_provides.h"

// Gives each of standard input, output and error that is closed /dev/null,
// so that no file the program opens takes its number, and ignores SIGPIPE,
// so that a console line whose reader has gone is dropped. The first thing
// the backend does, before it opens its X connection.
void PrepareProcessStreams();

// From now on SIGINT and SIGTERM are noted instead of ending the process.
void NoteInterrupts();
// True once after an interrupt was noted.
b32 TakeInterrupt();

// Turns a program path into a file-system path in `buffer`. "P:\" (any case
// of the drive letter) is the data root share/lumarind/ beside the bin/
// folder that holds the executable, and the rest of such a path has its
// backslashes turned into slashes. Any other path is used as given. False when
// the result does not fit or the executable cannot be located.
b32 ResolveProgramPath(const char* path, char* buffer, u32 bufferSize);
