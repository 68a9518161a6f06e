// The portable input rules: key and character tables under both flags, the
// frame swap, the drag start and the handling of key and character messages.
#include "platform/backend_calls.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

//~ Tables

struct VirtualKeyCase
{
    u32 VirtualKey;
    b32 MapNumpadKeys;
    b32 TranslateCharacters;
    s32 Expected;
};

TEST(TranslateVirtualKey, MapsTheKeyTableUnderBothFlags)
{
    // clang-format off
    const VirtualKeyCase cases[] = {
        {0x20, 0, 1, KeyCode_Space},     {0x09, 0, 1, KeyCode_Tab},        {0x14, 1, 0, KeyCode_CapsLock},
        {0xA0, 0, 0, KeyCode_LeftShift}, {0xA1, 0, 1, KeyCode_RightShift}, {0xA2, 0, 1, KeyCode_LeftCtrl},
        {0xA3, 1, 1, KeyCode_RightCtrl}, {0x12, 0, 1, KeyCode_Alt},        {0x21, 0, 1, KeyCode_PageUp},
        {0x22, 0, 1, KeyCode_PageDown},  {0x08, 0, 1, KeyCode_Backspace},  {0x2E, 0, 1, KeyCode_Delete},
        {0x0D, 0, 1, KeyCode_Enter},     {0x70, 0, 1, KeyCode_F1},         {0x7B, 1, 0, KeyCode_F12},
        {0x26, 0, 1, KeyCode_UpArrow},   {0x28, 1, 0, KeyCode_DownArrow},  {0x25, 0, 0, KeyCode_LeftArrow},
        {0x27, 1, 1, KeyCode_RightArrow},
        // Letters and digits only while characters are not translated.
        {0x41, 0, 0, KeyCode_A},         {0x5A, 1, 0, KeyCode_Z},          {0x41, 0, 1, -1},
        {0x5A, 1, 1, -1},                {0x30, 0, 0, KeyCode_0},          {0x39, 0, 0, KeyCode_9},
        {0x30, 0, 1, -1},
        // Number-pad digits only while they are mapped.
        {0x60, 1, 1, KeyCode_Num0},      {0x69, 1, 0, KeyCode_Num9},       {0x60, 0, 1, -1},
        {0x69, 0, 0, -1},
        // Keys without an index: Escape, Shift and Ctrl without a side,
        // the number-pad operators, F13, the punctuation keys, nothing.
        {0x1B, 1, 1, -1},                {0x10, 0, 0, -1},                 {0x11, 0, 0, -1},
        {0x6A, 1, 1, -1},                {0x7C, 0, 0, -1},                 {0xBA, 0, 0, -1},
        {0x00, 1, 0, -1},                {0xFFFFFFFFu, 1, 0, -1},
    };
    // clang-format on
    for (const VirtualKeyCase& c : cases)
    {
        EXPECT_EQ(TranslateVirtualKey(c.VirtualKey, c.MapNumpadKeys, c.TranslateCharacters), c.Expected)
            << "virtual key 0x" << std::hex << c.VirtualKey << " numpad " << c.MapNumpadKeys << " characters "
            << c.TranslateCharacters;
    }
}

// The key table's rows as plain numbers, so that a key code whose enumerator
// moved is caught as well as a wrong pairing. The one table gives every key
// on it its index where its condition holds, and every other key, or a key
// whose condition does not hold, no index, under every pair of flags.
enum KeyRowCondition
{
    KeyRowCondition_Always,
    KeyRowCondition_WithoutCharacters, // letters and top-row digits
    KeyRowCondition_NumpadMapped,
};

struct KeyRow
{
    u32 FirstVirtualKey;
    u32 LastVirtualKey;
    s32 FirstIndex;
    KeyRowCondition Condition;
};

