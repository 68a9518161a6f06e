// The Win32 virtual-key numbers, named once. They are the key identities of
// the input rules on every backend: the Win32 pump receives them, the X11
// backend translates its key syms to them. Names follow Win32's VK_ names.
#pragma once

// clang-format off
enum VirtualKey
{
    VirtualKey_Back = 0x08,
    VirtualKey_Tab = 0x09,
    VirtualKey_Return = 0x0D,
    VirtualKey_Menu = 0x12, // Alt
    VirtualKey_Pause = 0x13,
    VirtualKey_Capital = 0x14, // Caps Lock
    VirtualKey_Escape = 0x1B,
    VirtualKey_Space = 0x20,
    VirtualKey_Prior = 0x21, // Page Up
    VirtualKey_Next = 0x22,  // Page Down
    VirtualKey_End = 0x23,
    VirtualKey_Home = 0x24,
    VirtualKey_Left = 0x25,
    VirtualKey_Up = 0x26,
    VirtualKey_Right = 0x27,
    VirtualKey_Down = 0x28,
    VirtualKey_Snapshot = 0x2C, // Print Screen
    VirtualKey_Insert = 0x2D,
    VirtualKey_Delete = 0x2E,
    VirtualKey_0 = 0x30, // the top-row digits run from 0x30 to 0x39
    VirtualKey_9 = 0x39,
    VirtualKey_A = 0x41, // the letters run from 0x41 to 0x5A
    VirtualKey_Z = 0x5A,
    VirtualKey_LeftWindows = 0x5B,
    VirtualKey_RightWindows = 0x5C,
    VirtualKey_Apps = 0x5D,
    VirtualKey_Numpad0 = 0x60, // the number-pad digits run from 0x60 to 0x69
    VirtualKey_Numpad9 = 0x69,
    VirtualKey_Multiply = 0x6A,
    VirtualKey_Add = 0x6B,
    VirtualKey_Separator = 0x6C,
    VirtualKey_Subtract = 0x6D,
    VirtualKey_Decimal = 0x6E,
    VirtualKey_Divide = 0x6F,
    VirtualKey_F1 = 0x70, // the function keys run from 0x70 (F1) to 0x87 (F24)
    VirtualKey_F12 = 0x7B,
    VirtualKey_F24 = 0x87,
    VirtualKey_NumLock = 0x90,
    VirtualKey_Scroll = 0x91,
    VirtualKey_LeftShift = 0xA0,
    VirtualKey_RightShift = 0xA1,
    VirtualKey_LeftControl = 0xA2,
    VirtualKey_RightControl = 0xA3,
    // The punctuation keys of a US keyboard (VK_OEM_*).
    VirtualKey_Oem1 = 0xBA, // ; :
    VirtualKey_OemPlus = 0xBB, // = +
    VirtualKey_OemComma = 0xBC,
    VirtualKey_OemMinus = 0xBD,
    VirtualKey_OemPeriod = 0xBE,
    VirtualKey_Oem2 = 0xBF, // / ?
    VirtualKey_Oem3 = 0xC0, // ` ~
    VirtualKey_Oem4 = 0xDB, // [ {
    VirtualKey_Oem5 = 0xDC, // \ |
    VirtualKey_Oem6 = 0xDD, // ] }
    VirtualKey_Oem7 = 0xDE, // ' "
};
// clang-format on
