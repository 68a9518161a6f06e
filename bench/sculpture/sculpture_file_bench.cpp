// The user's sculpture file read into a draft (the parse and every check)
// and built into the model, for files of 100,000 and 1,000,000 lights in the
// forms that users bring: a mapper's pixel map of 3-D points with two
// decimals, whole millimetres, and strips between nodes. The file is made in
// memory once per form and size.
#include "sculpture/sculpture_file.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

#include <string>

namespace
{

// Generates sculpture files as text and times two steps on them: reading the text into a draft,
// and building a draft into a model. Both benchmarks take a form and a light count as arguments
// and fetch their text through a cache, so making it stays outside the timed loops. The read loop
// parses afresh each time, while the build loop reuses one draft parsed beforehand.
enum FileForm
{
    FileForm_Decimals, // [[x.xx, y.yy, z.zz], ...]
    FileForm_Whole,    // {"strips": [{"points": [[x, y, z], ...]}, ...]}, rings of 200 points
    FileForm_Nodes,    // strips of 50 lights between nodes on a grid
};

std::string MakeFile(FileForm form, s32 lights)
{
    std::string text;
    char point[96];
    if (form == FileForm_Decimals)
    {
        text = "[\n";
        for (s32 i = 0; i < lights; i += 1)
        {
            f64 a = i * 0.01, r = 100 + (i % 1000) * 0.1;
            snprintf(point, sizeof(point), "%s[%.2f, %.2f, %.2f]", i ? ",\n" : "", r * cos(a), i * 0.001, r * sin(a));
            text += point;
        }
        return text + "\n]\n";
    }
    text = "{\"lumarind_sculpture\": 1, \"name\": \"bench\",\n";
    if (form == FileForm_Whole)
    {
        text += "\"strips\": [\n";
        for (s32 i = 0; i < lights; i += 1)
        {
            // Each 200th point starts a strip: point 0 only opens one, point 200 closes the strip
            // before it first. The last strip is closed by the return.
            if (i % 200 == 0) text += i ? "]},\n{\"points\": [" : "{\"points\": [";
            // 199 * 0.0314 is about 6.25, just short of a full turn, so a ring's last point does
            // not fall on its first.
            f64 a = (i % 200) * 0.0314;
            snprintf(point, sizeof(point), "%s[%d, %d, %d]", i % 200 ? ", " : "", (int)(750 * cos(a)), i / 200,
                     (int)(750 * sin(a)));
            text += point;
        }
        return text + "]}\n]}\n";
    }
    s32 strips = lights / 50;
    text += "\"nodes\": [";
    // One node more than strips, since strip j ends at node j + 1: 100,000 lights give 2,000
    // strips and 2,001 nodes.
    for (s32 k = 0; k <= strips; k += 1)
    {
        // Rows of 100 nodes, 10 apart: node 250 lies at [500, 20].
        snprintf(point, sizeof(point), "%s[%d, %d]", k ? ", " : "", k % 100 * 10, k / 100 * 10);
        text += point;
    }
    text += "],\n\"strips\": [\n";
    for (s32 j = 0; j < strips; j += 1)
    {
        snprintf(point, sizeof(point), "%s{\"from\": %d, \"to\": %d, \"lights\": 50}", j ? ",\n" : "", j, j + 1);
        text += point;
    }
    return text + "\n]}\n";
}

const std::string& FileOf(FileForm form, s32 lights)
{
    static std::string files[3][2];
    // One slot per form for counts below a million and one for the rest; a further size needs its
    // own slot, or it would get the text cached first.
    std::string& file = files[form][lights >= 1000000];
    if (file.empty()) file = MakeFile(form, lights);
    return file;
}

void Read(benchmark::State& state)
{
    FileForm form = (FileForm)state.range(0);
    s32 lights = (s32)state.range(1);
    const std::string& file = FileOf(form, lights);
    for (auto _ : state)
    {
        SculptureDraft draft = {};
        SculptureFileProblem problem = {};
        if (!ReadSculptureFile((const u8*)file.data(), (u32)file.size(), &draft, &problem))
            state.SkipWithError(problem.Words);
        benchmark::DoNotOptimize(draft.LightCount);
        // Freed inside the loop, so the time per read includes releasing the draft.
        FreeSculptureDraft(&draft);
    }
    state.SetBytesProcessed((s64)state.iterations() * (s64)file.size());
    state.counters["file_MB"] = (f64)file.size() / 1e6;
    state.counters["lights/s"] = benchmark::Counter((f64)lights, benchmark::Counter::kIsIterationInvariantRate);
}

void Build(benchmark::State& state)
{
    FileForm form = (FileForm)state.range(0);
    s32 lights = (s32)state.range(1);
    const std::string& file = FileOf(form, lights);
    SculptureDraft draft = {};
    SculptureFileProblem problem = {};
    if (!ReadSculptureFile((const u8*)file.data(), (u32)file.size(), &draft, &problem))
        state.SkipWithError(problem.Words);
    u64 needs = SculptureArenaNeeds(&draft);
    MemoryArena arena = {};
    InitMemoryArena(&arena, (u32)needs + 1);
    for (auto _ : state)
    {
        // The arena is sized for one model, so each pass starts again from its beginning.
        arena.Used = 0;
        Sculpture model = {};
        BuildSculpture(&draft, &model, &arena);
        benchmark::DoNotOptimize(model.Lights);
    }
    state.counters["lights/s"] = benchmark::Counter((f64)lights, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["arena_MB"] = (f64)needs / 1e6;
    state.counters["bytes/light"] = (f64)needs / lights;
    free(arena.Base);
    FreeSculptureDraft(&draft);
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (s64 form : {FileForm_Decimals, FileForm_Whole, FileForm_Nodes})
        for (s64 lights : {100000, 1000000}) bench->Args({form, lights});
    bench->ArgNames({"form", "lights"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(Read)->Apply(Sizes);
BENCHMARK(Build)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