static const KeyRow KeyTable[] = {
    {0x20, 0x20, 1, KeyRowCondition_Always},
    {0x09, 0x09, 2, KeyRowCondition_Always},
    {0x14, 0x14, 3, KeyRowCondition_Always},
    {0xA0, 0xA3, 4, KeyRowCondition_Always},
    {0x12, 0x12, 9, KeyRowCondition_Always},
    {0x21, 0x21, 10, KeyRowCondition_Always},
    {0x22, 0x22, 11, KeyRowCondition_Always},
    {0x08, 0x08, 12, KeyRowCondition_Always},
    {0x2E, 0x2E, 13, KeyRowCondition_Always},
    {0x0D, 0x0D, 14, KeyRowCondition_Always},
    {0x70, 0x7B, 16, KeyRowCondition_Always},
    {0x26, 0x26, 132, KeyRowCondition_Always},
    {0x28, 0x28, 133, KeyRowCondition_Always},
    {0x25, 0x25, 134, KeyRowCondition_Always},
    {0x27, 0x27, 135, KeyRowCondition_Always},
    {0x41, 0x5A, 28, KeyRowCondition_WithoutCharacters},
    {0x30, 0x39, 80, KeyRowCondition_WithoutCharacters},
    {0x60, 0x69, 90, KeyRowCondition_NumpadMapped},
};

static s32 ExpectedKeyIndex(u32 virtualKey, b32 mapNumpadKeys, b32 translateCharacters)
{
    for (const KeyRow& row : KeyTable)
    {
        if (virtualKey < row.FirstVirtualKey || virtualKey > row.LastVirtualKey) continue;
        bool holds = row.Condition == KeyRowCondition_Always ||
                     (row.Condition == KeyRowCondition_WithoutCharacters && !translateCharacters) ||
                     (row.Condition == KeyRowCondition_NumpadMapped && mapNumpadKeys);
        return holds ? row.FirstIndex + (s32)(virtualKey - row.FirstVirtualKey) : -1;
    }
    return -1;
}

TEST(TranslateVirtualKey, EveryKeyGivesItsRowsIndexWhereTheRowsConditionHoldsAndNoneElse)
{
    for (u32 key = 0; key <= 256; key += 1)
    {
        u32 virtualKey = key < 256 ? key : 0xFFFFFFFFu;
        for (b32 flags = 0; flags < 4; flags += 1)
        {
            b32 mapNumpadKeys = flags & 1, translateCharacters = flags >> 1;
            s32 expected = ExpectedKeyIndex(virtualKey, mapNumpadKeys, translateCharacters);
            EXPECT_EQ(TranslateVirtualKey(virtualKey, mapNumpadKeys, translateCharacters), expected)
                << "virtual key 0x" << std::hex << virtualKey << " numpad " << mapNumpadKeys << " characters "
                << translateCharacters;
        }
    }
}

TEST(TranslateCharacter, CoversExactlyThePrintableCharacters)
{
    // The punctuation takes indexes 100 to 131 in this order.
    const char* punctuation = "!@#$%^&*()-+=_{}[]:;'\"/\\|,.?<>~`";
    for (s32 value = -128; value < 128; value += 1)
    {
        const char* mark = value > 0 ? strchr(punctuation, value) : nullptr;
        s32 expected = -1;
        if (value >= 'A' && value <= 'Z') expected = KeyCode_A + (value - 'A');
        else if (value >= 'a' && value <= 'z') expected = KeyCode_a + (value - 'a');
        else if (value >= '0' && value <= '9') expected = KeyCode_0 + (value - '0');
        else if (value == ' ') expected = KeyCode_Space;
        else if (mark) expected = KeyCode_Bang + (s32)(mark - punctuation);
        EXPECT_EQ(TranslateCharacter((s8)value), expected) << "character " << value;
    }
}

//~ Messages and frames

class InputRules : public ::testing::Test
{
  protected:
    void SetUp() override { InitInputState(&Input, false, true); }
    InputState Input;
};

