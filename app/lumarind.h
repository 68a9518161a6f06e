// The program: start-up, the paced frame loop and the close callback.
#pragma once

#include "platform/platform.h"

extern s32 Running;

void HandleWindowClose(PlatformWindow* window);
// Reads the command line (the program's name first), builds everything, runs
// frames while Running is set, ends the light output's streams and returns
// 0; or returns at once with exit code 0 (--help, --version) or 2 (a bad
// command line).
int RunLumarind(int count, char** words);
