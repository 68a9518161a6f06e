// The sculpture the program shows: the demo cube, or the one the user's
// file describes, read whole and checked before the window opens.
#pragma once

#include "sculpture/sculpture_file.h"

enum
{
    SculptureFileLargestSize = 256 * 1024 * 1024
};

// Reads the file at `path` into `draft` (all zero on entry). False, with the
// line that says why in `problem` ("lumarind: FILE: ..." or, for what lies
// inside it, "lumarind: FILE:LINE:COLUMN: ..."), when it cannot be shown.
b32 LoadSculptureFile(const char* path, SculptureDraft* draft, char* problem, u32 problemSize);
