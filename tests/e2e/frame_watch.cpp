// Frames from the X server's damage reports.
#include "tests/e2e/frame_watch.h"

#include "tests/net/ola_reader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

bool StartFrameWatch(FrameWatch* watch, CaptureSession* session)
{
    *watch = FrameWatch{};
    Display* display = session->Display;
    int errorBase = 0;
    if (!display || !XDamageQueryExtension(display, &watch->EventBase, &errorBase)) return false;
    watch->Display = display;
    // Raw rectangles: a report per drawing, each with its time, nothing to
    // acknowledge.
    watch->Drawable = TestXClientArea(display, session->Window);
    watch->Damage = XDamageCreate(display, watch->Drawable, XDamageReportRawRectangles);
    XSetWindowAttributes attributes = {};
    attributes.event_mask = PropertyChangeMask;
    watch->MarkWindow = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                      CWEventMask, &attributes);
    XSync(display, False);
    return true;
}

void ReadFrames(FrameWatch* watch)
{
    Display* display = watch->Display;
    if (!display || !watch->Damage) return;
    int64_t nowMs = MonotonicNanoseconds() / 1000000;
    while (XPending(display))
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.window == watch->MarkWindow)
        {
            watch->FramesBeforeMark.push_back((int)watch->FramesNs.size());
            continue;
        }
        if (event.type != watch->EventBase + XDamageNotify) continue;
        XDamageNotifyEvent* damage = (XDamageNotifyEvent*)&event;
        if (damage->damage != watch->Damage) continue; // the capture session's own, say
        // The stamp is the low 32 bits of the server's milliseconds.
        int64_t stampMs = nowMs - (int64_t)(uint32_t)((uint32_t)nowMs - (uint32_t)damage->timestamp);
        // A stamp counts whole milliseconds: the drawing came in the
        // millisecond that begins there. A frame's packet goes out before
        // its drawing, which takes more than a millisecond; the next frame's
        // packet after it.
        int64_t stampNs = stampMs * 1000000;
        // The rectangles of one frame come within a few milliseconds.
        if (!watch->FramesNs.empty() && stampNs - watch->FramesNs.back() < 3000000) continue;
        watch->FramesNs.push_back(stampNs);
    }
}

int MarkFrames(FrameWatch* watch)
{
    if (!watch->Display || !watch->MarkWindow) return -1;
    Display* display = watch->Display;
    Atom mark = XInternAtom(display, "LUMARIND_FRAME_MARK", False);
    unsigned char value = 0;
    // Not flushed: the mark goes out with the next request (a read of the
    // window), so that the server takes both in one go, with no other
    // client's drawing between them.
    XChangeProperty(display, watch->MarkWindow, mark, XA_INTEGER, 8, PropModeReplace, &value, 1);
    return watch->MarksSent++;
}

int FramesBetween(const FrameWatch& watch, int64_t fromNs, int64_t toNs)
{
    int count = 0;
    for (int64_t frame : watch.FramesNs) count += frame >= fromNs && frame < toNs;
    return count;
}

void StopFrameWatch(FrameWatch* watch)
{
    if (watch->Display && watch->Damage) XDamageDestroy(watch->Display, watch->Damage);
    if (watch->Display && watch->MarkWindow) XDestroyWindow(watch->Display, watch->MarkWindow);
    *watch = FrameWatch{};
}
