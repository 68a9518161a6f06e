// What OLA holds: every DMX update that olad passes on to a client, read
// with OLA's own Python client (tests/net/ola_reader.py) and timed on
// CLOCK_MONOTONIC as it arrives.
#pragma once

#include "tests/net/child_process.h"

#include <stdint.h>

#include <string>
#include <vector>

struct OlaUpdate
{
    int64_t MonotonicNs;
    int Universe;
    std::vector<uint8_t> Slots;
};

struct OlaReader
{
    ChildProcess Process;
    std::string OutputPath;
    size_t ReadUpTo; // bytes of the output parsed so far
    std::vector<OlaUpdate> Updates;
};

// Starts the reader against the running olad and waits until olad has taken
// its registrations. False, with the reason and the reader's output.
bool StartOlaReader(OlaReader* reader, const std::vector<int>& universes, std::string* error);
// Parses what the reader has printed since the last call into Updates.
void ReadOlaUpdates(OlaReader* reader);
// Waits until Updates holds at least `count` updates of `universe`; false
// after `timeoutMilliseconds`.
bool WaitForOlaUpdates(OlaReader* reader, int universe, size_t count, int timeoutMilliseconds);
size_t CountOlaUpdates(const OlaReader& reader, int universe);
// The last update of `universe`: what OLA holds now; null before any.
const OlaUpdate* LastOlaUpdate(const OlaReader& reader, int universe);
void StopOlaReader(OlaReader* reader);

int64_t MonotonicNanoseconds();
