// Floods the program's window with events from another client, as any client
// may, and reports per flood the longest frame (swap to swap, from the
// preloaded swap-timing library) and the program's resident memory before
// and after. Figures only: nothing here passes or fails.
#include "bench/frame/swap_log.h"
#include "tools/capture/capture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <vector>

struct StormOptions
{
    const char* Program;
    const char* Shim;
    int ForeignEvents;   // naming another window
    int ClientMessages;  // ordinary ones, of a type the program does not know
    int MixedEvents;     // synthetic events of many types
    int KeyboardChanges; // each followed by a press and release of the changed key
};

struct StormPhase
{
    const char* Name;
    int Events;
    s64 StartNs, EndNs; // from the first event sent to the program's settling
    long RssBeforeKiB, RssAfterKiB;
};

static s64 NowNs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (s64)now.tv_sec * 1000000000ll + now.tv_nsec;
}

static long ResidentKiB(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/status", (int)pid);
    FILE* file = fopen(path, "r");
    if (!file) return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof(line), file))
    {
        if (strncmp(line, "VmRSS:", 6) == 0) kib = strtol(line + 6, nullptr, 10);
    }
    fclose(file);
    return kib;
}

static void SendClientMessages(Display* display, Window target, Window named, Atom type, int count)
{
    for (int i = 0; i < count; i += 1)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = named ? named + (Window)i : target;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = i;
        XSendEvent(display, target, False, NoEventMask, &event);
    }
}

static void SendMixedEvents(Display* display, Window target, int count)
{
    const int types[] = {Expose,       ConfigureNotify,  PropertyNotify, FocusIn,      FocusOut,
                         MotionNotify, EnterNotify,      LeaveNotify,    ButtonPress,  MapNotify,
                         KeymapNotify, VisibilityNotify, DestroyNotify,  ClientMessage};
    const int typeCount = (int)(sizeof(types) / sizeof(types[0]));
    for (int i = 0; i < count; i += 1)
    {
        XEvent event = {};
        event.type = types[i % typeCount];
        event.xany.window = target;
        if (event.type == DestroyNotify) event.xdestroywindow.event = event.xdestroywindow.window = target;
        if (event.type == ClientMessage) event.xclient.format = 32;
        XSendEvent(display, target, False, NoEventMask, &event);
    }
}

// As xdotool types a key sym the keyboard lacks: the last key code (empty on
// Xvfb) gets a key sym, then is pressed and released, again and again.
static void SendKeyboardStorm(Display* display, int count)
{
    int first = 0, last = 0;
    XDisplayKeycodes(display, &first, &last);
    for (int i = 0; i < count; i += 1)
    {
        KeySym sym = i % 2 ? XK_F7 : XK_F6;
        XChangeKeyboardMapping(display, last, 1, &sym, 1);
        XTestFakeKeyEvent(display, (unsigned)last, True, CurrentTime);
        XTestFakeKeyEvent(display, (unsigned)last, False, CurrentTime);
    }
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(display, last, 1, &none, 1);
}

// Swap log lines: enter, return and CPU times in nanoseconds.
static std::vector<SwapRecord> ReadSwapLog(const char* path)
{
    std::vector<SwapRecord> swaps;
    FILE* file = fopen(path, "r");
    if (!file) return swaps;
    long long enter = 0, ret = 0, cpu = 0;
    while (fscanf(file, "%lld %lld %lld", &enter, &ret, &cpu) == 3) swaps.push_back(SwapRecord{enter, ret, cpu});
    fclose(file);
    return swaps;
}

// The longest swap-to-swap interval that overlaps the phase.
static double LongestFrameMs(const std::vector<SwapRecord>& swaps, const StormPhase& phase)
{
    s64 longest = 0;
    for (size_t i = 1; i < swaps.size(); i += 1)
    {
        if (swaps[i].EnterNs < phase.StartNs || swaps[i - 1].EnterNs > phase.EndNs) continue;
        s64 interval = swaps[i].EnterNs - swaps[i - 1].EnterNs;
        if (interval > longest) longest = interval;
    }
    return (double)longest / 1e6;
}

static void Usage(FILE* stream)
{
    fprintf(stream, "usage: lumarind-storm-bench [--program PATH] [--foreign N] [--client-messages N] "
                    "[--mixed N] [--keyboard N]\n");
}

