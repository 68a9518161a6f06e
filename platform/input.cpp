// The portable input rules: key and character tables, the frame swap, the
// drag start and the handling of key and character messages. Every backend
// feeds its native events through these unchanged.
#include "platform/backend_provides.h"
#include "platform/backend_calls.h"

#include <stdio.h>
#include <string.h>

//~ Character table

struct CharacterTable
{
    s16 Keys[128]; // key code per 7-bit character, -1 for none
};

static constexpr CharacterTable BuildCharacterTable()
{
    CharacterTable table = {};
    for (s32 c = 0; c < 128; c += 1) table.Keys[c] = -1;
    table.Keys[(u8)' '] = KeyCode_Space;
    for (s32 i = 0; i < 26; i += 1)
    {
        table.Keys['A' + i] = (s16)(KeyCode_A + i);
        table.Keys['a' + i] = (s16)(KeyCode_a + i);
    }
    for (s32 i = 0; i < 10; i += 1) table.Keys['0' + i] = (s16)(KeyCode_0 + i);

    const struct
    {
        char Character;
        s32 Key;
    } punctuation[] = {
        {'!', KeyCode_Bang},
        {'@', KeyCode_At},
        {'#', KeyCode_Pound},
        {'$', KeyCode_Dollar},
        {'%', KeyCode_Percent},
        {'^', KeyCode_Caret},
        {'&', KeyCode_Ampersand},
        {'*', KeyCode_Star},
        {'(', KeyCode_LeftParen},
        {')', KeyCode_RightParen},
        {'-', KeyCode_Minus},
        {'+', KeyCode_Plus},
        {'=', KeyCode_Equals},
        {'_', KeyCode_Underscore},
        {'{', KeyCode_LeftCurlyBracket},
        {'}', KeyCode_RightCurlyBracket},
        {'[', KeyCode_LeftSquareBracket},
        {']', KeyCode_RightSquareBracket},
        {':', KeyCode_Colon},
        {';', KeyCode_Semicolon},
        {'\'', KeyCode_SingleQuote},
        {'"', KeyCode_DoubleQuote},
        {'/', KeyCode_ForwardSlash},
        {'\\', KeyCode_Backslash},
        {'|', KeyCode_Pipe},
        {',', KeyCode_Comma},
        {'.', KeyCode_Period},
        {'?', KeyCode_QuestionMark},
        {'<', KeyCode_LessThan},
        {'>', KeyCode_GreaterThan},
        {'~', KeyCode_Tilde},
        {'`', KeyCode_BackQuote},
    };
    for (const auto& entry : punctuation) table.Keys[(u8)entry.Character] = (s16)entry.Key;
    return table;
}

static constexpr CharacterTable Characters = BuildCharacterTable();

s32 TranslateCharacter(s8 character)
{
    // Values from 0x80 up arrive negative and have no key code.
    if (character < 0) return -1;
    return Characters.Keys[character];
}

//~ Virtual keys

// The keys that have an index in every mode.
static const struct
{
    u8 VirtualKey;
    u8 Key;
} FixedVirtualKeys[] = {
    {VirtualKey_Space, KeyCode_Space},
    {VirtualKey_Tab, KeyCode_Tab},
    {VirtualKey_Capital, KeyCode_CapsLock},
    {VirtualKey_LeftShift, KeyCode_LeftShift},
    {VirtualKey_RightShift, KeyCode_RightShift},
    {VirtualKey_LeftControl, KeyCode_LeftCtrl},
    {VirtualKey_RightControl, KeyCode_RightCtrl},
    {VirtualKey_Menu, KeyCode_Alt},
    {VirtualKey_Prior, KeyCode_PageUp},
    {VirtualKey_Next, KeyCode_PageDown},
    {VirtualKey_Back, KeyCode_Backspace},
    {VirtualKey_Delete, KeyCode_Delete},
    {VirtualKey_Return, KeyCode_Enter},
    {VirtualKey_Up, KeyCode_UpArrow},
    {VirtualKey_Down, KeyCode_DownArrow},
    {VirtualKey_Left, KeyCode_LeftArrow},
    {VirtualKey_Right, KeyCode_RightArrow},
};

static b32 InRange(u32 value, u32 first, u32 last) { return value >= first && value <= last; }

