// The command line, read with getopt_long. Every message is the program's
// own (getopt's are switched off), so that they read the same on every C
// runtime.
#include "app/command_line.h"

#include "app/message_text.h"

#include <getopt.h>
#include <stdio.h>
#include <string.h>

#ifndef LUMARIND_VERSION
#error "LUMARIND_VERSION is set by the build"
#endif

const char* const OutputOptionNames[LightProtocol_Count] = {"--sacn", "--artnet"};
const char* const OutputProtocolNames[LightProtocol_Count] = {"sACN", "Art-Net"};

// clang-format off
const char UsageText[] =
    "Usage: lumarind [OPTION]...\n"
    "Show an interactive 3-D preview of an LED light sculpture; with an output option,\n"
    "also send its lights' colours to LED controllers on the network, every frame.\n"
    "\n"
    "      --sacn[=HOST]   send E1.31 (sACN) data: to HOST, or without HOST to each\n"
    "                        universe's multicast group 239.255.hi.lo; port 5568\n"
    "      --artnet=HOST   send Art-Net (ArtDmx) data to HOST, port 6454; HOST may be\n"
    "                        a broadcast address\n"
    "      --universe=N    the first universe of the output options that follow it:\n"
    "                        sACN 1 to 63999 (default 1), Art-Net Port-Address\n"
    "                        0 to 32767 (default 0)\n"
    "      --sculpture=FILE\n"
    "                      show and drive the sculpture that FILE describes (JSON:\n"
    "                        nodes and strips of lights, or a pixel map) instead of\n"
    "                        the demo cube; up to 1,000,000 lights\n"
    "      --describe      print the sculpture's lights, strips and nodes and, for\n"
    "                        each output option (without one, for E1.31 from\n"
    "                        universe 1), the universe and channel where each strip\n"
    "                        begins and ends; then exit, with no window and nothing\n"
    "                        sent or looked up on the network\n"
    "      --help          display this help and exit\n"
    "      --version       output version information and exit\n"
    "\n"
    "HOST is a name, an IPv4 or an IPv6 address (Art-Net: IPv4 only), resolved once\n"
    "at start; of a name's addresses, the next is tried when one fails. Both outputs\n"
    "may be given, each at most once. The lights go out in the sculpture's order,\n"
    "three slots each (red, green, blue) from channel 1, 170 lights to a universe;\n"
    "the next light starts the next universe. The demo cube's 60 lights fill the\n"
    "first 180 slots of the first universe. The program opens no listening socket\n"
    "and reads nothing from the network. Without an option it sends nothing.\n"
    "\n"
    "Examples:\n"
    "  lumarind --sacn                    E1.31 multicast, universe 1 to the group\n"
    "                                     239.255.0.1\n"
    "  lumarind --sacn=192.168.1.50       E1.31 to one controller, universe 1\n"
    "  lumarind --artnet=192.168.1.255 --universe=3 --sacn\n"
    "                                     Art-Net broadcast from Port-Address 0, and\n"
    "                                     E1.31 multicast from universe 3\n"
    "  lumarind --sculpture=gate.json --describe --sacn=192.168.1.50\n"
    "                                     the universes and channels to set on the\n"
    "                                     controller for each strip of gate.json\n"
    "\n"
    "Exit status: 0 when the window is closed, 1 when the program cannot start,\n"
    "2 for a bad command line.\n";
// clang-format on
const char VersionText[] = "lumarind " LUMARIND_VERSION "\n";
const char TryHelpLine[] = "Try 'lumarind --help' for more information.";

enum
{
    // Above every character, so that getopt's optopt tells a long option
    // from a short one.
    Option_Sacn = 256,
    Option_ArtNet,
    Option_Universe,
    Option_Help,
    Option_Version,
    Option_Sculpture,
    Option_Describe,
};

static const option LongOptions[] = {
    {"sacn", optional_argument, nullptr, Option_Sacn},
    {"artnet", required_argument, nullptr, Option_ArtNet},
    {"universe", required_argument, nullptr, Option_Universe},
    {"help", no_argument, nullptr, Option_Help},
    {"version", no_argument, nullptr, Option_Version},
    {"sculpture", required_argument, nullptr, Option_Sculpture},
    {"describe", no_argument, nullptr, Option_Describe},
    {nullptr, 0, nullptr, 0},
};

// The first universe of each output and the range it must lie in.
static const s32 DefaultUniverse[LightProtocol_Count] = {1, 0};
static const s32 LowestUniverse[LightProtocol_Count] = {1, 0};
static const s32 HighestUniverse[LightProtocol_Count] = {63999, 32767};

static const option* FindOption(int value)
{
    for (const option* known = LongOptions; known->name; known += 1)
        if (known->val == value) return known;
    return nullptr;
}

