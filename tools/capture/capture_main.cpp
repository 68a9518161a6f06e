// lumarind-capture: runs the program on a private X server, plays input
// steps, writes screenshots, closes the window and reports the exit code.
#include "tools/capture/capture_steps.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Turns the command line into capture options and one list of steps, plays the list against the
// started program and maps the outcome to an exit status. Steps from a file enter the list ahead
// of those on the command line, and both are parsed before a server or program is started, so a
// misspelt step costs no run. The steps point into argv and the file's text, which must therefore
// stay unchanged until playing is over. Once a start has been tried, EndCapture runs whether it
// succeeded or not.
static const char Usage[] =
    "usage: lumarind-capture [options] [STEP...]\n"
    "\n"
    "Runs the program on a private X server (Xvfb) of its own, waits for its window \"Lumarind\"\n"
    "to show its first drawing, plays the steps in order, closes the window as a window manager\n"
    "does (WM_DELETE_WINDOW) and reports the program's exit code.\n"
    "\n"
    "options:\n"
    "  --program PATH     the program to run (default: lumarind next to this tool)\n"
    "  --launcher WORD    a word put before the program, e.g. --launcher wine; repeat for more words\n"
    "  --arg WORD         an argument given to the program, e.g. --arg --sacn=127.0.0.1; repeat for more\n"
    "  --steps FILE       read steps from FILE (words as below, '#' starts a comment), before the\n"
    "                     steps given on the command line\n"
    "  --timeout MS       how long to wait for the window and its first drawing (default 20000)\n"
    "  --screen WxH       size of the private X server's screen (default 1280x1024); it must hold\n"
    "                     the whole window (1080 x 768) for screenshots\n"
    "  --help             this text\n"
    "\n"
    "steps:\n"
    "  move X Y           move the pointer to (X, Y)\n"
    "  press | release    left button down | up\n"
    "  click X Y          move, press, hold 50 ms, release\n"
    "  drag X0 Y0 X1 Y1   press at (X0, Y0), move to (X1, Y1) across frames, release\n"
    "  key NAME           tap a key by its X key sym name (Escape, a, Return); the window is\n"
    "                     focused and the pointer moved inside it first\n"
    "  wait MS            wait MS milliseconds\n"
    "  shot FILE.png      write the client area as a PNG file\n"
    "  close              close the window (done after the last step when not given)\n"
    "\n"
    "Coordinates are client-area pixels: x from the left edge, y UPWARDS from the bottom edge,\n"
    "as the program itself counts them (the Library panel spans x 25-325, y 25-200).\n"
    "\n"
    "exit status: 0 when every step worked and the program exited with 0; 1 when the program\n"
    "exited otherwise; 2 when the tool could not do what was asked.\n";

enum
{
    // 4 x 256 = 1024 words, names and values counted alike, comments not. A file of only drag
    // steps, five words each, meets this limit after 204 whole steps, before the step list is
    // full.
    FileWordCapacity = 4 * CaptureStepCapacity
};

// The steps file's text and words live for the whole run: steps point into them.
static char* StepsText;
static const char* StepsWords[FileWordCapacity];

// Reads the whole file into StepsText, cuts it into words in place and appends the parsed steps to
// the list. The buffer is not freed here, because the steps keep pointers into it.
static bool ReadStepsFile(const char* path, CaptureStepList* list)
{
    FILE* file = fopen(path, "rb");
    if (!file)
    {
        fprintf(stderr, "lumarind-capture: cannot read %s\n", path);
        return false;
    }
    size_t capacity = 4096, size = 0;
    StepsText = (char*)malloc(capacity);
    while (StepsText)
    {
        // Each read leaves one byte free for the terminating zero. A 5000-byte file fills 4095
        // bytes first, the buffer grows to 8192, and the next read brings 905 more; coming up
        // short of the room offered is what ends the loop.
        size += fread(StepsText + size, 1, capacity - 1 - size, file);
        if (size < capacity - 1) break;
        capacity *= 2;
        StepsText = (char*)realloc(StepsText, capacity);
    }
    fclose(file);
    // Null here means that malloc or realloc failed, which also ends the loop above.
    if (!StepsText) return false;
    StepsText[size] = 0;
    int count = SplitCaptureWords(StepsText, StepsWords, FileWordCapacity);
    if (count < 0)
    {
        fprintf(stderr, "lumarind-capture: %s holds more than %d words\n", path, FileWordCapacity);
        return false;
    }
    return ParseCaptureSteps(StepsWords, count, list);
}

