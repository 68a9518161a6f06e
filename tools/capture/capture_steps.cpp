// Parsing and playing the capture tool's input steps.
#include "tools/capture/capture_steps.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns words into typed steps and plays them through the capture calls. A table of step shapes
// tells the parser what must follow each name, and gives the error lines their step names.
// SplitCaptureWords cuts a steps file into the same kind of word array that the command line
// provides, so one parser serves both. Playing stops at the first step that fails or that finds
// the program already ended.
struct StepShape
{
    const char* Name;
    CaptureStepKind Kind;
    int NumberCount;
    bool TakesText;
};

// A NumberCount may not exceed 4, the size of CaptureStep's Numbers, since the parser fills that
// array by this count. A new kind needs a row here and a case in RunStep.
static const StepShape StepShapes[] = {
    {"move", CaptureStep_Move, 2, false},       {"press", CaptureStep_Press, 0, false},
    {"release", CaptureStep_Release, 0, false}, {"click", CaptureStep_Click, 2, false},
    {"drag", CaptureStep_Drag, 4, false},       {"key", CaptureStep_Key, 0, true},
    {"wait", CaptureStep_Wait, 1, false},       {"shot", CaptureStep_Shot, 0, true},
    {"close", CaptureStep_Close, 0, false},
};

static bool ParseNumber(const char* word, int* number)
{
    // Without this check an empty word would pass as 0: strtol reads nothing and leaves end on the
    // terminating zero.
    if (!word || !*word) return false;
    errno = 0;
    char* end = nullptr;
    long value = strtol(word, &end, 10);
    // errno catches values too large for long, the range test those too large for int, and the end
    // test trailing characters, as in "50ms".
    if (errno != 0 || *end != 0 || value < INT_MIN || value > INT_MAX) return false;
    *number = (int)value;
    return true;
}

bool ParseCaptureSteps(const char* const* words, int count, CaptureStepList* list)
{
    int at = 0;
    while (at < count)
    {
        const char* name = words[at];
        const StepShape* shape = nullptr;
        for (const StepShape& candidate : StepShapes)
        {
            if (strcmp(candidate.Name, name) == 0) shape = &candidate;
        }
        if (!shape)
        {
            fprintf(stderr, "lumarind-capture: unknown step \"%s\"\n", name);
            return false;
        }
        if (list->Count >= CaptureStepCapacity)
        {
            fprintf(stderr, "lumarind-capture: more than %d steps\n", CaptureStepCapacity);
            return false;
        }
        CaptureStep step = {};
        step.Kind = shape->Kind;
        at += 1;
        // Moves through the words along with the numbers: after "drag 10 20 100 50", `at` stands
        // on the next step's name.
        for (int i = 0; i < shape->NumberCount; i += 1, at += 1)
        {
            if (at >= count || !ParseNumber(words[at], &step.Numbers[i]))
            {
                fprintf(stderr, "lumarind-capture: \"%s\" needs %d whole numbers, got \"%s\"\n", name,
                        shape->NumberCount, at < count ? words[at] : "");
                return false;
            }
        }
        if (shape->TakesText)
        {
            if (at >= count)
            {
                fprintf(stderr, "lumarind-capture: \"%s\" needs a %s\n", name,
                        shape->Kind == CaptureStep_Key ? "key name" : "file name");
                return false;
            }
            step.Text = words[at];
            at += 1;
        }
        if (step.Kind == CaptureStep_Wait && step.Numbers[0] < 0)
        {
            fprintf(stderr, "lumarind-capture: \"wait\" needs a time of 0 or more milliseconds\n");
            return false;
        }
        // Appended only once complete, so a step that fails to parse leaves the list with just the
        // steps before it.
        list->Steps[list->Count++] = step;
    }
    return true;
}

int SplitCaptureWords(char* text, const char** words, int capacity)
{
    int count = 0;
    char* p = text;
    while (*p)
    {
        // Zeroing the comment also terminates a word that touches it: "close#end" yields "close".
        // For the same reason a file name in a steps file cannot contain '#'.
        if (*p == '#')
        {
            while (*p && *p != '\n') *p++ = 0;
            continue;
        }
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        {
            *p++ = 0;
            continue;
        }
        if (count >= capacity) return -1;
        // Stores only the word's start. The separator after it becomes its terminating zero on the
        // next pass, so the text must outlive the words.
        words[count++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != '#') p += 1;
    }
    return count;
}

static bool RunStep(CaptureSession* session, const CaptureStep& step, int* exitCode)
{
    const int* n = step.Numbers;
    switch (step.Kind)
    {
    case CaptureStep_Move: return CaptureMove(session, n[0], n[1]);
    case CaptureStep_Press: CapturePress(session); return true;
    case CaptureStep_Release: CaptureRelease(session); return true;
    case CaptureStep_Click: return CaptureClick(session, n[0], n[1]);
    case CaptureStep_Drag: return CaptureDrag(session, n[0], n[1], n[2], n[3]);
    case CaptureStep_Key: return CaptureKey(session, step.Text);
    case CaptureStep_Wait: CaptureWait(n[0]); return true;
    case CaptureStep_Shot:
    {
        CaptureImage image = {};
        // The file is written only after a successful grab; the image is freed on either outcome.
        bool written = CaptureGrab(session, &image) && WriteCapturePng(image, step.Text);
        if (written) printf("lumarind-capture: wrote %s (%d x %d)\n", step.Text, image.Width, image.Height);
        FreeCaptureImage(&image);
        return written;
    }
    case CaptureStep_Close:
    {
        // The code is passed on even when it is -1, the killed program, which then counts as a
        // failed step.
        int code = CloseCapture(session);
        *exitCode = code;
        return code != -1;
    }
    }
    return false;
}

static const char* StepName(CaptureStepKind kind)
{
    for (const StepShape& shape : StepShapes)
    {
        if (shape.Kind == kind) return shape.Name;
    }
    return "?";
}

bool RunCaptureSteps(CaptureSession* session, const CaptureStepList& list, int* exitCode)
{
    for (int i = 0; i < list.Count; i += 1)
    {
        const CaptureStep& step = list.Steps[i];
        // Checked before each step, so "close" followed by "shot a.png" fails at step 2. An end
        // during the last step is not noticed here and is left to the caller.
        if (!CaptureIsRunning(session))
        {
            fprintf(stderr, "lumarind-capture: the program ended before step %d (%s)\n", i + 1, StepName(step.Kind));
            return false;
        }
        if (!RunStep(session, step, exitCode))
        {
            fprintf(stderr, "lumarind-capture: step %d (%s) failed\n", i + 1, StepName(step.Kind));
            return false;
        }
    }
    return true;
}
