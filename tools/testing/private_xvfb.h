// A private X server for tests: Xvfb on a display of its own, stopped by its
// pid. DISPLAY is set for the process.
#pragma once

#include <sys/types.h>

// The display numbers the servers take; a process tries the number
// PrivateXvfbFirstDisplay + its pid modulo PrivateXvfbDisplayCount first.
enum
{
    PrivateXvfbFirstDisplay = 400,
    PrivateXvfbDisplayCount = 600
};

struct PrivateXvfb
{
    pid_t Pid;
    char Display[32];
    int LockFd; // holds the display number for the server's life; -1 when none
};

// Starts the server and sets DISPLAY; returns false (with a line on standard
// error) when Xvfb cannot be started.
bool StartPrivateXvfb(PrivateXvfb* server, int width = 1280, int height = 1024);
// Sends SIGTERM and waits at most `graceMilliseconds` for the server to end,
// then kills it; returns once it is gone.
void StopPrivateXvfb(PrivateXvfb* server, int graceMilliseconds = 5000);
