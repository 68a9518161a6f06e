// Threads and semaphores on Win32: kernel32's own.
#include "platform/win32_internal.h"

#include <limits.h>
#include <string.h>

// Runs work on kernel threads and lets threads wait for one another through counting semaphores,
// whose HANDLE is kept as raw bytes in the portable record.
static_assert(sizeof(HANDLE) <= sizeof(PlatformSemaphore::Storage), "a HANDLE fits the platform's record");

static DWORD WINAPI RunThreadWork(LPVOID record)
{
    PlatformThread* thread = (PlatformThread*)record;
    thread->Work(thread->Data);
    return 0;
}

b32 StartThread(PlatformThread* thread, ThreadWork* work, void* data)
{
    // Both fields are set before CreateThread, since the new thread may read them through the
    // record before that call returns.
    thread->Work = work;
    thread->Data = data;
    HANDLE made = CreateThread(nullptr, 0, RunThreadWork, thread, 0, nullptr);
    if (!made) return false;
    thread->Handle = (intptr_t)made;
    return true;
}

void JoinThread(PlatformThread* thread)
{
    HANDLE handle = (HANDLE)thread->Handle;
    // The wait comes first: closing a thread's handle neither stops the thread nor waits for it.
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    thread->Handle = 0;
}

static HANDLE SystemSemaphore(const PlatformSemaphore* semaphore)
{
    HANDLE handle;
    memcpy(&handle, semaphore->Storage, sizeof(handle));
    return handle;
}

b32 InitSemaphore(PlatformSemaphore* semaphore)
{
    memset(semaphore, 0, sizeof(*semaphore));
    // The count starts at 0, so a wait blocks until a raise; two raises made beforehand let two
    // waits through.
    HANDLE handle = CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr);
    memcpy(semaphore->Storage, &handle, sizeof(handle));
    return handle != nullptr;
}

void FreeSemaphore(PlatformSemaphore* semaphore) { CloseHandle(SystemSemaphore(semaphore)); }

void RaiseSemaphore(PlatformSemaphore* semaphore) { ReleaseSemaphore(SystemSemaphore(semaphore), 1, nullptr); }

void WaitSemaphore(PlatformSemaphore* semaphore) { WaitForSingleObject(SystemSemaphore(semaphore), INFINITE); }
