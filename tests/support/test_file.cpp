// Whole files for tests (see test_file.h).
#include "tests/support/test_file.h"

#include <stdio.h>

// Collects a file in chunks until fread returns 0, so its size need not be known; a null path
// gives an empty result.
std::vector<u8> ReadTestFile(const char* path)
{
    std::vector<u8> bytes;
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file) return bytes;
    u8 chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}
