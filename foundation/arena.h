// Bump allocators: all long-lived memory comes from one block per arena, and
// scratch memory is handed back in stack order with temporary marks.
#pragma once

#include "foundation/base.h"

struct MemoryArena
{
    u8* Base;
    u32 Size;
    u32 Used;
};

struct TemporaryMemory
{
    u8* Base;
    u32 Used;
};

void InitMemoryArena(MemoryArena* arena, u32 size);
void* PushSize(MemoryArena* arena, u32 size);
TemporaryMemory BeginTemporaryMemory(MemoryArena* arena);
void EndTemporaryMemory(MemoryArena* arena, TemporaryMemory mark);

// Typed pushes. Blocks are unaligned, so only records of alignment 1 may be
// placed in them (see LUM_PACKED).
template <typename T> T* PushArray(MemoryArena* arena, u32 count)
{
    static_assert(alignof(T) == 1, "arena blocks are unaligned: declare the record LUM_PACKED");
    u64 size = (u64)sizeof(T) * count;
    Invariant(size <= 0xFFFFFFFFu, "array larger than any arena");
    return (T*)PushSize(arena, (u32)size);
}

template <typename T> T* PushStruct(MemoryArena* arena) { return PushArray<T>(arena, 1); }
