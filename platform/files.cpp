// Whole-file reading over the backend's open, read and close operations, and
// the words that say why a read gave nothing.
#include "platform/backend_provides.h"

#include <stdio.h>
#include <stdlib.h>

// Reads whole files into heap blocks and puts the reason for a read that gave nothing into words.
// A read opens the file, checks its size, allocates, reads and closes, and hands everything back
// in one FileContents record. That record carries the problem to DescribeFileProblem, and its
// block belongs to the caller until FreeFileContents.
FileContents ReadEntireFile(const char* path) { return ReadEntireFileUpTo(path, 0xFFFFFFFFu); }

FileContents ReadEntireFileUpTo(const char* path, u32 largestSize)
{
    FileContents result = {};
    OpenedFile file = {};
    if (!path)
    {
        result.Problem = FileProblem_NotFound;
        return result;
    }
    if (!OpenFileForRead(path, &file))
    {
        // A backend that fails without naming a problem counts as unreadable, since
        // FileProblem_None would pass for success.
        result.Problem = file.Problem != FileProblem_None ? file.Problem : FileProblem_Unreadable;
        result.SystemError = file.SystemError;
        return result;
    }
    // An empty file reads as nothing, the same as a missing one.
    if (file.Size == 0) result.Problem = FileProblem_Empty;
    else if (file.Size > largestSize)
    {
        result.Problem = FileProblem_TooLarge;
        result.LargestSize = largestSize;
    }
    else
    {
        // Only Data is set here; Size stays 0 unless ReadFileContents fills it in.
        result.Data = (u8*)malloc(file.Size);
        if (!result.Data) result.Problem = FileProblem_NoMemory;
        else if (!ReadFileContents(file, &result))
        {
            FileProblem problem = result.Problem != FileProblem_None ? result.Problem : FileProblem_Unreadable;
            s32 error = result.SystemError;
            FreeFileContents(&result);
            result.Problem = problem;
            result.SystemError = error;
        }
    }
    // Once the open succeeded, every outcome comes through here, including empty, too large and
    // out of memory.
    CloseOpenedFile(file);
    return result;
}

const char* DescribeFileProblem(const FileContents* contents, char* buffer, u32 bufferSize)
{
    if (!buffer || bufferSize == 0) return "";
    const char* words = "read";
    switch (contents->Problem)
    {
    case FileProblem_None: words = contents->Size > 0 ? "read" : "empty file"; break;
    case FileProblem_NotFound: words = "file not found"; break;
    case FileProblem_NotRegular: words = "not a regular file"; break;
    case FileProblem_TooLarge:
        // A u32 size cannot exceed 0xFFFFFFFF, so ReadEntireFile's limit never refuses a file
        // above.
        if (contents->LargestSize == 0 || contents->LargestSize == 0xFFFFFFFFu)
        {
            words = "too large (4 GiB or more)";
            break;
        }
        // A limit of 8388608 reads as "more than 8 MiB", one of 1500 as "more than 1500 bytes".
        if (contents->LargestSize % (1024 * 1024) == 0)
            snprintf(buffer, bufferSize, "too large (more than %u MiB)", contents->LargestSize / (1024 * 1024));
        else snprintf(buffer, bufferSize, "too large (more than %u bytes)", contents->LargestSize);
        return buffer;
    case FileProblem_NoMemory: words = "out of memory"; break;
    case FileProblem_Empty: words = "empty file"; break;
    case FileProblem_Unreadable:
        if (contents->SystemError == 0)
        {
            words = "unreadable";
            break;
        }
        char reason[256];
        DescribeSystemError(contents->SystemError, reason, sizeof(reason));
        snprintf(buffer, bufferSize, "unreadable (%s)", reason);
        return buffer;
    }
    snprintf(buffer, bufferSize, "%s", words);
    return buffer;
}

void FreeFileContents(FileContents* contents)
{
    // Freeing null does nothing, so a failed read or a second call is harmless. Problem and
    // SystemError stay, and can still be described.
    free(contents->Data);
    contents->Data = nullptr;
    contents->Size = 0;
}
