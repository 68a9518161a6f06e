// Whole-file reading over the backend's open, read and close operations.
#include "platform/platform_backend.h"

#include <stdlib.h>

FileContents ReadEntireFile(const char* path)
{
    FileContents result = {};
    OpenedFile file = {};
    if (!path || !OpenFileForRead(path, &file)) return result;
    // An empty file reads as nothing, the same as a missing one.
    if (file.Size > 0)
    {
        result.Data = (u8*)malloc(file.Size);
        if (result.Data && !ReadFileContents(file, &result)) FreeFileContents(&result);
    }
    CloseOpenedFile(file);
    return result;
}

void FreeFileContents(FileContents* contents)
{
    free(contents->Data);
    contents->Data = nullptr;
    contents->Size = 0;
}
