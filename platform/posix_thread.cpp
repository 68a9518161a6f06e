// Threads and semaphores on POSIX: pthreads and unnamed POSIX semaphores.
#include "platform/platform.h"

#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <string.h>

static_assert(sizeof(sem_t) <= sizeof(PlatformSemaphore::Storage), "sem_t fits the platform's record");
static_assert(sizeof(pthread_t) <= sizeof(intptr_t), "pthread_t fits the thread's handle");

static void* RunThreadWork(void* record)
{
    PlatformThread* thread = (PlatformThread*)record;
    thread->Work(thread->Data);
    return nullptr;
}

b32 StartThread(PlatformThread* thread, ThreadWork* work, void* data)
{
    thread->Work = work;
    thread->Data = data;
    // The new thread begins with the signal mask of the one that makes it:
    // every signal blocked, so that an interrupt reaches the main thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t made;
    int result = pthread_create(&made, nullptr, RunThreadWork, thread);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (result != 0) return false;
    thread->Handle = (intptr_t)made;
    return true;
}

void JoinThread(PlatformThread* thread)
{
    pthread_join((pthread_t)thread->Handle, nullptr);
    thread->Handle = 0;
}

static sem_t* SystemSemaphore(PlatformSemaphore* semaphore) { return (sem_t*)(void*)semaphore->Storage; }

b32 InitSemaphore(PlatformSemaphore* semaphore)
{
    memset(semaphore, 0, sizeof(*semaphore));
    return sem_init(SystemSemaphore(semaphore), 0, 0) == 0;
}

void FreeSemaphore(PlatformSemaphore* semaphore) { sem_destroy(SystemSemaphore(semaphore)); }

void RaiseSemaphore(PlatformSemaphore* semaphore) { sem_post(SystemSemaphore(semaphore)); }

void WaitSemaphore(PlatformSemaphore* semaphore)
{
    // A signal ends the wait early (it is never restarted).
    while (sem_wait(SystemSemaphore(semaphore)) != 0 && errno == EINTR)
    {
    }
}