int main(int argc, char** argv)
{
    StormOptions options = {LUMARIND_STORM_PROGRAM, LUMARIND_STORM_SHIM, 100000, 20000, 20000, 2000};
    const option longOptions[] = {
        {"program", required_argument, nullptr, 'p'},
        {"foreign", required_argument, nullptr, 'f'},
        {"client-messages", required_argument, nullptr, 'c'},
        {"mixed", required_argument, nullptr, 'm'},
        {"keyboard", required_argument, nullptr, 'k'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    for (int c; (c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1;)
    {
        switch (c)
        {
        case 'p': options.Program = optarg; break;
        case 'f': options.ForeignEvents = atoi(optarg); break;
        case 'c': options.ClientMessages = atoi(optarg); break;
        case 'm': options.MixedEvents = atoi(optarg); break;
        case 'k': options.KeyboardChanges = atoi(optarg); break;
        case 'h': Usage(stdout); return 0;
        default: Usage(stderr); return 2;
        }
    }

    char logPath[] = "/tmp/lumarind-storm-XXXXXX";
    int logFd = mkstemp(logPath);
    if (logFd < 0) return 1;
    close(logFd);
    char preload[4200], logVariable[200];
    snprintf(preload, sizeof(preload), "LD_PRELOAD=%s", options.Shim);
    snprintf(logVariable, sizeof(logVariable), "%s=%s", SwapLogPathVariable, logPath);

    CaptureOptions capture = {};
    capture.Launcher[0] = "env";
    capture.Launcher[1] = preload;
    capture.Launcher[2] = logVariable;
    capture.LauncherCount = 3;
    capture.Program = options.Program;
    capture.RedrawsByItself = true;
    CaptureSession session = {};
    if (!StartCapture(&session, capture))
    {
        EndCapture(&session);
        return 1;
    }
    Display* display = session.Display;
    Window window = (Window)session.Window;
    Atom unknownType = XInternAtom(display, "LUMARIND_STORM", False);
    CaptureMove(&session, 900, 300);
    CaptureWait(500);

    StormPhase phases[] = {
        {"quiet (no events)", 0, 0, 0, 0, 0},
        {"events naming another window", options.ForeignEvents, 0, 0, 0, 0},
        {"ClientMessage", options.ClientMessages, 0, 0, 0, 0},
        {"mixed synthetic events", options.MixedEvents, 0, 0, 0, 0},
        {"keymap change + key press", options.KeyboardChanges, 0, 0, 0, 0},
        // Once more: whatever the first floods left behind is reused.
        {"events naming another window", options.ForeignEvents, 0, 0, 0, 0},
        {"ClientMessage", options.ClientMessages, 0, 0, 0, 0},
    };
    const int phaseCount = (int)(sizeof(phases) / sizeof(phases[0]));
    for (int p = 0; p < phaseCount; p += 1)
    {
        StormPhase& phase = phases[p];
        phase.RssBeforeKiB = ResidentKiB(session.Pid);
        phase.StartNs = NowNs();
        if (p == 1 || p == 5) SendClientMessages(display, window, window + 0x100000, unknownType, phase.Events);
        if (p == 2 || p == 6) SendClientMessages(display, window, 0, unknownType, phase.Events);
        if (p == 3) SendMixedEvents(display, window, phase.Events);
        if (p == 4) SendKeyboardStorm(display, phase.Events);
        XSync(display, False);
        // Settled: frames drawn after the last event reached the server.
        CaptureWaitForFrames(&session, 3, 60000);
        CaptureWait(1000);
        phase.EndNs = NowNs();
        phase.RssAfterKiB = ResidentKiB(session.Pid);
    }
    int exitCode = CloseCapture(&session);
    EndCapture(&session);
    std::vector<SwapRecord> swaps = ReadSwapLog(logPath);
    unlink(logPath);

    printf("program: %s (exit code %d, %zu swaps logged)\n", options.Program, exitCode, swaps.size());
    printf("%-32s %8s %14s %12s %12s\n", "flood", "events", "longest frame", "RSS before", "RSS after");
    for (const StormPhase& phase : phases)
    {
        printf("%-32s %8d %11.1f ms %8ld KiB %8ld KiB\n", phase.Name, phase.Events, LongestFrameMs(swaps, phase),
               phase.RssBeforeKiB, phase.RssAfterKiB);
    }
    return exitCode == 0 ? 0 : 1;
}
