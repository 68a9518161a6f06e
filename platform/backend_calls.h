// What the portable platform code offers the backends: the window registry
// (window_registry.cpp), the input rules (input.cpp) and the resolved
// addresses (datagram_addresses.cpp). A backend calls
// these with what its window system reports; they never call back into the
// program. Only platform/ and the tests of platform code and of its stand-ins
// include this header; what a backend provides in return is in
// backend_provides.h.
#pragma once

#include "platform/platform.h"
#include "platform/virtual_keys.h"

//~ Window registry (window_registry.cpp)

enum
{
    WindowRegistryCapacity = 16
};

// The registry's record for a native window; null for one it did not hand out.
PlatformWindow* FindWindowByHandle(NativeWindowHandle handle);
// Empties the registry, so that a test can hand out windows from slot 0 and
// number 0 again. The native windows of the records are left as they are.
void ResetWindowRegistry();

//~ Input rules (input.cpp)

// Virtual keys are the Win32 virtual-key numbers (virtual_keys.h); other
// backends translate their native keys to them.
void SwapInputFrames(InputState* input);
// Stores this frame's sampled mouse position (y upwards) and buttons, and
// latches the drag start when the left button went down in this frame. The
// frame in which a button pressed since the last sample (NotePress) goes down
// has the mouse at the place of that press, whether the button is still held
// or not; one sampled up is down in this frame and up in the next.
void SetMouseState(InputState* input, s32 x, s32 yUp, b32 left, b32 middle, b32 right);
// Notes a press of a mouse button (0 left, 1 middle, 2 right) taken from the
// window's events, at its client position (y upwards), for the next sample.
// Several presses before one sample count as the first.
void NotePress(InputState* input, s32 button, s32 x, s32 yUp);
s32 TranslateVirtualKey(u32 virtualKey, b32 mapNumpadKeys, b32 translateCharacters);
s32 TranslateCharacter(s8 character);
// Applies a key message; returns true when the key has no index and the
// backend should produce character messages for it.
b32 HandleKeyMessage(InputState* input, u32 virtualKey, s32 down);
// Applies a character message, printing the console line for a character
// without an index.
void HandleCharacterMessage(InputState* input, s8 character, s32 down);

//~ Resolved addresses (datagram_addresses.cpp)

// A destination with no address and no socket.
void ClearDatagramDestination(DatagramDestination* destination, b32 allowBroadcast);
// Offers one address of the resolver's list, in its order: it is kept at
// kept[*count] unless it is of a family not asked for (which *otherFamily
// then notes), too large for the record, or kept already. Returns the
// destination kept, for the backend to name, or null. The caller stops
// offering at its capacity.
DatagramDestination* KeepResolvedAddress(const void* address, u32 size, b32 ipv4, AddressFamilies families,
                                         b32 allowBroadcast, DatagramDestination* kept, s32* count, b32* otherFamily);
// What the resolve comes to once every address was offered, with the words
// for a host of which none was kept.
ResolveResult EndResolve(s32 count, b32 otherFamily, char* problem, u32 problemSize);
