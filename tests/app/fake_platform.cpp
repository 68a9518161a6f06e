// The stand-in platform backend: the operations a window system backend
// provides, driven by the script in Fake instead of a display and a clock.
#include "tests/app/fake_platform.h"

#include "platform/backend_provides.h"
#include "platform/backend_calls.h"

#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdio.h>
#include <string.h>

// Runs the program's platform calls against one scripted record, on simulated time: in these
// functions the clock moves on only at a swap or a sleep, so a run gives the same ticks each time.
// Calls read the script fields of Fake and write counts, events and datagrams back into it. A test
// resets the record, then sets its script, then runs frames, since the reset wipes both halves.
// Threads and semaphores are the exception: they are real POSIX ones, so a send may reach the
// record from a second thread.
FakePlatform Fake;

void ResetFakePlatform()
{
    // Zero also switches off the scripted close and resize: pumps are counted before the
    // comparison, so no pump has number 0.
    memset(&Fake, 0, sizeof(Fake));
    Fake.ClientWidth = 1080;
    Fake.ClientHeight = 768;
    // A yield has to cost time, or a loop sleeping 0 ms until its target would never get there.
    Fake.ZeroSleepTicks = 100;
    Fake.Now = 1000000000; // any start: only differences count
    // The registry holds 16 windows, and the tests start many.
    ResetWindowRegistry();
}

static void Record(FakeEventType type, s32 milliseconds)
{
    // Events beyond the capacity are dropped while the clock and the counters go on, so "the last
    // event" means something only in runs that stay below it.
    if (Fake.EventCount >= FakeEventCapacity) return;
    Fake.Events[Fake.EventCount] = {type, milliseconds, Fake.Now};
    Fake.EventCount += 1;
}

b32 OpenWindow(PlatformWindow* window, const char* title, const char* className, s32 width, s32 height,
               WindowCloseCallback closeCallback)
{
    Fake.Title = title;
    Fake.ClassName = className;
    Fake.RequestedWidth = width;
    Fake.RequestedHeight = height;
    // The handle follows from the Id, so windows with different Ids stay distinct for the lookup
    // in PumpWindowMessages. Id 3 gives 0x1003.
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
    // The work is charged before the event is recorded: with 5000 ticks of work, a frame begun at
    // 1000000000 has its swap stamped 1000005000.
    Fake.Now += Fake.WorkTicksPerFrame;
    Fake.SwapCount += 1;
    Record(FakeEvent_Swap, 0);
}

