// Resource numbers shared by the Win32 resource script and the backend, which
// loads the program's icon for its window class. Plain defines: the resource
// compiler reads this file too.
#pragma once

#define LumarindIconResource 1