int main(int argc, char** argv)
{
    CaptureOptions options = {};
    options.Program = CaptureProgramBesideThisTool();
    // The program draws a frame every 1/60 s: input waits for its frames.
    options.RedrawsByItself = true;
    // Static storage starts zeroed, so Count is 0 before the first append, and it keeps the 256
    // steps off the stack.
    static CaptureStepList steps;
    const char* stepsFile = nullptr;
    int first = 1;
    // Stops at the first word without a leading "--"; from there on, everything is read as steps.
    for (; first < argc && strncmp(argv[first], "--", 2) == 0; first += 1)
    {
        const char* option = argv[first];
        const char* value = first + 1 < argc ? argv[first + 1] : nullptr;
        if (strcmp(option, "--help") == 0)
        {
            fputs(Usage, stdout);
            return 0;
        }
        // Handled before the value check, as is --help, because neither takes a value.
        if (strcmp(option, "--") == 0)
        {
            first += 1;
            break;
        }
        if (!value)
        {
            fprintf(stderr, "lumarind-capture: %s needs a value (see --help)\n", option);
            return 2;
        }
        first += 1;
        // Limits are part of the conditions: a seventeenth --arg or a --timeout of 0 matches no
        // branch and ends in the "bad option" line. For --screen, sscanf has already stored both
        // sizes inside the condition, so its branch has nothing left to do.
        if (strcmp(option, "--program") == 0) options.Program = value;
        else if (strcmp(option, "--steps") == 0) stepsFile = value;
        else if (strcmp(option, "--launcher") == 0 && options.LauncherCount < CaptureMaxArguments)
            options.Launcher[options.LauncherCount++] = value;
        else if (strcmp(option, "--arg") == 0 && options.ArgumentCount < CaptureMaxArguments)
            options.Arguments[options.ArgumentCount++] = value;
        else if (strcmp(option, "--timeout") == 0 && atoi(value) > 0) options.StartTimeoutMilliseconds = atoi(value);
        else if (strcmp(option, "--screen") == 0 &&
                 sscanf(value, "%dx%d", &options.ScreenWidth, &options.ScreenHeight) == 2 && options.ScreenWidth > 0 &&
                 options.ScreenHeight > 0)
            continue;
        else
        {
            fprintf(stderr, "lumarind-capture: bad option %s %s (see --help)\n", option, value);
            return 2;
        }
    }
    if (stepsFile && !ReadStepsFile(stepsFile, &steps)) return 2;
    if (!ParseCaptureSteps(argv + first, argc - first, &steps)) return 2;

    // Our own lines and the program's share the terminal: keep them in order.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Zeroed so that the session has defined contents for EndCapture even when the start fails
    // early.
    CaptureSession session = {};
    // Stays 2 when the start fails.
    int status = 2;
    if (StartCapture(&session, options))
    {
        int exitCode = -1;
        bool played = RunCaptureSteps(&session, steps, &exitCode);
        // A program still running after the last step, or after a failed one, is closed here. If
        // it has already ended, through a close step or by itself, the code kept in the session is
        // used.
        if (CaptureIsRunning(&session)) exitCode = CloseCapture(&session);
        else if (session.Exited) exitCode = session.ExitCode;
        if (exitCode >= 0) printf("lumarind-capture: the program exited with code %d\n", exitCode);
        else printf("lumarind-capture: the program did not end and was killed\n");
        // A failed step outweighs the exit code: it gives 2 even when the program then exits with
        // 0. With all steps played, code 0 gives 0 and code 3 gives 1.
        status = !played ? 2 : exitCode == 0 ? 0 : 1;
    }
    EndCapture(&session);
    return status;
}
