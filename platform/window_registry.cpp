// The process-wide window registry: 16 window records handed out in order,
// and the lookup from a native handle back to its record.
#include "platform/backend_provides.h"
#include "platform/backend_calls.h"

#include <string.h>

struct WindowRegistry
{
    s32 NextId;
    s32 Count;
    PlatformWindow Windows[WindowRegistryCapacity];
};

static WindowRegistry Registry; // empty at start: no slot used, numbers from 0

PlatformWindow* CreatePlatformWindow(const char* title, const char* className, s32 width, s32 height,
                                     WindowCloseCallback closeCallback)
{
    // The program creates one window; a 17th would write past the slots.
    Invariant(Registry.Count < WindowRegistryCapacity, "the window registry holds 16 windows");
    PlatformWindow* window = &Registry.Windows[Registry.Count];
    Registry.Count += 1;
    window->Id = Registry.NextId;
    Registry.NextId += 1;
    // A window that could not be opened keeps a null handle; the size read
    // that follows stops the program.
    OpenWindow(window, title, className, width, height, closeCallback);
    return window;
}

PlatformWindow* FindWindowByHandle(NativeWindowHandle handle)
{
    for (s32 i = 0; i < Registry.Count; i += 1)
    {
        if (Registry.Windows[i].Handle == handle) return &Registry.Windows[i];
    }
    return nullptr;
}

void ResetWindowRegistry() { memset(&Registry, 0, sizeof(Registry)); }