TEST_F(InputRules, InitialStateIsAllUp)
{
    InitInputState(&Input, true, false);
    EXPECT_EQ(Input.MapNumpadKeys, 1);
    EXPECT_EQ(Input.TranslateCharacters, 0);
    EXPECT_EQ(Input.Current, &Input.Frames[0]);
    EXPECT_EQ(Input.Previous, &Input.Frames[1]);
    for (s32 key = 0; key < KeyCode_Count; key += 1)
    {
        EXPECT_EQ(Input.Frames[0].Keys[key], 0);
        EXPECT_EQ(Input.Frames[1].Keys[key], 0);
    }
}

TEST_F(InputRules, SwapKeepsEveryEntryAndWentDownLastsOneFrame)
{
    Input.Current->Keys[KeyCode_F1] = 1;
    Input.Current->MouseX = 7;
    Input.Current->MouseY = -3;
    InputFrame* before = Input.Current;
    EXPECT_TRUE(KeyWentDown(KeyCode_F1, &Input));

    SwapInputFrames(&Input);
    EXPECT_EQ(Input.Previous, before);
    EXPECT_NE(Input.Current, before);
    EXPECT_EQ(Input.Current->MouseX, 7);
    EXPECT_EQ(Input.Current->MouseY, -3);
    EXPECT_TRUE(KeyDown(KeyCode_F1, &Input));
    EXPECT_FALSE(KeyWentDown(KeyCode_F1, &Input));

    // Out-of-range keys are never down.
    EXPECT_FALSE(KeyDown(-1, &Input));
    EXPECT_FALSE(KeyWentDown(KeyCode_Count, &Input));
}

TEST_F(InputRules, KeyMessagesSetMappedKeysAndAskForCharactersOtherwise)
{
    EXPECT_FALSE(HandleKeyMessage(&Input, 0x70, 1));
    EXPECT_EQ(Input.Current->Keys[KeyCode_F1], 1);
    EXPECT_FALSE(HandleKeyMessage(&Input, 0x70, 0));
    EXPECT_EQ(Input.Current->Keys[KeyCode_F1], 0);

    // With characters translated, A has no key entry: its character comes.
    EXPECT_TRUE(HandleKeyMessage(&Input, 0x41, 1));
    EXPECT_EQ(Input.Current->Keys[KeyCode_A], 0);

    // Without translation, A is a key of its own and an unmapped key is
    // ignored.
    InitInputState(&Input, false, false);
    EXPECT_FALSE(HandleKeyMessage(&Input, 0x41, 1));
    EXPECT_EQ(Input.Current->Keys[KeyCode_A], 1);
    EXPECT_FALSE(HandleKeyMessage(&Input, 0x1B, 1));
}

TEST_F(InputRules, PressAndReleaseBetweenPumpsIsUp)
{
    SwapInputFrames(&Input);
    HandleKeyMessage(&Input, 0x0D, 1);
    HandleKeyMessage(&Input, 0x0D, 0);
    EXPECT_FALSE(KeyDown(KeyCode_Enter, &Input));
    EXPECT_FALSE(KeyWentDown(KeyCode_Enter, &Input));
}

TEST_F(InputRules, CharacterMessagesSetTheirEntryOrPrintTheConsoleLine)
{
    testing::internal::CaptureStdout();
    HandleCharacterMessage(&Input, 'a', 1);
    HandleCharacterMessage(&Input, 'A', 1);
    HandleCharacterMessage(&Input, '~', 1);
    HandleCharacterMessage(&Input, 0x1B, 1);
    HandleCharacterMessage(&Input, 0x01, 1);
    HandleCharacterMessage(&Input, (s8)0xE9, 1);
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(Input.Current->Keys[KeyCode_a], 1);
    EXPECT_EQ(Input.Current->Keys[KeyCode_A], 1);
    EXPECT_EQ(Input.Current->Keys[KeyCode_Tilde], 1);
    EXPECT_EQ(printed, std::string("Translated Char Not Recognized: \x1b\n"
                                   "Translated Char Not Recognized: \x01\n"
                                   "Translated Char Not Recognized: \xe9\n"));
    // Nothing else changed: only the three entries are set.
    s32 set = 0;
    for (s32 key = 0; key < KeyCode_Count; key += 1) set += Input.Current->Keys[key] != 0;
    EXPECT_EQ(set, 3);
}

