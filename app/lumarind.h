// The program: start-up, the paced frame loop and the close callback.
#pragma once

#include "platform/platform.h"

extern s32 Running;

void HandleWindowClose(PlatformWindow* window);
// Builds everything, runs frames while Running is set and returns 0.
int RunLumarind();