void PumpWindowMessages(InputState* input, PlatformWindow window)
{
    // Sampled before the count goes up, so index 0 is the first pump, while OnPump and the
    // scripted pump numbers start from 1. Later pumps than the arrays hold are still counted.
    if (Fake.App && Fake.PumpCount < FakeFrameCapacity)
    {
        Fake.PumpTime[Fake.PumpCount] = Fake.App->Timing.RunningTime;
        Fake.PumpFrameTime[Fake.PumpCount] = Fake.App->Timing.FrameTime;
    }
    Fake.PumpCount += 1;
    Fake.PumpedInput = input;
    // Runs before the mouse, resize and close fields are read, so what the callback changes there
    // takes effect in this same pump.
    if (Fake.OnPump) Fake.OnPump(input, Fake.PumpCount);
    Record(FakeEvent_Pump, 0);

    SwapInputFrames(input);
    SetMouseState(input, Fake.MouseX, Fake.MouseY, Fake.MouseLeftDown, 0, 0);

    // A resize arrives with the messages, as a window system delivers it.
    if (Fake.PumpCount == Fake.ResizePumpNumber)
    {
        Fake.ClientWidth = Fake.ResizeWidth;
        Fake.ClientHeight = Fake.ResizeHeight;
    }

    // The window procedure finds the record by its handle, as on a real close.
    if (Fake.PumpCount == Fake.ClosePumpNumber)
    {
        // The window came by value; the callback must get the registered record, not this copy.
        // Without a record or a callback, no close event is recorded.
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
    // Reading costs no time: two readings in a row return the same ticks.
    Record(FakeEvent_ClockRead, 0);
    return Fake.Now;
}

s64 GetClockFrequency() { return FakeClockFrequency; }

void SleepMilliseconds(s32 milliseconds)
{
    Record(FakeEvent_Sleep, milliseconds);
    // The event above carries the time before the sleep. With an overshoot of 300, a sleep of 11
    // ms adds 11 * 1000 + 300 = 11300 ticks; a sleep of 0 gets no overshoot. The cast keeps the
    // product in 64 bits.
    if (milliseconds <= 0) Fake.Now += Fake.ZeroSleepTicks;
    else Fake.Now += (s64)milliseconds * 1000 + Fake.SleepOvershootTicks;
}

// One place, the path as given, as for a path without a data root.
void FindProgramPlaces(const char* path, ProgramPlaces* places)
{
    places->Count = 1;
    snprintf(places->Paths[0], sizeof(places->Paths[0]), "%s", path);
}

void DescribeSystemError(s32 error, char* buffer, u32 bufferSize) { snprintf(buffer, bufferSize, "error %d", error); }

b32 OpenFileForRead(const char* path, OpenedFile* file)
{
    // The caller's path may live on its stack: keep a copy.
    static char pathRead[ProgramPlacePathSize];
    snprintf(pathRead, sizeof(pathRead), "%s", path);
    // Set before the outcome is known, so a failed open shows here too. The next open overwrites
    // the text.
    Fake.PathRead = pathRead;
    if (Fake.SculpturePath && strcmp(path, Fake.SculpturePath) == 0)
    {
        file->Size = Fake.SculptureSize;
        // ReadFileContents picks its source by this handle: 2 for the sculpture, 1 for the other
        // file.
        file->Handle = 2;
        return 1;
    }
    if (!Fake.FileData)
    {
        file->Problem = FileProblem_NotFound;
        return 0;
    }
    file->Size = Fake.FileSize;
    file->Handle = 1;
    return 1;
}

b32 ReadFileContents(OpenedFile file, FileContents* contents)
{
    const u8* data = file.Handle == 2 ? Fake.SculptureData : Fake.FileData;
    u32 size = file.Handle == 2 ? Fake.SculptureSize : Fake.FileSize;
    // A sculpture path with null data therefore opens and then fails to read, as does a file whose
    // scripted size changed after the open. The caller supplies contents->Data with room for
    // file.Size bytes.
    if (!data || file.Size != size) return 0;
    memcpy(contents->Data, data, file.Size);
    contents->Size = file.Size;
    return 1;
}

void CloseOpenedFile(OpenedFile file) { (void)file; }

void WriteConsoleLine(const char* line, u32 length) { fwrite(line, 1, length, stdout); }

//~ The program's arguments, random bytes and datagrams

void ReadProgramArguments(int mainCount, char** mainWords, int* count, char*** words)
{
    *count = mainCount;
    *words = mainWords;
}

b32 ReadSystemRandom(u8* buffer, u32 size)
{
    // Each call starts again from the seed, and the bytes wrap: seed 250 gives 250 to 255, then 0.
    for (u32 i = 0; i < size; i += 1) buffer[i] = (u8)(Fake.RandomSeed + i);
    return 1;
}

// "a,b,c" is a host of the addresses a, b and c, in that order; an address
// with a ':' is IPv6.
ResolveResult ResolveDatagramHost(const char* host, u16 port, AddressFamilies families, b32 allowBroadcast,
                                  DatagramDestination* destinations, s32 capacity, s32* count, char* problem,
                                  u32 problemSize)
{
    *count = 0;
    if (strstr(host, ".invalid"))
    {
        snprintf(problem, problemSize, "no such host");
        return ResolveResult_Failed;
    }
    // Remembers that an IPv6 part was skipped, to tell "only IPv6" from "nothing at all" at the
    // end.
    b32 otherFamily = false;
    // Limited to IPv4, "a,b:1" resolves to a alone, "b:1" gives NotIpv4 and an empty host gives
    // Failed. Parts beyond the capacity are left out without an error.
    for (const char* part = host; *part && *count < capacity;)
    {
        size_t length = strcspn(part, ",");
        const char* next = part[length] ? part + length + 1 : part + length;
        b32 ipv6 = memchr(part, ':', length) != nullptr;
        if (families == AddressFamilies_Ipv4Only && ipv6) otherFamily = true;
        else
        {
            DatagramDestination* destination = &destinations[*count];
            memset(destination, 0, sizeof(*destination));
            destination->Socket = -1;
            destination->AllowBroadcast = allowBroadcast;
            // The address bytes hold just the port, in host byte order; SendDatagram reads it back
            // from there.
            memcpy(destination->Address, &port, sizeof(port));
            destination->AddressSize = sizeof(port);
            snprintf(destination->Text, sizeof(destination->Text), "%.*s", (int)length, part);
            *count += 1;
        }
        part = next;
    }
    if (*count > 0) return ResolveResult_Resolved;
    snprintf(problem, problemSize, "no IPv4 address");
    return otherFamily ? ResolveResult_NotIpv4 : ResolveResult_Failed;
}

void SetIpv4Destination(DatagramDestination* destination, const u8* address, u16 port)
{
    memset(destination, 0, sizeof(*destination));
    destination->Socket = -1;
    memcpy(destination->Address, &port, sizeof(port));
    destination->AddressSize = sizeof(port);
    snprintf(destination->Text, sizeof(destination->Text), "%u.%u.%u.%u", address[0], address[1], address[2],
             address[3]);
}

DatagramResult SendDatagram(DatagramDestination* destination, const u8* data, u32 size, s32* error)
{
    *error = 0;
    // The number taken here selects the scripted result and the slot. Sends beyond the capacity
    // are counted and report Sent, but are not stored.
    s32 index = Fake.DatagramCount;
    Fake.DatagramCount += 1;
    DatagramResult result = DatagramResult_Sent;
    if (index < FakeDatagramCapacity)
    {
        result = Fake.DatagramResults[index];
        FakeDatagram* datagram = &Fake.Datagrams[index];
        u16 port = 0;
        memcpy(&port, destination->Address, sizeof(port));
        datagram->Port = port;
        snprintf(datagram->Destination, sizeof(datagram->Destination), "%s", destination->Text);
        // A payload longer than Bytes is cut, and Size is then the stored length: 1000 bytes are
        // kept as 700.
        datagram->Size = size < sizeof(datagram->Bytes) ? size : (u32)sizeof(datagram->Bytes);
        memcpy(datagram->Bytes, data, datagram->Size);
        // Also on the output's thread: the frame neither swaps nor moves the
        // clock while its packets go out.
        datagram->Frame = Fake.SwapCount;
        datagram->Ticks = Fake.Now;
        datagram->Result = result;
    }
    // Other results leave the error at 0. A scripted error of 0 means the default refusal.
    if (result == DatagramResult_Failed)
        *error =
            index < FakeDatagramCapacity && Fake.DatagramErrors[index] ? Fake.DatagramErrors[index] : FakeNetworkError;
    return result;
}

void CloseDatagramDestination(DatagramDestination* destination) { destination->Socket = -1; }

void CloseWindowOnInterrupt(PlatformWindow window)
{
    (void)window;
    Fake.ClosesOnInterrupt = 1;
}

void DescribeNetworkError(s32 error, char* buffer, u32 bufferSize)
{
    snprintf(buffer, bufferSize, error == FakeNetworkError ? "Connection refused" : "error %d", error);
}

b32 NetworkErrorIsRefusal(s32 error) { return error == FakeNetworkError; }

static void* RunFakeThread(void* record)
{
    PlatformThread* thread = (PlatformThread*)record;
    thread->Work(thread->Data);
    return nullptr;
}

b32 StartThread(PlatformThread* thread, ThreadWork* work, void* data)
{
    if (!Fake.ThreadsStart) return false;
    // Both fields must be set before pthread_create, because the new thread may read them at once.
    // The record has to stay in place until the join.
    thread->Work = work;
    thread->Data = data;
    pthread_t made;
    if (pthread_create(&made, nullptr, RunFakeThread, thread) != 0) return false;
    thread->Handle = (intptr_t)made;
    Fake.ThreadsStarted += 1;
    return true;
}

void JoinThread(PlatformThread* thread)
{
    // Blocks until Work returns. Call it once for each successful start, as a pthread can be
    // joined only once.
    pthread_join((pthread_t)thread->Handle, nullptr);
    thread->Handle = 0;
    Fake.ThreadsJoined += 1;
}

// The sem_t lives inside the record's own storage, so a record must not be copied or moved between
// InitSemaphore and FreeSemaphore.
static sem_t* FakeSemaphore(PlatformSemaphore* semaphore) { return (sem_t*)(void*)semaphore->Storage; }
// The count starts at 0, so a wait blocks until a raise; a raise that comes first is kept for the
// next wait.
b32 InitSemaphore(PlatformSemaphore* semaphore) { return sem_init(FakeSemaphore(semaphore), 0, 0) == 0; }
void FreeSemaphore(PlatformSemaphore* semaphore) { sem_destroy(FakeSemaphore(semaphore)); }
void RaiseSemaphore(PlatformSemaphore* semaphore) { sem_post(FakeSemaphore(semaphore)); }
void WaitSemaphore(PlatformSemaphore* semaphore)
{
    // A signal can interrupt sem_wait without a raise having been taken; returning then would let
    // the waiter run too early.
    while (sem_wait(FakeSemaphore(semaphore)) != 0 && errno == EINTR)
    {
    }
}
