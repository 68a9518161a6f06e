// The --describe table.
#include "app/describe.h"

#include "output/artnet.h"
#include "output/e131.h"
#include "output/light_slots.h"
#include "sculpture/demo_cube.h"

#include <string.h>

// Builds the chosen sculpture and prints how its lights map onto universes and channels. Control
// starts in PrintPieceDescription, which turns either a draft or the built-in cube into one
// Sculpture and its box, prints the summary, then prints one table for each requested output. The
// tables use the same light-to-slot helpers as the sending code, and this array marks where each
// protocol's numbering stops.
static const s32 LastUniverse[LightProtocol_Count] = {E131_LastUniverse, ArtNet_LastPortAddress};

static void PrintSculpture(FILE* out, const Sculpture* piece, const SculptureBox* box, const char* name,
                           const char* source, const char* units)
{
    // The name is read before it is tested, so it must not be null; an empty one drops the quotes.
    if (*name) fprintf(out, "Sculpture \"%s\", %s\n", name, source);
    else fprintf(out, "Sculpture %s\n", source);
    fprintf(out, "  %d light%s on %d strip%s, %d node%s\n", piece->LightCount, piece->LightCount == 1 ? "" : "s",
            piece->StripCount, piece->StripCount == 1 ? "" : "s", piece->NodeCount, piece->NodeCount == 1 ? "" : "s");
    f64 sides[3];
    // An empty box has no meaningful corners, so its sides print as 0.
    for (s32 axis = 0; axis < 3; axis += 1) sides[axis] = box->Empty ? 0 : box->Max[axis] - box->Min[axis];
    fprintf(out, "  extent %.7g x %.7g x %.7g (x, y, z in %s)\n", sides[0], sides[1], sides[2], units);
}

// A universe as the controller names it: E1.31's number, or Art-Net's
// Port-Address with its net, sub-net and universe ("17 (0:1:1)").
static void UniverseText(char* text, u32 size, LightProtocol protocol, s32 universe)
{
    // The net is everything above the low 8 bits, the sub-net the next 4 and the universe the last
    // 4: 300 prints as "300 (1:2:12)".
    if (protocol == LightProtocol_Sacn) snprintf(text, size, "%d", universe);
    else snprintf(text, size, "%d (%d:%d:%d)", universe, universe >> 8, (universe >> 4) & 15, universe & 15);
}

