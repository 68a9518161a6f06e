// The values that the program's messages name (a host, an argument, a list
// of addresses), shown whole when short and shortened in their middle when
// long, so that every line still ends with its reason.
#pragma once

#include "foundation/base.h"

enum
{
    ShownValueLimit = 120 // bytes of a value shown whole
};

struct ShownValue
{
    char Text[ShownValueLimit + 1];
};

// `value` as a message names it: whole up to ShownValueLimit bytes; longer,
// its beginning, "..." and its end, cut between characters (UTF-8).
ShownValue ShowValue(const char* value);
