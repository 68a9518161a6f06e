// The stand-in platform backend: the operations a window system backend
// provides, driven by the script in Fake instead of a display and a clock.
#include "tests/app/fake_platform.h"

#include "platform/platform_backend.h"

#include <stdio.h>
#include <string.h>

FakePlatform Fake;

void ResetFakePlatform()
{
    memset(&Fake, 0, sizeof(Fake));
    Fake.ClientWidth = 1080;
    Fake.ClientHeight = 768;
    Fake.ZeroSleepTicks = 100;
    Fake.Now = 1000000000; // any start: only differences count
}

static void Record(FakeEventType type, s32 milliseconds)
{
    if (Fake.EventCount >= FakeEventCapacity) return;
    Fake.Events[Fake.EventCount] = {type, milliseconds, Fake.Now};
    Fake.EventCount += 1;
}

// The registry's two operations, as the portable ones behave, on slots that
// ResetFakePlatform empties.
PlatformWindow* CreatePlatformWindow(const char* title, const char* className, s32 width, s32 height,
                                     WindowCloseCallback closeCallback)
{
    Invariant(Fake.WindowCount < WindowRegistryCapacity, "the window registry holds 16 windows");
    PlatformWindow* window = &Fake.Windows[Fake.WindowCount];
    window->Id = Fake.WindowCount;
    Fake.WindowCount += 1;
    OpenWindow(window, title, className, width, height, closeCallback);
    return window;
}

PlatformWindow* FindWindowByHandle(NativeWindowHandle handle)
{
    for (s32 i = 0; i < Fake.WindowCount; i += 1)
    {
        if (Fake.Windows[i].Handle == handle) return &Fake.Windows[i];
    }
    return nullptr;
}

b32 OpenWindow(PlatformWindow* window, const char* title, const char* className, s32 width, s32 height,
               WindowCloseCallback closeCallback)
{
    Fake.Title = title;
    Fake.ClassName = className;
    Fake.RequestedWidth = width;
    Fake.RequestedHeight = height;
    window->Handle = (NativeWindowHandle)(0x1000 + window->Id);
    window->CloseCallback = closeCallback;
    window->ClockFrequency = FakeClockFrequency;
    return 1;
}

void UpdateWindowSize(PlatformWindow* window)
{
    window->Width = Fake.ClientWidth;
    window->Height = Fake.ClientHeight;
}

void CreateOpenGLContext(PlatformWindow window)
{
    (void)window;
    Fake.ContextsCreated += 1;
}

void SwapWindowBuffers(PlatformWindow window)
{
    (void)window;
    Fake.Now += Fake.WorkTicksPerFrame;
    Fake.SwapCount += 1;
    Record(FakeEvent_Swap, 0);
}

void PumpWindowMessages(InputState* input, PlatformWindow window)
{
    if (Fake.App && Fake.PumpCount < FakeFrameCapacity)
    {
        Fake.PumpTime[Fake.PumpCount] = Fake.App->Timing.RunningTime;
        Fake.PumpFrameTime[Fake.PumpCount] = Fake.App->Timing.FrameTime;
    }
    Fake.PumpCount += 1;
    Record(FakeEvent_Pump, 0);

    SwapInputFrames(input);
    input->Current->MouseX = Fake.MouseX;
    input->Current->MouseY = Fake.MouseY;
    input->Current->Keys[KeyCode_MouseLeftButton] = Fake.MouseLeftDown ? 1 : 0;
    if (KeyWentDown(KeyCode_MouseLeftButton, input))
    {
        input->DragStartX = input->Current->MouseX;
        input->DragStartY = input->Current->MouseY;
    }

    // The window procedure finds the record by its handle, as on a real close.
    if (Fake.PumpCount == Fake.ClosePumpNumber)
    {
        PlatformWindow* record = FindWindowByHandle(window.Handle);
        if (record && record->CloseCallback)
        {
            Record(FakeEvent_Close, 0);
            record->CloseCallback(record);
        }
    }
}

s64 GetClockTicks()
{
    Record(FakeEvent_ClockRead, 0);
    return Fake.Now;
}

void SleepMilliseconds(s32 milliseconds)
{
    Record(FakeEvent_Sleep, milliseconds);
    if (milliseconds <= 0) Fake.Now += Fake.ZeroSleepTicks;
    else Fake.Now += (s64)milliseconds * 1000 + Fake.SleepOvershootTicks;
}

b32 OpenFileForRead(const char* path, OpenedFile* file)
{
    Fake.PathRead = path;
    if (!Fake.FileData) return 0;
    file->Size = Fake.FileSize;
    file->Handle = 1;
    return 1;
}

b32 ReadFileContents(OpenedFile file, FileContents* contents)
{
    if (!Fake.FileData || file.Size != Fake.FileSize) return 0;
    memcpy(contents->Data, Fake.FileData, file.Size);
    contents->Size = file.Size;
    return 1;
}

void CloseOpenedFile(OpenedFile file) { (void)file; }

void WriteConsoleLine(const char* line, u32 length) { fwrite(line, 1, length, stdout); }