static void PrintOutput(FILE* out, const Sculpture* piece, LightProtocol protocol, const OutputRequest* request,
                        b32 given)
{
    s32 first = request->FirstUniverse;
    s32 universes = UniverseCountForLights(piece->LightCount);
    // The heading names only universes that exist: three universes from 63998 would reach 64000,
    // so with a last of 63999 it says 63998 to 63999.
    s32 last = first + universes - 1 < LastUniverse[protocol] ? first + universes - 1 : LastUniverse[protocol];
    b32 sacn = protocol == LightProtocol_Sacn;
    fprintf(out, "\n%s", sacn ? "E1.31 (sACN)" : "Art-Net");
    if (request->Host) fprintf(out, " to %s", request->Host);
    else fprintf(out, " multicast");
    if (sacn && last > first) fprintf(out, ", universes %d to %d", first, last);
    else if (sacn) fprintf(out, ", universe %d", first);
    else
    {
        // Art-Net controllers often take the net, sub-net and universe apart.
        char from[32], to[32];
        UniverseText(from, sizeof(from), protocol, first);
        UniverseText(to, sizeof(to), protocol, last);
        if (last > first) fprintf(out, ", Port-Addresses %s to %s", from, to);
        else fprintf(out, ", Port-Address %s", from);
    }
    fprintf(out, given ? ":\n" : ", as --sacn sends it (no output option was given):\n");
    // Heading and rows share this width, so the columns stay aligned; the longest Port-Address
    // text, "32767 (127:15:15)", takes 17 characters.
    const s32 universeWidth = sacn ? 10 : 20;
    fprintf(out, "  %-6s %-15s %-*s %s\n", "strip", "lights", universeWidth, sacn ? "universe" : "port-address",
            "channels");

    // A strip's lights follow each other in the light array; one row for
    // each universe that they reach.
    for (s32 j = 0; j < piece->StripCount; j += 1)
    {
        const LedStrip* strip = &piece->Strips[j];
        // A strip without lights has no first index to read. It gets no row, but later strips keep
        // their numbers.
        if (strip->LightCount <= 0) continue;
        s32 firstLight = strip->LightIndices[0];
        s32 lastLight = firstLight + strip->LightCount - 1;
        char stripText[16];
        snprintf(stripText, sizeof(stripText), "%d", j);
        // Here u counts from 0 within the sculpture; the number on the wire is first + u.
        for (s32 u = PlaceOfLight(firstLight).Universe; u <= PlaceOfLight(lastLight).Universe; u += 1)
        {
            // Cuts the strip to the part inside universe u. With 170 lights to a universe, lights
            // 160 to 349 give rows 160-169, 170-339 and 340-349.
            s32 a = firstLight > u * LightsPerUniverse ? firstLight : u * LightsPerUniverse;
            s32 b = lastLight < (u + 1) * LightsPerUniverse - 1 ? lastLight : (u + 1) * LightsPerUniverse - 1;
            char lights[32], universe[32], channels[48];
            snprintf(lights, sizeof(lights), "%d-%d", a, b);
            // Lights past the protocol's last universe still get a row, so the user sees which
            // ones stay dark.
            if (first + u > LastUniverse[protocol])
            {
                snprintf(universe, sizeof(universe), "-");
                snprintf(channels, sizeof(channels), "not sent: past %s %d", sacn ? "universe" : "Port-Address",
                         LastUniverse[protocol]);
            }
            else
            {
                UniverseText(universe, sizeof(universe), protocol, first + u);
                // A light's place gives its first channel, so the end adds the light's remaining
                // slots: light 169 starts at 508 and ends at 510.
                snprintf(channels, sizeof(channels), "%d-%d", PlaceOfLight(a).Channel,
                         PlaceOfLight(b).Channel + SlotsPerLight - 1);
            }
            fprintf(out, "  %-6s %-15s %-*s %s\n", stripText, lights, universeWidth, universe, channels);
            // Only a strip's first row shows its number; its further universes leave the column
            // blank.
            stripText[0] = 0;
        }
    }
}

// With a draft, the command line must hold the sculpture's path, which is printed as its source.
void PrintPieceDescription(FILE* out, const CommandLine* line, const SculptureDraft* draft)
{
    MemoryArena arena = {};
    Sculpture piece = {};
    SculptureBox box = EmptySculptureBox();
    char source[4200];
    if (draft)
    {
        InitMemoryArena(&arena, (u32)SculptureArenaNeeds(draft) + 1);
        BuildSculpture(draft, &piece, &arena);
        box = draft->Box;
        snprintf(source, sizeof(source), "from %s", line->SculpturePath);
    }
    else
    {
        InitMemoryArena(&arena, 1 << 16);
        CreateDemoCube(&piece, &arena);
        for (s32 k = 0; k < piece.NodeCount; k += 1)
        {
            vec4 node = piece.Nodes[k].Position;
            // The cube has no draft to supply a box, so its extent is gathered from its node
            // positions.
            AddToSculptureBox(&box, {node.x, node.y, node.z});
        }
        snprintf(source, sizeof(source), "built in (its corners wobble about this shape as it runs)");
    }
    PrintSculpture(out, &piece, &box, draft ? draft->Name : "Demo cube", source,
                   draft ? "the file's units" : "world units");

    b32 any = false;
    // Tables follow the enum's order, E1.31 before Art-Net, whatever the order of the options.
    for (s32 p = 0; p < LightProtocol_Count; p += 1)
    {
        if (!line->Outputs[p].Given) continue;
        PrintOutput(out, &piece, (LightProtocol)p, &line->Outputs[p], true);
        any = true;
    }
    if (!any)
    {
        // A null host means multicast, so this matches a plain --sacn from universe 1.
        OutputRequest sacn = {true, nullptr, 1};
        PrintOutput(out, &piece, LightProtocol_Sacn, &sacn, false);
    }
    // The piece's arrays live in this arena, so it is released only after the last table.
    free(arena.Base);
}
