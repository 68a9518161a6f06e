// Entry point: the program's arguments, in UTF-8 on every system.
#include "app/lumarind.h"

int main(int argc, char** argv)
{
    int count = 0;
    char** words = nullptr;
    ReadProgramArguments(argc, argv, &count, &words);
    EndProcess(RunLumarind(count, words));
}
