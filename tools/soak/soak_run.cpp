// One soak run: the program started through the capture session, random
// actions until the time or the count is up, then the close and the findings.
#include "tools/soak/soak.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// A field of /proc/PID/status in KiB (VmRSS, VmHWM); 0 when unreadable.
static long ReadStatusKiB(pid_t pid, const char* field)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/status", (int)pid);
    FILE* file = fopen(path, "r");
    if (!file) return 0;
    char line[256];
    long value = 0;
    size_t length = strlen(field);
    while (fgets(line, sizeof(line), file))
    {
        // For "VmRSS:    5120 kB" the character after the name is the colon, and atol skips the
        // blanks and stops at the unit, giving 5120. Without the colon test a longer field name
        // with the same start would match.
        if (strncmp(line, field, length) == 0 && line[length] == ':') value = atol(line + length + 1);
    }
    fclose(file);
    return value;
}

// Gives the highest key code without key syms e acute, as a tool that types
// characters the keyboard lacks does, so that the soak types non-ASCII.
static void MapNonAsciiKey(Display* display)
{
    // A keyboard that already has the character is left as it is.
    if (XKeysymToKeycode(display, XK_eacute)) return;
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym* map = XGetKeyboardMapping(display, (KeyCode)first, last - first + 1, &perCode);
    if (!map) return;
    // The search runs down from the highest code and changes only the first key with no symbols;
    // when there is none, the keyboard stays unchanged.
    for (int code = last; code >= first; code -= 1)
    {
        bool empty = true;
        // The map holds perCode symbols for each code in a row: with first 8 and perCode 7, code
        // 10 owns entries 14 to 20.
        for (int i = 0; i < perCode; i += 1) empty = empty && map[(code - first) * perCode + i] == NoSymbol;
        if (!empty) continue;
        KeySym sym = XK_eacute;
        XChangeKeyboardMapping(display, code, 1, &sym, 1);
        break;
    }
    XFree(map);
    XSync(display, False);
}

// A limit of 0 is switched off; with both set, the first one reached ends the run. It is asked
// between actions, so the last action may run past the duration.
static bool TimeIsUp(const SoakOptions& options, long long start, long actions)
{
    if (options.ActionCount > 0 && actions >= options.ActionCount) return true;
    return options.DurationSeconds > 0 && (double)(SoakNowMilliseconds() - start) / 1000.0 >= options.DurationSeconds;
}

bool RunSoak(const SoakOptions& options, SoakReport* report)
{
    *report = SoakReport{};
    CaptureOptions capture = {};
    for (int i = 0; i < options.LauncherCount; i += 1) capture.Launcher[i] = options.Launcher[i];
    capture.LauncherCount = options.LauncherCount;
    capture.Program = options.Program;
    capture.KeepOutput = true;
    capture.ScreenWidth = 1280;
    capture.ScreenHeight = 1024;

    // Static, so all calls share one session and runs must not overlap.
    static CaptureSession session;
    if (!StartCapture(&session, capture))
    {
        const char* errors = CaptureErrors(&session);
        if (errors[0]) fprintf(stderr, "lumarind-soak: the program's standard error:\n%s", errors);
        EndCapture(&session);
        return false;
    }
    report->Started = true;

    SoakTarget target = {};
    target.Session = &session;
    target.Window = session.Window;
    target.ScreenWidth = capture.ScreenWidth;
    target.ScreenHeight = capture.ScreenHeight;
    CaptureClientSize(&session, &target.Width, &target.Height);
    // Starts the clock for mapped time. It also writes to target.Watch, which StartFrameWatch then
    // clears and fills afresh.
    SetSoakWindowMapped(&target, true);
    // The soak goes on without XDamage: Damage stays 0, WatchFrames returns at once, and frames
    // and stalls stay 0 in the report.
    if (!StartFrameWatch(&target, options.StallMilliseconds))
        fprintf(stderr, "lumarind-soak: the X server has no XDamage: frames are not counted\n");
    MapNonAsciiKey(session.Display);
    TestXFocusWindow(session.Display, target.Window);
    report->ResidentStartKiB = ReadStatusKiB(session.Pid, "VmRSS");

    SoakRandom random = {options.Seed};
    long long start = SoakNowMilliseconds();
    while (!TimeIsUp(options, start, report->Actions))
    {
        if (!CaptureIsRunning(&session))
        {
            report->EndedEarly = true;
            break;
        }
        SoakAction action = PlayRandomAction(&target, &random, options.Verbose);
        report->Actions += 1;
        report->ActionsOfKind[action] += 1;
    }

    if (!report->EndedEarly)
    {
        // Back to the first size, mapped: the frames must still come.
        RestoreSoakTarget(&target);
        // Longer than the default stall limit of 1000 ms, so with that limit a program that stops
        // drawing after the restore is still noticed.
        SoakWait(&target, 1500);
        // Memory is read before the close, because the /proc entry goes away with the process.
        report->ResidentEndKiB = ReadStatusKiB(session.Pid, "VmRSS");
        report->ResidentPeakKiB = ReadStatusKiB(session.Pid, "VmHWM");
        // Adds the last mapped stretch to MappedSeconds, which would otherwise be missing from the
        // frame rate.
        SetSoakWindowMapped(&target, false);
        report->ExitCode = CloseCapture(&session);
        report->ClosedClean = report->ExitCode == 0;
    }
    else
    {
        SetSoakWindowMapped(&target, false);
        // ClosedClean stays false here, so an early end is a finding even when the exit code is 0.
        report->ExitCode = session.ExitCode;
    }
    // Includes the restore, its wait and the close, so a 10 s soak shows at least 11.5 s.
    report->Seconds = (double)(SoakNowMilliseconds() - start) / 1000.0;
    report->Frames = target.Watch.Frames;
    report->MappedSeconds = target.MappedSeconds;
    report->Stalls = target.Watch.Stalls;
    report->LongestGapMilliseconds = target.Watch.LongestGapMilliseconds;
    struct stat output = {};
    if (session.OutputFd >= 0 && fstat(session.OutputFd, &output) == 0) report->ConsoleBytes = (long)output.st_size;
    const char* errors = CaptureErrors(&session);
    report->ErrorOutput = errors[0] != 0;
    if (report->ErrorOutput) fprintf(stderr, "lumarind-soak: the program's standard error:\n%s", errors);
    EndCapture(&session);
    return true;
}

// Memory growth is reported but not judged here. Started is false in a report that RunSoak could
// not fill, so such a run is not clean.
bool SoakIsClean(const SoakReport& report)
{
    return report.Started && !report.EndedEarly && report.ClosedClean && !report.ErrorOutput && report.Stalls == 0;
}
