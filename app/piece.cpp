// The user's sculpture file: read whole through the platform, then checked
// and kept as a draft until start-up builds it into the permanent arena.
#include "app/piece.h"

#include "platform/platform.h"

#include <stdio.h>

b32 LoadSculptureFile(const char* path, SculptureDraft* draft, char* problem, u32 problemSize)
{
    FileContents file = ReadEntireFileUpTo(path, SculptureFileLargestSize);
    if (file.Size == 0)
    {
        char words[300];
        snprintf(problem, problemSize, "lumarind: %s: %s", path, DescribeFileProblem(&file, words, sizeof(words)));
        return false;
    }
    SculptureFileProblem found;
    b32 read = ReadSculptureFile(file.Data, file.Size, draft, &found);
    // The draft holds all that the build needs.
    FreeFileContents(&file);
    if (read) return true;
    if (found.Line > 0)
        snprintf(problem, problemSize, "lumarind: %s:%d:%d: %s", path, found.Line, found.Column, found.Words);
    else snprintf(problem, problemSize, "lumarind: %s: %s", path, found.Words);
    return false;
}
