// Frames of the program seen from outside through XDamage reports on its
// window, and the stalls between them.
#include "tools/soak/soak.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <time.h>

long long SoakNowMilliseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

bool StartFrameWatch(SoakTarget* target, int stallMilliseconds)
{
    SoakFrameWatch* watch = &target->Watch;
    *watch = SoakFrameWatch{};
    watch->StallMilliseconds = stallMilliseconds;
    Display* display = target->Session->Display;
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &watch->EventBase, &errorBase)) return false;
    // Raw rectangles: one report per drawing, each with the server's time,
    // so that nothing needs to be acknowledged and slow reading loses none.
    watch->Drawable = TestXClientArea(display, target->Window);
    watch->Damage = XDamageCreate(display, watch->Drawable, XDamageReportRawRectangles);
    watch->LastFrameWallMs = SoakNowMilliseconds();
    XSync(display, False);
    return true;
}

static void NoteGap(SoakFrameWatch* watch, long gap)
{
    if (gap > watch->LongestGapMilliseconds) watch->LongestGapMilliseconds = gap;
    if (gap > watch->StallMilliseconds && !watch->InStall) watch->Stalls += 1;
}

void WatchFrames(SoakTarget* target)
{
    SoakFrameWatch* watch = &target->Watch;
    Display* display = target->Session->Display;
    if (!display || !watch->Damage) return;
    while (XPending(display))
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != watch->EventBase + XDamageNotify) continue;
        XDamageNotifyEvent* damage = (XDamageNotifyEvent*)&event;
        if (damage->damage != watch->Damage) continue; // the capture session's own, say
        unsigned long stamp = damage->timestamp;
        if (watch->HaveFrame && stamp - watch->LastFrameStamp < 3) continue;
        // Time stamps are the server's own, so a slow reader measures no gap.
        if (watch->HaveFrame && !watch->SkipGap && target->Mapped)
            NoteGap(watch, (long)(stamp - watch->LastFrameStamp));
        watch->Frames += target->Mapped ? 1 : 0;
        watch->HaveFrame = true;
        watch->SkipGap = false;
        watch->InStall = false;
        watch->LastFrameStamp = stamp;
        watch->LastFrameWallMs = SoakNowMilliseconds();
    }
    // A program that draws no more sends no report to measure a gap by.
    long waited = (long)(SoakNowMilliseconds() - watch->LastFrameWallMs);
    if (target->Mapped && waited > watch->StallMilliseconds && !watch->InStall)
    {
        NoteGap(watch, waited);
        watch->InStall = true;
    }
    else if (target->Mapped && watch->InStall && waited > watch->LongestGapMilliseconds)
        watch->LongestGapMilliseconds = waited;
}

void SoakWait(SoakTarget* target, int milliseconds)
{
    long long end = SoakNowMilliseconds() + milliseconds;
    for (;;)
    {
        WatchFrames(target);
        long long left = end - SoakNowMilliseconds();
        if (left <= 0) break;
        CaptureWait(left < 5 ? (int)left : 5);
    }
}

void SetSoakWindowMapped(SoakTarget* target, bool mapped)
{
    long long now = SoakNowMilliseconds();
    if (target->Mapped && !mapped) target->MappedSeconds += (double)(now - target->MappedSinceMs) / 1000.0;
    if (!target->Mapped && mapped)
    {
        target->MappedSinceMs = now;
        // The gap over the unmapped time is no stall; the wait starts now.
        target->Watch.SkipGap = true;
        target->Watch.InStall = false;
        target->Watch.LastFrameWallMs = now;
    }
    target->Mapped = mapped;
}
