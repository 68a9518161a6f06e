// Floods the program's window with events from another client, as any client
// may, and reports per flood the longest frame (swap to swap, from the
// preloaded swap-timing library) and the program's resident memory at the
// start, at its peak and at the end. Figures only: nothing here passes or
// fails.
#include "bench/frame/swap_log.h"
#include "tools/capture/capture.h"

#include <X11/Xlib.h>
// For a SendEvent request that Xlib's own XSendEvent will not make; its min
// and max macros would break the standard headers.
#include <X11/Xlibint.h>
#undef min
#undef max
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
    int ForeignEvents;   // ClientMessages naming another window
    int ClientMessages;  // ordinary ones, of a type the program does not know
    int MixedEvents;     // synthetic events of many types naming the window
    int KeyboardChanges; // each followed by a press and release of the changed key
    int CoreEvents;      // per core event type, naming another window
    int Pings;           // WM_PROTOCOLS / _NET_WM_PING to the window
    const char* Only;    // run only the floods whose name holds this
};

enum FloodKind
{
    FloodKind_Quiet,
    FloodKind_ForeignClientMessages,
    FloodKind_UnknownClientMessages,
    FloodKind_Mixed,
    FloodKind_Keyboard,
    FloodKind_CoreType, // one core event type, every window field naming another XID
    FloodKind_Ping,
    FloodKind_Generic, // GenericEvent, which servers may refuse to send
    FloodKind_OwnKeys, // key presses and releases sent to the window, naming it, as a typing tool sends them
};

struct StormPhase
{
    char Name[48];
    FloodKind Kind;
    int EventType;
    int Events;
    s64 StartNs, EndNs; // from the first event sent to the program's settling
    long RssStartKiB, RssPeakKiB, RssEndKiB;
    int Refused; // requests the server answered with an error
    bool Ran;
    int ExitCode;
    double LongestFrameMs;
};

struct Storm
{
    CaptureSession* Session;
    Display* Connection;
    Window Target;
    Window Foreign; // an XID that is not the program's: the window field of the floods
    StormPhase* Phase;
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

static void SampleResident(Storm* storm)
{
    long kib = ResidentKiB(storm->Session->Pid);
    if (kib > storm->Phase->RssPeakKiB) storm->Phase->RssPeakKiB = kib;
}

// Sends one event many times, looking at the program's memory as it goes.
static void SendMany(Storm* storm, XEvent* event, int count)
{
    for (int i = 0; i < count; i += 1)
    {
        XSendEvent(storm->Connection, storm->Target, False, NoEventMask, event);
        if (i % 2000 == 1999)
        {
            XFlush(storm->Connection);
            SampleResident(storm);
        }
    }
}

static void SendClientMessages(Storm* storm, Window named, Atom type, int count)
{
    for (int i = 0; i < count; i += 1)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = named ? named + (Window)i : storm->Target;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = i;
        XSendEvent(storm->Connection, storm->Target, False, NoEventMask, &event);
        if (i % 2000 == 1999) SampleResident(storm);
    }
}

static void SendMixedEvents(Storm* storm, int count)
{
    const int types[] = {Expose,       ConfigureNotify,  PropertyNotify, FocusIn,      FocusOut,
                         MotionNotify, EnterNotify,      LeaveNotify,    ButtonPress,  MapNotify,
                         KeymapNotify, VisibilityNotify, DestroyNotify,  ClientMessage};
    const int typeCount = (int)(sizeof(types) / sizeof(types[0]));
    for (int i = 0; i < count; i += 1)
    {
        XEvent event = {};
        event.type = types[i % typeCount];
        event.xany.window = storm->Target;
        if (event.type == DestroyNotify) event.xdestroywindow.event = event.xdestroywindow.window = storm->Target;
        if (event.type == ClientMessage) event.xclient.format = 32;
        XSendEvent(storm->Connection, storm->Target, False, NoEventMask, &event);
        if (i % 2000 == 1999) SampleResident(storm);
    }
}

// The structure events name two windows: the one they are reported to
// (xany.window) and the one they are about, at the same place in each.
static bool NamesASecondWindow(int type)
{
    switch (type)
    {
    case CreateNotify:
    case DestroyNotify:
    case UnmapNotify:
    case MapNotify:
    case MapRequest:
    case ReparentNotify:
    case ConfigureNotify:
    case ConfigureRequest:
    case GravityNotify:
    case CirculateNotify:
    case CirculateRequest: return true;
    default: return false;
    }
}

