// Whole files for tests: font files, fixtures, anything read from disk.
#pragma once

#include "foundation/base.h"

#include <vector>

// The file's bytes; empty when it is missing, unreadable or empty.
std::vector<u8> ReadTestFile(const char* path);
