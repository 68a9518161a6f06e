// Long values shortened in their middle for the program's messages.
#include "app/message_text.h"

#include <string.h>

static b32 IsContinuationByte(char c) { return ((u8)c & 0xC0) == 0x80; }

ShownValue ShowValue(const char* value)
{
    ShownValue shown = {};
    size_t length = strlen(value);
    if (length <= ShownValueLimit)
    {
        memcpy(shown.Text, value, length);
        return shown;
    }
    // Both ends, because a value is told apart by its beginning (a host's
    // first label, an option's name) as often as by its end (a domain).
    static const char Gap[] = "...";
    size_t keep = (ShownValueLimit - (sizeof(Gap) - 1)) / 2;
    size_t head = keep;
    while (head > 0 && IsContinuationByte(value[head])) head -= 1;
    size_t tail = length - keep;
    while (tail < length && IsContinuationByte(value[tail])) tail += 1;
    memcpy(shown.Text, value, head);
    memcpy(shown.Text + head, Gap, sizeof(Gap) - 1);
    memcpy(shown.Text + head + sizeof(Gap) - 1, value + tail, length - tail);
    return shown;
}