TEST_F(InputRules, DragStartStaysAtThePress)
{
    struct Frame
    {
        s32 X, Y;
        b32 Left;
        b32 WentDown;
        s32 DragX, DragY;
    };
    const Frame frames[] = {
        {10, 20, 0, 0, 0, 0},    {30, 40, 1, 1, 30, 40}, {35, 45, 1, 0, 30, 40},
        {-5, 900, 1, 0, 30, 40}, {50, 60, 0, 0, 30, 40}, {70, 80, 1, 1, 70, 80},
    };
    for (const Frame& f : frames)
    {
        SwapInputFrames(&Input);
        SetMouseState(&Input, f.X, f.Y, f.Left, 0, f.Left);
        EXPECT_EQ(Input.Current->MouseX, f.X);
        EXPECT_EQ(Input.Current->MouseY, f.Y);
        EXPECT_EQ(KeyDown(KeyCode_MouseLeftButton, &Input), f.Left);
        EXPECT_EQ(KeyDown(KeyCode_MouseRightButton, &Input), f.Left);
        EXPECT_FALSE(KeyDown(KeyCode_MouseMiddleButton, &Input));
        EXPECT_EQ(KeyWentDown(KeyCode_MouseLeftButton, &Input), f.WentDown) << "frame at " << f.X;
        EXPECT_EQ(Input.DragStartX, f.DragX);
        EXPECT_EQ(Input.DragStartY, f.DragY);
    }
}

// A frame of the quick-press rule: the presses the window's events noted
// since the last sample, then the sample itself.
struct PressFrame
{
    s32 Presses;        // left presses noted, at (PressX, PressY) and then 5 pixels right each
    s32 PressX, PressY; // where the first was made
    b32 Left;           // the button as sampled
    s32 X, Y;           // the pointer as sampled
    b32 Down, WentDown; // what the frame then shows
    s32 MouseX, MouseY; // and where
    s32 DragX, DragY;
};

