// Basic types and the invariant check shared by every subsystem.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef float f32;
typedef double f64;
typedef s32 b32;

// Arena blocks carry no alignment guarantee: a block that follows one of odd
// length starts at an odd address. Every record that lives in an arena block
// is declared with alignment 1, so the compiler emits loads and stores that
// are valid at any address.
#define LUM_PACKED __attribute__((packed))
typedef s32 s32_unaligned __attribute__((aligned(1)));
typedef u32 u32_unaligned __attribute__((aligned(1)));
typedef f32 f32_unaligned __attribute__((aligned(1)));

// A broken invariant is a programming mistake: stop at once. In a release
// build the stop is silent and the reason is for the reader of the code only;
// in a debug build (LUMARIND_INVARIANT_MESSAGES, set by foundation's target)
// "file:line: reason" goes to standard error first.
#if LUMARIND_INVARIANT_MESSAGES
#define Invariant(condition, reason) ((condition) ? (void)0 : StopAtInvariant(__FILE__, __LINE__, reason))
#else
#define Invariant(condition, reason) ((condition) ? (void)0 : abort())
#endif
[[noreturn]] void StopAtInvariant(const char* file, int line, const char* reason);

// A failure of the user's system (no display, no pixel format, no memory for
// an arena): "Lumarind: <what failed>" as one line on standard error, handed
// to the error reporter when one is set, then exit code 1. Every backend and
// the foundation stop this way, so the line reads the same everywhere.
[[noreturn]] void StopWithError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Called with the whole line (no line end) after it went to standard error.
// A backend sets it where a user may see no console (the Win32 message box);
// foundation itself calls no system beyond the C runtime.
typedef void (*ErrorReporter)(const char* line);
void SetErrorReporter(ErrorReporter reporter);

#define ArrayCount(array) (sizeof(array) / sizeof((array)[0]))