// The line names each value shortened if it is long (message_text.h), so
// that it fits the line and ends with its reason.
static void Refuse(CommandLine* line, const char* format, const char* a = "", const char* b = "", const char* c = "")
{
    line->Action = CommandLine_Bad;
    static const char Prefix[] = "lumarind: ";
    memcpy(line->Problem, Prefix, sizeof(Prefix));
    snprintf(line->Problem + sizeof(Prefix) - 1, sizeof(line->Problem) - (sizeof(Prefix) - 1), format,
             ShowValue(a).Text, ShowValue(b).Text, ShowValue(c).Text);
}

// What getopt_long refused: it returns '?' or ':' and says little else, the
// same way on every C runtime only in optopt and the word it stepped over.
static void RefuseGetoptError(CommandLine* line, char** words)
{
    const option* known = optopt >= Option_Sacn ? FindOption(optopt) : nullptr;
    char name[64];
    if (known)
    {
        snprintf(name, sizeof(name), "--%s", known->name);
        if (known->has_arg == no_argument) Refuse(line, "option '%s' doesn't allow an argument", name);
        else Refuse(line, "option '%s' requires an argument", name);
        return;
    }
    if (optopt > 0) // a character after a single '-'
    {
        char character[2] = {(char)optopt, 0};
        Refuse(line, "invalid option -- '%s'", character);
        return;
    }
    Refuse(line, "unrecognized option '%s'", words[optind - 1]);
}

// A universe: decimal digits only. -1 when it is not a number; numbers
// beyond every range read as 99999999.
static s32 ReadUniverse(const char* text)
{
    if (!text || !*text) return -1;
    s32 value = 0;
    for (const char* c = text; *c; c += 1)
    {
        if (*c < '0' || *c > '9') return -1;
        value = value > 9999999 ? 99999999 : value * 10 + (*c - '0');
    }
    return value;
}

// Takes one output option, with the universe of the last --universe before
// it, if any.
static void TakeOutput(CommandLine* line, LightProtocol protocol, const char* host, const char* universeText)
{
    OutputRequest* output = &line->Outputs[protocol];
    const char* name = OutputOptionNames[protocol];
    if (output->Given) return Refuse(line, "option '%s' given twice", name);
    if (host && !*host) return Refuse(line, "option '%s': the host is empty", name);
    s32 universe = DefaultUniverse[protocol];
    if (universeText)
    {
        universe = ReadUniverse(universeText);
        if (universe < LowestUniverse[protocol] || universe > HighestUniverse[protocol])
        {
            char range[64];
            snprintf(range, sizeof(range), "%d to %d", LowestUniverse[protocol], HighestUniverse[protocol]);
            return Refuse(line, "option '--universe': %s is out of range for '%s' (%s)", universeText, name, range);
        }
    }
    output->Given = true;
    output->Host = host;
    output->FirstUniverse = universe;
}

void ParseCommandLine(int count, char** words, CommandLine* line)
{
    memset(line, 0, sizeof(*line));
    line->Action = CommandLine_Run;
    // '+': options end at the first word that is none, which is then a
    // stray argument whatever follows; ':': getopt itself prints nothing.
    opterr = 0;
    optind = 0;
    // The value of the last --universe, which applies to every output option
    // after it; `waiting` while no output has taken it yet.
    const char* universe = nullptr;
    b32 waiting = false;
    b32 describe = false;
    while (line->Action == CommandLine_Run)
    {
        int chosen = getopt_long(count, words, "+:", LongOptions, nullptr);
        if (chosen == -1) break;
        switch (chosen)
        {
        case Option_Help: line->Action = CommandLine_Help; return;
        case Option_Version: line->Action = CommandLine_Version; return;
        case Option_Universe:
            if (waiting) return Refuse(line, "option '--universe' given twice before an output option");
            if (ReadUniverse(optarg) < 0) return Refuse(line, "option '--universe': '%s' is not a number", optarg);
            universe = optarg;
            waiting = true;
            break;
        case Option_Sculpture:
            if (line->SculpturePath) return Refuse(line, "option '--sculpture' given twice");
            if (!*optarg) return Refuse(line, "option '--sculpture': the file name is empty");
            line->SculpturePath = optarg;
            break;
        case Option_Describe: describe = true; break;
        case Option_Sacn:
        case Option_ArtNet:
            TakeOutput(line, chosen == Option_Sacn ? LightProtocol_Sacn : LightProtocol_ArtNet, optarg, universe);
            waiting = false;
            break;
        default: return RefuseGetoptError(line, words);
        }
    }
    if (line->Action != CommandLine_Run) return;
    if (optind < count)
    {
        // "--sacn HOST" gives --sacn no host: an optional value follows '='.
        b32 afterSacn = optind > 1 && strcmp(words[optind - 1], "--sacn") == 0;
        if (afterSacn)
            return Refuse(line, "unexpected argument '%s' (a host is given as --sacn=%s)", words[optind],
                          words[optind]);
        return Refuse(line, "unexpected argument '%s'", words[optind]);
    }
    if (waiting)
        return Refuse(line, "option '--universe=%s' is followed by no output option (--sacn, --artnet)", universe);
    if (describe) line->Action = CommandLine_Describe;
}