s32 TranslateVirtualKey(u32 virtualKey, b32 mapNumpadKeys, b32 translateCharacters)
{
    for (const auto& entry : FixedVirtualKeys)
    {
        if (entry.VirtualKey == virtualKey) return entry.Key;
    }
    if (InRange(virtualKey, VirtualKey_F1, VirtualKey_F12)) return KeyCode_F1 + (s32)(virtualKey - VirtualKey_F1);
    // With characters translated, letters and digits come from character
    // messages instead, so that Shift picks the right index.
    if (!translateCharacters)
    {
        if (InRange(virtualKey, VirtualKey_0, VirtualKey_9)) return KeyCode_0 + (s32)(virtualKey - VirtualKey_0);
        if (InRange(virtualKey, VirtualKey_A, VirtualKey_Z)) return KeyCode_A + (s32)(virtualKey - VirtualKey_A);
    }
    if (mapNumpadKeys && InRange(virtualKey, VirtualKey_Numpad0, VirtualKey_Numpad9))
        return KeyCode_Num0 + (s32)(virtualKey - VirtualKey_Numpad0);
    return -1;
}

//~ Input state

void InitInputState(InputState* input, b32 mapNumpadKeys, b32 translateCharacters)
{
    memset(input, 0, sizeof(*input));
    input->MapNumpadKeys = mapNumpadKeys ? 1 : 0;
    input->TranslateCharacters = translateCharacters ? 1 : 0;
    input->Current = &input->Frames[0];
    input->Previous = &input->Frames[1];
}

static b32 IsKeyCode(s32 key) { return key >= 0 && key < KeyCode_Count; }

b32 KeyDown(s32 key, const InputState* input) { return IsKeyCode(key) && input->Current->Keys[key] != 0; }

b32 KeyWentDown(s32 key, const InputState* input)
{
    return IsKeyCode(key) && input->Current->Keys[key] != 0 && input->Previous->Keys[key] == 0;
}

void SwapInputFrames(InputState* input)
{
    InputFrame* previous = input->Current;
    input->Current = input->Previous;
    input->Previous = previous;
    *input->Current = *input->Previous;
}

void NotePress(InputState* input, s32 button, s32 x, s32 yUp)
{
    if (button < 0 || button >= MouseButtonCount) return;
    NotedPress* press = &input->Presses[button];
    if (press->Pressed) return;
    press->Pressed = true;
    press->X = x;
    press->YUp = yUp;
}

void SetMouseState(InputState* input, s32 x, s32 yUp, b32 left, b32 middle, b32 right)
{
    InputFrame* frame = input->Current;
    const b32 sampled[MouseButtonCount] = {left, middle, right};
    const s32 keys[MouseButtonCount] = {KeyCode_MouseLeftButton, KeyCode_MouseMiddleButton, KeyCode_MouseRightButton};
    frame->MouseX = x;
    frame->MouseY = yUp;
    // The frame that first shows a press shows it where it was made, held or
    // not, so that a hit test and the drag latch find it there and not where
    // the pointer went before the sample; later frames of a held button
    // follow the pointer. A click that came and went since the last sample
    // is down for this one frame and up in the next, so that the next press
    // goes down anew; a press made meanwhile waits for the frame after. The
    // left button's press, the one that drives the program, picks the place
    // when several buttons went down.
    b32 placed = false;
    for (s32 button = 0; button < MouseButtonCount; button += 1)
    {
        NotedPress* press = &input->Presses[button];
        if (press->Shown)
        {
            press->Shown = false;
            frame->Keys[keys[button]] = 0;
            continue;
        }
        b32 quick = press->Pressed && !sampled[button];
        b32 down = sampled[button] || quick;
        b32 wentDown = press->Pressed && !input->Previous->Keys[keys[button]];
        frame->Keys[keys[button]] = down ? 1 : 0;
        press->Pressed = false;
        press->Shown = quick;
        if (wentDown && !placed)
        {
            frame->MouseX = press->X;
            frame->MouseY = press->YUp;
            placed = true;
        }
    }
    // The drag start is latched in the frame of the press and kept until
    // the next one.
    if (KeyWentDown(KeyCode_MouseLeftButton, input))
    {
        input->DragStartX = frame->MouseX;
        input->DragStartY = frame->MouseY;
    }
}

b32 HandleKeyMessage(InputState* input, u32 virtualKey, s32 down)
{
    s32 key = TranslateVirtualKey(virtualKey, input->MapNumpadKeys, input->TranslateCharacters);
    if (key >= 0)
    {
        input->Current->Keys[key] = down;
        return false;
    }
    // Without character translation an unmapped key is simply ignored.
    return input->TranslateCharacters != 0;
}

void HandleCharacterMessage(InputState* input, s8 character, s32 down)
{
    s32 key = TranslateCharacter(character);
    if (key >= 0)
    {
        input->Current->Keys[key] = down;
        return;
    }
    char line[64];
    int length = snprintf(line, sizeof(line), "Translated Char Not Recognized: %c\n", (int)character);
    WriteConsoleLine(line, (u32)length);
}
