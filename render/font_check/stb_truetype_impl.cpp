// The stb_truetype implementation, compiled into the program where no built
// library of it exists (the Windows build); elsewhere the system's is linked.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
