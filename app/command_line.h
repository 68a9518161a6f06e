// The command line: the sculpture file, the light outputs and their first
// universes, --describe, --help and --version. Parsed once, before the window opens; any bad word stops the
// program with one line that names it and exit code 2.
#pragma once

#include "foundation/base.h"

enum LightProtocol
{
    LightProtocol_Sacn,   // E1.31
    LightProtocol_ArtNet, // ArtDmx
    LightProtocol_Count
};

struct OutputRequest
{
    b32 Given;
    const char* Host; // null: E1.31 to each universe's multicast group
    s32 FirstUniverse;
};

enum CommandLineAction
{
    CommandLine_Run,
    CommandLine_Help,
    CommandLine_Version,
    CommandLine_Describe, // print the sculpture's wiring table and exit
    CommandLine_Bad       // Problem says why
};

struct CommandLine
{
    CommandLineAction Action;
    OutputRequest Outputs[LightProtocol_Count];
    const char* SculpturePath; // null: the demo cube
    char Problem[512];         // "lumarind: ...", one line without its line end
};

// Reads the words (the program's name first) with getopt_long. Hosts are
// not resolved here.
void ParseCommandLine(int count, char** words, CommandLine* line);

// The option of each output, for the lines that name it: "--sacn", "--artnet".
extern const char* const OutputOptionNames[LightProtocol_Count];
// Each output's name on the error lines of its sends: "sACN", "Art-Net".
extern const char* const OutputProtocolNames[LightProtocol_Count];
extern const char UsageText[];
extern const char VersionText[];
extern const char TryHelpLine[];
