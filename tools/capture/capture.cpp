// The capture session: a private X server, the program as a child process in
// a process group of its own, and real input through XTest.
#include "tools/capture/capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#if LUMARIND_CAPTURE_DAMAGE
#include <X11/extensions/Xdamage.h>
#endif
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

//~ The child process

// Collects the exit status once the child has ended; true when it has.
static bool ReapChild(CaptureSession* session, bool block)
{
    if (session->Exited) return true;
    if (session->Pid <= 0) return false;
    int status = 0;
    pid_t got;
    do
    {
        got = waitpid(session->Pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got != session->Pid) return false;
    session->Exited = true;
    session->Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    session->ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + session->Signal;
    return true;
}

static bool LaunchProgram(CaptureSession* session, const CaptureOptions& options)
{
    const char* argv[2 * CaptureMaxArguments + 2] = {};
    int argc = 0;
    for (int i = 0; i < options.LauncherCount && i < CaptureMaxArguments; i += 1) argv[argc++] = options.Launcher[i];
    argv[argc++] = options.Program;
    for (int i = 0; i < options.ArgumentCount && i < CaptureMaxArguments; i += 1) argv[argc++] = options.Arguments[i];
    argv[argc] = nullptr;

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0)
    {
        fprintf(stderr, "lumarind-capture: cannot fork: %s\n", strerror(errno));
        return false;
    }
    if (pid == 0)
    {
        // A group of its own, so that a launcher's helpers end with it; and
        // it must not outlive the session that started it.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(126);
        if (session->OutputFd >= 0) dup2(session->OutputFd, STDOUT_FILENO);
        if (session->ErrorFd >= 0) dup2(session->ErrorFd, STDERR_FILENO);
        execvp(argv[0], (char* const*)argv);
        fprintf(stderr, "lumarind-capture: cannot run %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid);
    session->Pid = pid;
    return true;
}

static void KillProgram(CaptureSession* session)
{
    if (session->Pid <= 0 || session->Exited) return;
    kill(-session->Pid, SIGKILL);
    kill(session->Pid, SIGKILL);
    ReapChild(session, true);
}

// Empties the kept output for another start; the child that wrote it has
// ended, so the file offset it shared with us is ours to reset.
static void ForgetOutput(CaptureSession* session)
{
    int files[] = {session->OutputFd, session->ErrorFd};
    for (int fd : files)
    {
        if (fd >= 0 && ftruncate(fd, 0) == 0) lseek(fd, 0, SEEK_SET);
    }
}

// Launches the program again after it ended silently before its window;
// what the first start left running in its group goes first.
static bool LaunchOnceMore(CaptureSession* session, const CaptureOptions& options)
{
    fprintf(stderr, "lumarind-capture: starting %s once more\n", options.Program);
    kill(-session->Pid, SIGKILL);
    ForgetOutput(session);
    session->Pid = 0;
    session->Exited = false;
    session->ExitCode = 0;
    session->Signal = 0;
    return LaunchProgram(session, options);
}

//~ Start and end

static bool ImageShowsDrawing(const CaptureImage& image)
{
    size_t count = (size_t)image.Width * (size_t)image.Height;
    for (size_t i = 0; i < count; i += 1)
    {
        const uint8_t* p = image.Rgba + i * 4;
        if (p[0] | p[1] | p[2]) return true;
    }
    return false;
}

static int IgnoreXError(Display*, XErrorEvent*) { return 0; }

//~ Frames

#if LUMARIND_CAPTURE_DAMAGE
static int DamageEventBase;

static Bool IsOwnDamageReport(Display* display, XEvent* event, XPointer session)
{
    (void)display;
    return event->type == DamageEventBase + XDamageNotify &&
           ((XDamageNotifyEvent*)event)->damage == ((CaptureSession*)session)->Damage;
}

// Takes the reports of the session's own damage record that have come in
// (another watch on the same connection keeps its own); true when there was
// one.
static bool DropDamageReports(CaptureSession* session)
{
    XSync(session->Display, False);
    bool any = false;
    XEvent event;
    while (XCheckIfEvent(session->Display, &event, IsOwnDamageReport, (XPointer)session)) any = true;
    return any;
}
#endif

// From now on the server reports every drawing into the window: one report
// whenever the window's damage goes from none to some, which the frame wait
// takes back after each frame.
static void WatchFrames(CaptureSession* session)
{
#if LUMARIND_CAPTURE_DAMAGE
    int errorBase = 0;
    if (!XDamageQueryExtension(session->Display, &DamageEventBase, &errorBase)) return;
    session->Damage =
        XDamageCreate(session->Display, TestXClientArea(session->Display, session->Window), XDamageReportNonEmpty);
    XSync(session->Display, False);
#else
    (void)session;
#endif
}

bool StartCapture(CaptureSession* session, const CaptureOptions& options)
{
    *session = CaptureSession{};
    session->OutputFd = -1;
    session->ErrorFd = -1;
    if (!options.Program)
    {
        fprintf(stderr, "lumarind-capture: no program to run\n");
        return false;
    }
    const char* name = options.WindowName ? options.WindowName : "Lumarind";
    int timeout = options.StartTimeoutMilliseconds > 0 ? options.StartTimeoutMilliseconds : 20000;
    int screenWidth = options.ScreenWidth > 0 ? options.ScreenWidth : 1280;
    int screenHeight = options.ScreenHeight > 0 ? options.ScreenHeight : 1024;

    const char* display = getenv("DISPLAY");
    session->HadDisplay = display != nullptr;
    if (display) snprintf(session->SavedDisplay, sizeof(session->SavedDisplay), "%s", display);
    if (!StartPrivateXvfb(&session->Server, screenWidth, screenHeight)) return false;
    session->Display = TestXOpenDisplay(session->Server.Display);
    if (!session->Display) return false;
    // The program's window may go at any moment (closed, crashed): a request
    // on it must fail, not end this process.
    XSetErrorHandler(IgnoreXError);

    if (options.KeepOutput)
    {
        session->OutputFd = memfd_create("lumarind-stdout", MFD_CLOEXEC);
        session->ErrorFd = memfd_create("lumarind-stderr", MFD_CLOEXEC);
        if (session->OutputFd < 0 || session->ErrorFd < 0)
        {
            fprintf(stderr, "lumarind-capture: cannot make output files: %s\n", strerror(errno));
            return false;
        }
    }
    snprintf(session->Program, sizeof(session->Program), "%s", options.Program);
    if (!LaunchProgram(session, options)) return false;

    bool retried = false;
    for (int waited = 0; !session->Window; waited += 100)
    {
        if (ReapChild(session, false))
        {
            char when[128];
            snprintf(when, sizeof(when), "before its window \"%s\" appeared", name);
            ReportCaptureEnd(session, when);
            bool silent = options.KeepOutput && CaptureWroteNothing(session);
            if (retried || !options.RetrySilentEarlyEnd || !silent) return false;
            retried = true;
            if (!LaunchOnceMore(session, options)) return false;
            waited = -100; // the new start has the whole timeout
            continue;
        }
        if (waited >= timeout)
        {
            fprintf(stderr, "lumarind-capture: no window \"%s\" after %d ms\n", name, timeout);
            return false;
        }
        session->Window = TestXFindWindow(session->Display, name, 100);
    }

    // The window is mapped; wait until the program has drawn into it.
    CaptureImage image = {};
    bool drawn = false, read = false;
    for (int waited = 0; !drawn && waited < timeout; waited += 20)
    {
        bool grabbed = CaptureGrab(session, &image);
        read = read || grabbed;
        drawn = grabbed && ImageShowsDrawing(image);
        if (!drawn) CaptureWait(20);
        if (ReapChild(session, false)) break;
    }
    FreeCaptureImage(&image);
    if (!drawn)
    {
        // X cannot read a window that reaches past the edge of its screen.
        if (!read)
            fprintf(stderr,
                    "lumarind-capture: cannot read the pixels of the window \"%s\" (is it larger than the "
                    "screen?)\n",
                    name);
        else fprintf(stderr, "lumarind-capture: the window \"%s\" shows no drawing\n", name);
        return false;
    }
    WatchFrames(session);
    // A few frames more, so that the first frame's special values are gone;
    // whether frames come meanwhile tells whether input can wait for them.
    session->Animated = CaptureWaitForFrames(session, 2, options.RedrawsByItself ? timeout : 300);
    if (options.RedrawsByItself && !session->Animated)
    {
        fprintf(stderr, "lumarind-capture: the window \"%s\" drew no new frame within %d ms\n", name, timeout);
        return false;
    }
    CaptureWait(50);
    return true;
}

int CloseCapture(CaptureSession* session, int timeoutMilliseconds)
{
    if (session->Pid <= 0) return -1;
    bool endedBefore = ReapChild(session, false);
    if (!endedBefore && session->Window) TestXSendClose(session->Display, session->Window);
    for (int waited = 0; !ReapChild(session, false); waited += 5)
    {
        if (waited >= timeoutMilliseconds)
        {
            fprintf(stderr, "lumarind-capture: the program did not end within %d ms of the close\n",
                    timeoutMilliseconds);
            KillProgram(session);
            return -1;
        }
        CaptureWait(5);
    }
    if (session->ExitCode != 0) ReportCaptureEnd(session, endedBefore ? "before the close" : "after the close");
    return session->ExitCode;
}

void EndCapture(CaptureSession* session)
{
    KillProgram(session);
#if LUMARIND_CAPTURE_DAMAGE
    if (session->Display && session->Damage) XDamageDestroy(session->Display, session->Damage);
#endif
    // Before the server goes: Xlib ends the process when its server vanishes.
    TestXCloseDisplay(session->Display);
    session->Display = nullptr;
    StopPrivateXvfb(&session->Server);
    if (session->HadDisplay) setenv("DISPLAY", session->SavedDisplay, 1);
    else unsetenv("DISPLAY");
    if (session->OutputFd >= 0) close(session->OutputFd);
    if (session->ErrorFd >= 0) close(session->ErrorFd);
    free(session->Output);
    free(session->Errors);
    *session = CaptureSession{};
    session->OutputFd = -1;
    session->ErrorFd = -1;
}

bool CaptureIsRunning(CaptureSession* session) { return session->Pid > 0 && !ReapChild(session, false); }

bool CaptureClientSize(CaptureSession* session, int* width, int* height)
{
    return session->Display && session->Window && TestXWindowSize(session->Display, session->Window, width, height);
}

//~ Input

void CaptureWait(int milliseconds)
{
    if (milliseconds > 0) TestXSleepMilliseconds(milliseconds);
}

bool CaptureMove(CaptureSession* session, int x, int y)
{
    return session->Display && TestXMovePointerUp(session->Display, session->Window, x, y);
}

// A click spans frames: the button stays down at least 50 ms and, for a
// program that redraws by itself, until a whole frame has seen it.
void CapturePress(CaptureSession* session)
{
    if (!session->Display) return;
    TestXPressButton(session->Display, 1);
    CaptureWait(50);
    if (session->Animated) CaptureWaitForFrames(session);
}

void CaptureRelease(CaptureSession* session)
{
    if (!session->Display) return;
    TestXReleaseButton(session->Display, 1);
    if (session->Animated) CaptureWaitForFrames(session);
    else CaptureWait(20);
}

// The program sees the pointer where the press is to be before the press: a
// press taken with the position of a frame before the move (Wine reads the
// cursor apart from the button) would land, or start a drag, elsewhere.
static void WaitAfterMove(CaptureSession* session)
{
    if (session->Animated) CaptureWaitForFrames(session);
    else CaptureWait(20);
}

bool CaptureClick(CaptureSession* session, int x, int y)
{
    if (!CaptureMove(session, x, y)) return false;
    WaitAfterMove(session);
    CapturePress(session);
    CaptureRelease(session);
    return true;
}

bool CaptureQuickClicks(CaptureSession* session, int x, int y, int count)
{
    if (!CaptureMove(session, x, y)) return false;
    WaitAfterMove(session);
    // Sent in one go and synced once, so that the program takes them in one
    // read of its connection.
    for (int i = 0; i < count; i += 1)
    {
        XTestFakeButtonEvent(session->Display, 1, True, CurrentTime);
        XTestFakeButtonEvent(session->Display, 1, False, CurrentTime);
    }
    XSync(session->Display, False);
    // The frame that takes the click and the one that shows it.
    if (session->Animated) CaptureWaitForFrames(session, 3);
    else CaptureWait(20);
    return true;
}

bool CaptureDrag(CaptureSession* session, int x0, int y0, int x1, int y1)
{
    if (!CaptureMove(session, x0, y0)) return false;
    WaitAfterMove(session);
    CapturePress(session);
    const int steps = 8;
    for (int i = 1; i <= steps; i += 1)
    {
        CaptureMove(session, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        CaptureWait(20);
    }
    // Frames must see the last position with the button still held.
    if (session->Animated) CaptureWaitForFrames(session);
    else CaptureWait(50);
    CaptureRelease(session);
    return true;
}

bool CapturePressAndMove(CaptureSession* session, int x0, int y0, int x1, int y1, bool release)
{
    if (!CaptureMove(session, x0, y0)) return false;
    WaitAfterMove(session);
    // The program's next request waits for the ungrab, and by then the
    // server has taken the fake input: XTest handles it within its request.
    XGrabServer(session->Display);
    XTestFakeButtonEvent(session->Display, 1, True, CurrentTime);
    bool moved = CaptureMove(session, x1, y1);
    if (release) XTestFakeButtonEvent(session->Display, 1, False, CurrentTime);
    XUngrabServer(session->Display);
    XSync(session->Display, False);
    if (session->Animated) CaptureWaitForFrames(session, 3);
    else CaptureWait(50);
    return moved;
}

static bool PointerIsInside(CaptureSession* session)
{
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask;
    int width = 0, height = 0;
    if (!CaptureClientSize(session, &width, &height)) return false;
    if (!XQueryPointer(session->Display, session->Window, &root, &child, &rootX, &rootY, &x, &y, &mask)) return false;
    return x >= 0 && y >= 0 && x < width && y < height;
}

bool CaptureKey(CaptureSession* session, const char* name)
{
    if (!session->Display) return false;
    KeySym sym = XStringToKeysym(name);
    if (sym == NoSymbol)
    {
        fprintf(stderr, "lumarind-capture: no key named \"%s\"\n", name);
        return false;
    }
    if (!PointerIsInside(session))
    {
        int width = 0, height = 0;
        if (!CaptureClientSize(session, &width, &height) || !CaptureMove(session, width / 2, height / 2)) return false;
    }
    TestXFocusWindow(session->Display, session->Window);
    CaptureWait(20);
    if (!TestXTapKey(session->Display, sym, false, 30))
    {
        fprintf(stderr, "lumarind-capture: the keyboard has no key \"%s\"\n", name);
        return false;
    }
    if (session->Animated) CaptureWaitForFrames(session);
    else CaptureWait(20);
    return true;
}

//~ Frames

// The window's pixels as the server holds them, for comparison only.
static XImage* ReadRawWindow(CaptureSession* session)
{
    int width = 0, height = 0;
    if (!CaptureClientSize(session, &width, &height) || width <= 0 || height <= 0) return nullptr;
    return XGetImage(session->Display, session->Window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
}

static bool SameImage(const XImage* a, const XImage* b)
{
    return a->width == b->width && a->height == b->height && a->bytes_per_line == b->bytes_per_line &&
           memcmp(a->data, b->data, (size_t)a->bytes_per_line * (size_t)a->height) == 0;
}

static long long MonotonicMilliseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

bool CaptureWaitForFrames(CaptureSession* session, int frames, int timeoutMilliseconds)
{
    if (!session->Display || !session->Window) return false;
    long long end = MonotonicMilliseconds() + timeoutMilliseconds;
#if LUMARIND_CAPTURE_DAMAGE
    if (session->Damage)
    {
        // What was drawn before the call does not count: the reports already
        // on their way are dropped, then the damage is taken back. In the
        // other order a frame drawn between the two would leave damage behind
        // whose report was dropped, and no report would ever come again.
        DropDamageReports(session);
        XDamageSubtract(session->Display, session->Damage, None, None);
        int drawn = 0;
        while (drawn < frames && MonotonicMilliseconds() < end && !ReapChild(session, false))
        {
            CaptureWait(2);
            if (!DropDamageReports(session)) continue;
            drawn += 1;
            XDamageSubtract(session->Display, session->Damage, None, None);
        }
        return drawn >= frames;
    }
#endif
    XImage* last = ReadRawWindow(session);
    int changes = 0;
    while (last && changes < frames && MonotonicMilliseconds() < end && !ReapChild(session, false))
    {
        CaptureWait(2);
        XImage* now = ReadRawWindow(session);
        if (!now) break;
        if (!SameImage(last, now)) changes += 1;
        XDestroyImage(last);
        last = now;
    }
    if (last) XDestroyImage(last);
    return changes >= frames;
}

//~ Read-back and output

bool CaptureGrab(CaptureSession* session, CaptureImage* image, TestXBeforeRead beforeRead, void* context)
{
    int width = 0, height = 0;
    if (!CaptureClientSize(session, &width, &height)) return false;
    if ((image->Width != width || image->Height != height || !image->Rgba) &&
        !AllocateCaptureImage(image, width, height))
        return false;
    return TestXReadPixels(session->Display, session->Window, image->Rgba, width, height, beforeRead, context);
}

// Reads a whole memory file into a fresh zero-terminated buffer.
static char* ReadWholeFile(int fd, char* previous)
{
    free(previous);
    struct stat info = {};
    size_t size = fd >= 0 && fstat(fd, &info) == 0 ? (size_t)info.st_size : 0;
    char* text = (char*)malloc(size + 1);
    if (!text) return nullptr;
    size_t got = 0;
    while (got < size)
    {
        ssize_t n = pread(fd, text + got, size - got, (off_t)got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    text[got] = 0;
    return text;
}

const char* CaptureOutput(CaptureSession* session)
{
    session->Output = ReadWholeFile(session->OutputFd, session->Output);
    return session->Output ? session->Output : "";
}

const char* CaptureErrors(CaptureSession* session)
{
    session->Errors = ReadWholeFile(session->ErrorFd, session->Errors);
    return session->Errors ? session->Errors : "";
}

bool CaptureWroteNothing(CaptureSession* session)
{
    return session->OutputFd >= 0 && !*CaptureOutput(session) && !*CaptureErrors(session);
}

// One stream's text, each line indented under the line that names it.
static void ReportStream(const char* stream, const char* text)
{
    if (!*text)
    {
        fprintf(stderr, "lumarind-capture: its %s: nothing\n", stream);
        return;
    }
    fprintf(stderr, "lumarind-capture: its %s:\n", stream);
    for (const char* line = text; *line;)
    {
        const char* end = strchr(line, '\n');
        int length = end ? (int)(end - line) : (int)strlen(line);
        fprintf(stderr, "    %.*s\n", length, line);
        line += length + (end ? 1 : 0);
    }
}

void ReportCaptureEnd(CaptureSession* session, const char* when)
{
    if (!session->Exited) return;
    if (session->Signal)
        fprintf(stderr, "lumarind-capture: %s was ended by signal %d (%s) %s\n", session->Program, session->Signal,
                strsignal(session->Signal), when);
    else fprintf(stderr, "lumarind-capture: %s ended with code %d %s\n", session->Program, session->ExitCode, when);
    if (session->OutputFd < 0) return; // its output went where ours goes
    if (CaptureWroteNothing(session))
    {
        fprintf(stderr, "lumarind-capture: it ended without a line: not the program's own stop\n");
        return;
    }
    ReportStream("standard error", CaptureErrors(session));
    ReportStream("standard output", CaptureOutput(session));
}

const char* CaptureProgramBesideThisTool()
{
    static char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return "lumarind";
    path[length] = 0;
    char* slash = strrchr(path, '/');
    if (!slash || (size_t)(slash + 1 - path) + sizeof("lumarind") > sizeof(path)) return "lumarind";
    strcpy(slash + 1, "lumarind");
    return path;
}