// One core type, its window fields naming an XID that is not the
// program's; a close request for that window among the client messages.
static void SendForeignCoreEvents(Storm* storm, int type, int count)
{
    XEvent event = {};
    event.type = type;
    event.xany.window = storm->Foreign;
    if (NamesASecondWindow(type)) event.xmap.window = storm->Foreign;
    if (type == KeyPress || type == KeyRelease) event.xkey.keycode = XKeysymToKeycode(storm->Connection, XK_F3);
    if (type == ButtonPress || type == ButtonRelease) event.xbutton.button = Button1;
    if (type == ClientMessage)
    {
        event.xclient.message_type = XInternAtom(storm->Connection, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(storm->Connection, "WM_DELETE_WINDOW", False);
    }
    SendMany(storm, &event, count);
}

// The ping of a window manager that the window never asked for: its
// WM_PROTOCOLS lists only WM_DELETE_WINDOW.
static void SendPings(Storm* storm, int count)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = storm->Target;
    event.xclient.message_type = XInternAtom(storm->Connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(storm->Connection, "_NET_WM_PING", False);
    event.xclient.data.l[2] = (long)storm->Target;
    SendMany(storm, &event, count);
}

// Keys the program takes, as a tool that types into a window sends them:
// presses and releases of F3, naming the window itself.
static void SendOwnKeys(Storm* storm, int count)
{
    XEvent event = {};
    event.xkey.window = storm->Target;
    event.xkey.root = DefaultRootWindow(storm->Connection);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(storm->Connection, XK_F3);
    for (int i = 0; i < count; i += 1)
    {
        event.type = i % 2 ? KeyRelease : KeyPress;
        XSendEvent(storm->Connection, storm->Target, False, NoEventMask, &event);
        if (i % 2000 == 1999) SampleResident(storm);
    }
}

static int RefusedRequests;

static int CountRefusal(Display*, XErrorEvent*)
{
    RefusedRequests += 1;
    return 0;
}

// Xlib's XSendEvent cannot carry a GenericEvent, so the request is made by
// hand. The X server may refuse it (a SendEvent holds 32 bytes of event, a
// GenericEvent may be longer): the refusals are counted.
static void SendGenericEvents(Storm* storm, int count)
{
    XSync(storm->Connection, False);
    RefusedRequests = 0;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(CountRefusal);
    Display* dpy = storm->Connection; // the name GetReq uses
    for (int i = 0; i < count; i += 1)
    {
        LockDisplay(dpy);
        xSendEventReq* request;
        GetReq(SendEvent, request);
        request->propagate = False;
        request->destination = (CARD32)storm->Target;
        request->eventMask = 0;
        memset(&request->event, 0, sizeof(request->event));
        request->event.u.u.type = GenericEvent;
        UnlockDisplay(dpy);
        if (i % 2000 == 1999) SampleResident(storm);
    }
    XSync(storm->Connection, False);
    XSetErrorHandler(previous);
    storm->Phase->Refused = RefusedRequests;
}

// As xdotool types a key sym the keyboard lacks: the last key code (empty on
// Xvfb) gets a key sym, then is pressed and released, again and again.
static void SendKeyboardStorm(Storm* storm, int count)
{
    int first = 0, last = 0;
    XDisplayKeycodes(storm->Connection, &first, &last);
    for (int i = 0; i < count; i += 1)
    {
        KeySym sym = i % 2 ? XK_F7 : XK_F6;
        XChangeKeyboardMapping(storm->Connection, last, 1, &sym, 1);
        XTestFakeKeyEvent(storm->Connection, (unsigned)last, True, CurrentTime);
        XTestFakeKeyEvent(storm->Connection, (unsigned)last, False, CurrentTime);
    }
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(storm->Connection, last, 1, &none, 1);
}

static void Flood(Storm* storm)
{
    StormPhase* phase = storm->Phase;
    Atom unknownType = XInternAtom(storm->Connection, "LUMARIND_STORM", False);
    switch (phase->Kind)
    {
    case FloodKind_Quiet: break;
    case FloodKind_ForeignClientMessages:
        SendClientMessages(storm, storm->Target + 0x100000, unknownType, phase->Events);
        break;
    case FloodKind_UnknownClientMessages: SendClientMessages(storm, 0, unknownType, phase->Events); break;
    case FloodKind_Mixed: SendMixedEvents(storm, phase->Events); break;
    case FloodKind_Keyboard: SendKeyboardStorm(storm, phase->Events); break;
    case FloodKind_CoreType: SendForeignCoreEvents(storm, phase->EventType, phase->Events); break;
    case FloodKind_Ping: SendPings(storm, phase->Events); break;
    case FloodKind_Generic: SendGenericEvents(storm, phase->Events); break;
    case FloodKind_OwnKeys: SendOwnKeys(storm, phase->Events); break;
    }
}

// The swaps of a log (bench/frame/swap_log.h); its display line is not one.
static std::vector<SwapRecord> ReadSwapLog(const char* path)
{
    std::vector<SwapRecord> swaps;
    FILE* file = fopen(path, "r");
    if (!file) return swaps;
    char line[256];
    SwapRecord swap;
    while (fgets(line, sizeof(line), file))
        if (ReadSwapLogLine(line, &swap)) swaps.push_back(swap);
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

static const char* const CoreEventNames[LASTEvent] = {
    nullptr,          nullptr,          "KeyPress",         "KeyRelease",
    "ButtonPress",    "ButtonRelease",  "MotionNotify",     "EnterNotify",
    "LeaveNotify",    "FocusIn",        "FocusOut",         "KeymapNotify",
    "Expose",         "GraphicsExpose", "NoExpose",         "VisibilityNotify",
    "CreateNotify",   "DestroyNotify",  "UnmapNotify",      "MapNotify",
    "MapRequest",     "ReparentNotify", "ConfigureNotify",  "ConfigureRequest",
    "GravityNotify",  "ResizeRequest",  "CirculateNotify",  "CirculateRequest",
    "PropertyNotify", "SelectionClear", "SelectionRequest", "SelectionNotify",
    "ColormapNotify", "ClientMessage",  "MappingNotify",    "GenericEvent",
};

static void AddPhase(std::vector<StormPhase>* phases, const char* name, FloodKind kind, int type, int events)
{
    StormPhase phase = {};
    snprintf(phase.Name, sizeof(phase.Name), "%s", name);
    phase.Kind = kind;
    phase.EventType = type;
    phase.Events = events;
    phases->push_back(phase);
}

static std::vector<StormPhase> PlanPhases(const StormOptions& options)
{
    std::vector<StormPhase> phases;
    AddPhase(&phases, "quiet (no events)", FloodKind_Quiet, 0, 0);
    AddPhase(&phases, "unknown ClientMessage, other XIDs", FloodKind_ForeignClientMessages, 0, options.ForeignEvents);
    AddPhase(&phases, "unknown ClientMessage", FloodKind_UnknownClientMessages, 0, options.ClientMessages);
    AddPhase(&phases, "mixed synthetic events", FloodKind_Mixed, 0, options.MixedEvents);
    AddPhase(&phases, "keymap change + key press", FloodKind_Keyboard, 0, options.KeyboardChanges);
    AddPhase(&phases, "WM_PROTOCOLS/_NET_WM_PING", FloodKind_Ping, 0, options.Pings);
    for (int type = KeyPress; type < GenericEvent; type += 1)
    {
        char name[48];
        snprintf(name, sizeof(name), "%s, another window", CoreEventNames[type]);
        AddPhase(&phases, name, FloodKind_CoreType, type, options.CoreEvents);
    }
    AddPhase(&phases, "GenericEvent (raw SendEvent)", FloodKind_Generic, GenericEvent, options.CoreEvents);
    AddPhase(&phases, "key press/release naming the window", FloodKind_OwnKeys, 0, options.CoreEvents);
    return phases;
}

// One flood against a program of its own, so that no flood inherits the
// queue memory an earlier one left: the program starts and sits quiet for
// three seconds (its memory still grows a little in the first ones), takes
// the flood, draws frames and rests a second; then it closes and its swap log
// gives the longest frame from the flood's first event on.
static bool RunPhase(const StormOptions& options, StormPhase* phase)
{
    char logPath[] = "/tmp/lumarind-storm-XXXXXX";
    int logFd = mkstemp(logPath);
    if (logFd < 0) return false;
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
        unlink(logPath);
        return false;
    }
    Storm storm = {};
    storm.Session = &session;
    storm.Connection = session.Display;
    storm.Target = (Window)session.Window;
    // An XID of this client's own range, which names no window of the program.
    storm.Foreign = XAllocID(storm.Connection);
    storm.Phase = phase;
    CaptureMove(&session, 900, 300);
    CaptureWait(3000);

    phase->RssStartKiB = phase->RssPeakKiB = ResidentKiB(session.Pid);
    phase->StartNs = NowNs();
    Flood(&storm);
    XSync(storm.Connection, False);
    SampleResident(&storm);
    // Settled: frames drawn after the last event reached the server, then a
    // second of rest.
    CaptureWaitForFrames(&session, 3, 60000);
    for (int rest = 0; rest < 1000; rest += 20)
    {
        SampleResident(&storm);
        CaptureWait(20);
    }
    phase->EndNs = NowNs();
    phase->RssEndKiB = ResidentKiB(session.Pid);
    if (phase->RssEndKiB > phase->RssPeakKiB) phase->RssPeakKiB = phase->RssEndKiB;

    phase->ExitCode = CloseCapture(&session);
    EndCapture(&session);
    std::vector<SwapRecord> swaps = ReadSwapLog(logPath);
    unlink(logPath);
    phase->LongestFrameMs = LongestFrameMs(swaps, *phase);
    phase->Ran = true;
    return phase->ExitCode == 0;
}

static void Usage(FILE* stream)
{
    fprintf(stream, "usage: lumarind-storm-bench [--program PATH] [--foreign N] [--client-messages N] "
                    "[--mixed N] [--keyboard N] [--core N] [--pings N] [--only TEXT]\n");
}

int main(int argc, char** argv)
{
    StormOptions options = {
        LUMARIND_STORM_PROGRAM, LUMARIND_STORM_SHIM, 100000, 20000, 20000, 2000, 100000, 50000, nullptr};
    const option longOptions[] = {
        {"program", required_argument, nullptr, 'p'},
        {"foreign", required_argument, nullptr, 'f'},
        {"client-messages", required_argument, nullptr, 'c'},
        {"mixed", required_argument, nullptr, 'm'},
        {"keyboard", required_argument, nullptr, 'k'},
        {"core", required_argument, nullptr, 'e'},
        {"pings", required_argument, nullptr, 'g'},
        {"only", required_argument, nullptr, 'o'},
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
        case 'e': options.CoreEvents = atoi(optarg); break;
        case 'g': options.Pings = atoi(optarg); break;
        case 'o': options.Only = optarg; break;
        case 'h': Usage(stdout); return 0;
        default: Usage(stderr); return 2;
        }
    }

    std::vector<StormPhase> phases = PlanPhases(options);
    bool clean = true;
    for (StormPhase& phase : phases)
    {
        if (options.Only && !strstr(phase.Name, options.Only)) continue;
        if (!RunPhase(options, &phase)) clean = false;
    }

    printf("program: %s\n", options.Program);
    printf("%-34s %8s %14s %10s %10s %10s %10s\n", "flood (each on a fresh program)", "events", "longest frame",
           "RSS start", "RSS peak", "RSS end", "end-start");
    for (const StormPhase& phase : phases)
    {
        if (!phase.Ran) continue;
        printf("%-34s %8d %11.1f ms %6.1f MiB %6.1f MiB %6.1f MiB %+6.2f MiB", phase.Name, phase.Events,
               phase.LongestFrameMs, phase.RssStartKiB / 1024.0, phase.RssPeakKiB / 1024.0, phase.RssEndKiB / 1024.0,
               (phase.RssEndKiB - phase.RssStartKiB) / 1024.0);
        if (phase.Kind == FloodKind_Generic) printf("  (%d of them refused by the server)", phase.Refused);
        if (phase.ExitCode != 0) printf("  (exit code %d)", phase.ExitCode);
        printf("\n");
    }
    return clean ? 0 : 1;
}
