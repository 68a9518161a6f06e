// The bump allocator: one heap block per arena, handed out front to back with
// no gaps, and taken back in stack order with temporary marks.
#include "foundation/arena.h"

void InitMemoryArena(MemoryArena* arena, u32 size)
{
    // Without its block the program cannot run; stopping here names the
    // cause, where an unchecked null would fail at some later push.
    arena->Base = (u8*)malloc(size);
    if (!arena->Base && size > 0) StopWithError("out of memory: no block of %u bytes for an arena", (unsigned)size);
    arena->Size = size;
    arena->Used = 0;
}

void* PushSize(MemoryArena* arena, u32 size)
{
    // At least one byte always stays free; the sum is formed in 64 bits so
    // that a huge request cannot wrap around and pass.
    Invariant((u64)arena->Used + size < arena->Size, "arena full");
    u8* result = arena->Base + arena->Used;
    arena->Used += size;
    return result;
}

TemporaryMemory BeginTemporaryMemory(MemoryArena* arena)
{
    TemporaryMemory mark;
    mark.Base = arena->Base;
    mark.Used = arena->Used;
    return mark;
}

void EndTemporaryMemory(MemoryArena* arena, TemporaryMemory mark)
{
    Invariant(mark.Base == arena->Base, "mark of another arena");
    Invariant(mark.Used <= arena->Size, "mark past the end of the arena");
    Invariant(mark.Used <= arena->Used, "mark ended out of stack order");
    arena->Used = mark.Used;
}