static void RunPressFrames(InputState* input, const PressFrame* frames, s32 count)
{
    for (s32 i = 0; i < count; i += 1)
    {
        const PressFrame& f = frames[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        SwapInputFrames(input);
        SetMouseState(input, f.X, f.Y, f.Left, 0, 0);
        for (s32 press = 0; press < f.Presses; press += 1) NotePress(input, 0, f.PressX + 5 * press, f.PressY);
        // Presses are noted while the frame's events are taken, after its
        // sample, which the next frame's sample reads.
        EXPECT_EQ(KeyDown(KeyCode_MouseLeftButton, input), f.Down);
        EXPECT_EQ(KeyWentDown(KeyCode_MouseLeftButton, input), f.WentDown);
        EXPECT_EQ(input->Current->MouseX, f.MouseX);
        EXPECT_EQ(input->Current->MouseY, f.MouseY);
        EXPECT_EQ(input->DragStartX, f.DragX);
        EXPECT_EQ(input->DragStartY, f.DragY);
    }
}

TEST_F(InputRules, APressIsSeenWhereItWasMadeInTheFrameThatShowsItHeldOrNot)
{
    // clang-format off
    const PressFrame frames[] = {
        // A click made and released at (30, 40) within one frame: sampled up.
        {1, 30, 40,  0, 90, 95,  0, 0,  90, 95,  0, 0},
        // The next sample shows it down, where it was made, and latches there.
        {0, 0, 0,    0, 91, 96,  1, 1,  30, 40,  30, 40},
        // Then up, at the pointer again; the drag start stays.
        {0, 0, 0,    0, 92, 97,  0, 0,  92, 97,  30, 40},
        // Three clicks in one frame count as one, at the first of them.
        {3, 60, 70,  0, 92, 97,  0, 0,  92, 97,  30, 40},
        {0, 0, 0,    0, 93, 98,  1, 1,  60, 70,  60, 70},
        {0, 0, 0,    0, 93, 98,  0, 0,  93, 98,  60, 70},
        // A press still held at the sample goes down where it was made too,
        // and the drag latches there; the frames after follow the pointer.
        {1, 10, 20,  0, 93, 98,  0, 0,  93, 98,  60, 70},
        {0, 0, 0,    1, 11, 21,  1, 1,  10, 20,  10, 20},
        {0, 0, 0,    1, 15, 25,  1, 0,  15, 25,  10, 20},
        // Released: up at the next sample.
        {0, 0, 0,    0, 16, 26,  0, 0,  16, 26,  10, 20},
        // Three presses in one frame, the last still held: one, at the first.
        {3, 80, 90,  0, 16, 26,  0, 0,  16, 26,  10, 20},
        {0, 0, 0,    1, 17, 27,  1, 1,  80, 90,  80, 90},
        {0, 0, 0,    0, 17, 27,  0, 0,  17, 27,  80, 90},
        // Two quick clicks a frame apart are two presses: the second waits
        // for the frame after the first one's up frame.
        {1, 40, 50,  0, 16, 26,  0, 0,  16, 26,  80, 90},
        {1, 45, 55,  0, 16, 26,  1, 1,  40, 50,  40, 50},
        {0, 0, 0,    0, 16, 26,  0, 0,  16, 26,  40, 50},
        {0, 0, 0,    0, 16, 26,  1, 1,  45, 55,  45, 55},
        {0, 0, 0,    0, 16, 26,  0, 0,  16, 26,  45, 55},
        // A press held right after a quick click goes down a frame later,
        // where it was made.
        {1, 20, 30,  0, 16, 26,  0, 0,  16, 26,  45, 55},
        {1, 21, 31,  0, 16, 26,  1, 1,  20, 30,  20, 30},
        {0, 0, 0,    1, 22, 32,  0, 0,  22, 32,  20, 30},
        {0, 0, 0,    1, 23, 33,  1, 1,  21, 31,  21, 31},
        {0, 0, 0,    0, 23, 33,  0, 0,  23, 33,  21, 31},
    };
    // clang-format on
    RunPressFrames(&Input, frames, (s32)(sizeof(frames) / sizeof(frames[0])));
}

TEST_F(InputRules, QuickClicksOfTheOtherButtonsCountAndLeaveTheLeftAlone)
{
    SwapInputFrames(&Input);
    SetMouseState(&Input, 5, 6, 0, 0, 0);
    NotePress(&Input, 2, 70, 80);
    NotePress(&Input, 1, 71, 81);
    NotePress(&Input, 3, 1, 1); // no such button
    NotePress(&Input, -1, 1, 1);
    SwapInputFrames(&Input);
    SetMouseState(&Input, 5, 6, 0, 0, 0);
    EXPECT_TRUE(KeyWentDown(KeyCode_MouseRightButton, &Input));
    EXPECT_TRUE(KeyWentDown(KeyCode_MouseMiddleButton, &Input));
    EXPECT_FALSE(KeyDown(KeyCode_MouseLeftButton, &Input));
    EXPECT_EQ(Input.Current->MouseX, 71); // the middle button's press, seen first
    EXPECT_EQ(Input.Current->MouseY, 81);
    EXPECT_EQ(Input.DragStartX, 0);
    SwapInputFrames(&Input);
    SetMouseState(&Input, 5, 6, 0, 0, 0);
    EXPECT_FALSE(KeyDown(KeyCode_MouseRightButton, &Input));
    EXPECT_FALSE(KeyDown(KeyCode_MouseMiddleButton, &Input));
    EXPECT_EQ(Input.Current->MouseX, 5);
}
