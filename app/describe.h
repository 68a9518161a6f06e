// --describe: what a user sets on each controller. The sculpture's name,
// lights, strips, nodes and extent; then, for every output the command line
// gives (E1.31 from universe 1 when it gives none), one table of the strips
// in wiring order with the universe and the channels of each universe that
// a strip reaches. Nothing is sent and no host is looked up: the table
// follows from the lights' order and the first universes alone.
#pragma once

#include "app/command_line.h"
#include "sculpture/sculpture_file.h"

#include <stdio.h>

// `draft` is the file's (null for the demo cube); it is built here, in an
// arena of its own.
void PrintPieceDescription(FILE* out, const CommandLine* line, const SculptureDraft* draft);
