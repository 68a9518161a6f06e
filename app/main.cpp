// Entry point. The command line is ignored.
#include "app/lumarind.h"

int main() { EndProcess(RunLumarind()); }
