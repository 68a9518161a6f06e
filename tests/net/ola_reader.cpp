// The OLA reader: a Python child whose lines are parsed here.
#include "tests/net/ola_reader.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#ifndef LUMARIND_NET_SOURCE_DIR
#error "LUMARIND_NET_SOURCE_DIR names the folder of ola_reader.py"
#endif

// Follows a Python child through a temporary file to which it writes a ready line and then one
// line per update: time, universe and slots in hex. ReadOlaUpdates picks up from ReadUpTo and
// appends to Updates, and the counting and last-update functions look only at what has been
// collected there. A caller therefore starts the reader, then reads or waits, then queries.
// StopOlaReader is also needed after a failed start, which can leave the child and its file
// behind.
int64_t MonotonicNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

// Two digits make one byte, so ff00 gives 255 and 0. Empty text succeeds with no bytes. On failure
// the vector may hold the bytes parsed so far, so the caller drops the update.
static bool ParseHex(const char* text, size_t length, std::vector<uint8_t>* bytes)
{
    if (length % 2 != 0) return false;
    for (size_t i = 0; i < length; i += 2)
    {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        long value = strtol(pair, &end, 16);
        if (*end != 0) return false;
        bytes->push_back((uint8_t)value);
    }
    return true;
}

void ReadOlaUpdates(OlaReader* reader)
{
    std::string text = ReadWholeTextFile(reader->OutputPath);
    while (reader->ReadUpTo < text.size())
    {
        size_t end = text.find('\n', reader->ReadUpTo);
        if (end == std::string::npos) break; // a line still being written
        std::string line = text.substr(reader->ReadUpTo, end - reader->ReadUpTo);
        // The position moves on before the line is parsed, so a malformed line is skipped once and
        // not tried again.
        reader->ReadUpTo = end + 1;
        long long time = 0;
        int universe = 0, consumed = 0;
        if (sscanf(line.c_str(), "%lld %d %n", &time, &universe, &consumed) != 2) continue;
        OlaUpdate update = {time, universe, {}};
        if (ParseHex(line.c_str() + consumed, line.size() - (size_t)consumed, &update.Slots))
            reader->Updates.push_back(update);
    }
}

bool StartOlaReader(OlaReader* reader, const std::vector<int>& universes, std::string* error)
{
    *reader = OlaReader{};
    std::string path = MakeTemporaryFile("ola-reader");
    if (path.empty())
    {
        *error = "cannot make the reader's output file";
        return false;
    }
    reader->OutputPath = path;
    ChildOptions options;
    // Debian's python3, whatever else comes first on PATH: the OLA client is
    // installed for it.
    options.Command = {"/usr/bin/python3", LUMARIND_NET_SOURCE_DIR "/ola_reader.py"};
    for (int universe : universes) options.Command.push_back(std::to_string(universe));
    options.OutputPath = path;
    if (!StartChild(&reader->Process, options, error)) return false;
    for (int waited = 0;; waited += 5)
    {
        std::string text = ReadWholeTextFile(path);
        if (text.find("ready\n") != std::string::npos)
        {
            // Reading starts just behind the 6 characters of the ready line, so anything printed
            // before it is not taken for an update.
            reader->ReadUpTo = text.find("ready\n") + 6;
            return true;
        }
        if (!ChildIsRunning(&reader->Process) || waited >= 10000)
        {
            *error = "the OLA reader did not get ready; its output:\n" + text;
            return false;
        }
        usleep(5000);
    }
}

size_t CountOlaUpdates(const OlaReader& reader, int universe)
{
    size_t count = 0;
    // The comparison adds 1 or 0.
    for (const OlaUpdate& update : reader.Updates) count += update.Universe == universe;
    return count;
}

// count is the total since the start, not the number of new updates. To wait for one more, pass
// the current count plus 1.
bool WaitForOlaUpdates(OlaReader* reader, int universe, size_t count, int timeoutMilliseconds)
{
    for (int waited = 0;; waited += 5)
    {
        ReadOlaUpdates(reader);
        if (CountOlaUpdates(*reader, universe) >= count) return true;
        if (waited >= timeoutMilliseconds) return false;
        usleep(5000);
    }
}

const OlaUpdate* LastOlaUpdate(const OlaReader& reader, int universe)
{
    for (size_t i = reader.Updates.size(); i > 0; i -= 1)
    {
        // The pointer leads into Updates, so it is valid only until the next read, which may move
        // the vector.
        if (reader.Updates[i - 1].Universe == universe) return &reader.Updates[i - 1];
    }
    return nullptr;
}

void StopOlaReader(OlaReader* reader)
{
    StopChild(&reader->Process, SIGTERM);
    // This last read comes after the child has ended and before the file is deleted, so lines
    // written up to the end are kept. Updates can still be queried afterwards.
    ReadOlaUpdates(reader);
    if (!reader->OutputPath.empty()) unlink(reader->OutputPath.c_str());
    reader->OutputPath.clear();
}
