// The stb_truetype implementation, compiled from the system's header where
// no built library of it fits: the Windows build, the sanitizer builds, whose
// instrumentation must see stb's own reads, and the Debian package, which runs
// the very version that its font check mirrors. stb's assertions stay on
// in every build, as in the system's library: the font check promises that
// none of them trips.
#include <stdlib.h>

#define STBTT_assert(x) ((x) ? (void)0 : abort())
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
