// Whole-file reading, the program's own paths, and the clock and sleep.
#include "platform/posix_system.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

// A scratch directory of this test process, removed at the end.
class FileReading : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        snprintf(Directory, sizeof(Directory), "/tmp/lumarind-files-%d-XXXXXX", (int)getpid());
        ASSERT_NE(mkdtemp(Directory), nullptr);
    }
    void TearDown() override
    {
        for (const std::string& path : Written) unlink(path.c_str());
        rmdir(Directory);
    }
    std::string Write(const char* name, const std::string& bytes)
    {
        std::string path = std::string(Directory) + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file)
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        Written.push_back(path);
        return path;
    }
    char Directory[64];
    std::vector<std::string> Written;
};

TEST_F(FileReading, MissingEmptyAndDirectoryGiveNothing)
{
    std::string empty = Write("empty.bin", "");
    const std::string missing = std::string(Directory) + "/missing.otf";
    for (const std::string& path : {missing, empty, std::string(Directory)})
    {
        FileContents contents = ReadEntireFile(path.c_str());
        EXPECT_EQ(contents.Size, 0u) << path;
        EXPECT_EQ(contents.Data, nullptr) << path;
    }
    FileContents none = ReadEntireFile(nullptr);
    EXPECT_EQ(none.Size, 0u);
}

TEST_F(FileReading, FilesThatAreNotRegularGiveNothingAtOnce)
{
    // A FIFO without a writer: a blocking open would wait for one for good.
    // Devices open, but only a regular file is read.
    const std::string fifo = std::string(Directory) + "/fifo.otf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Written.push_back(fifo);
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")})
    {
        FileContents contents = ReadEntireFile(path.c_str());
        EXPECT_EQ(contents.Size, 0u) << path;
        EXPECT_EQ(contents.Data, nullptr) << path;
    }
}

TEST_F(FileReading, ReadsEveryByteOfAFile)
{
    // Larger than one pipe or page, with every byte value and a zero inside.
    std::string bytes;
    for (s32 i = 0; i < 300000; i += 1) bytes.push_back((char)((i * 7 + i / 256) & 0xFF));
    std::string path = Write("font.otf", bytes);

    FileContents contents = ReadEntireFile(path.c_str());
    ASSERT_EQ(contents.Size, bytes.size());
    ASSERT_NE(contents.Data, nullptr);
    EXPECT_EQ(memcmp(contents.Data, bytes.data(), bytes.size()), 0);

    FreeFileContents(&contents);
    EXPECT_EQ(contents.Size, 0u);
    EXPECT_EQ(contents.Data, nullptr);
}

TEST_F(FileReading, FilesOf4GiBAndShortReadsGiveNothing)
{
    // Sparse files: sizes without the disk space. 0xFFFFFFFF bytes would fit
    // the 32-bit count; 4 GiB does not.
    std::string huge = Write("huge.bin", "");
    ASSERT_EQ(truncate(huge.c_str(), 0x100000000ll), 0);
    OpenedFile file = {};
    EXPECT_FALSE(OpenFileForRead(huge.c_str(), &file));
    FileContents contents = ReadEntireFile(huge.c_str());
    EXPECT_EQ(contents.Size, 0u);
    EXPECT_EQ(contents.Data, nullptr);

    // A file that turns out shorter than its size: the read stops at its end
    // and fails, leaving the contents as they were.
    std::string shorter = Write("short.bin", "four");
    ASSERT_TRUE(OpenFileForRead(shorter.c_str(), &file));
    EXPECT_EQ(file.Size, 4u);
    file.Size = 10;
    u8 buffer[10];
    FileContents partial = {};
    partial.Data = buffer;
    EXPECT_FALSE(ReadFileContents(file, &partial));
    EXPECT_EQ(partial.Size, 0u);
    CloseOpenedFile(file);
}

// Why a read gave nothing, in the words of the user's line.
TEST_F(FileReading, EveryReadThatGivesNothingSaysWhy)
{
    std::string empty = Write("empty.bin", "");
    std::string plain = Write("plain.bin", "x");
    std::string huge = Write("huge.bin", "");
    ASSERT_EQ(truncate(huge.c_str(), 0x100000000ll), 0);
    std::string loop = std::string(Directory) + "/loop";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    Written.push_back(loop);

    struct Case
    {
        std::string Path;
        FileProblem Problem;
        const char* Words;
    };
    const Case cases[] = {
        {std::string(Directory) + "/missing.otf", FileProblem_NotFound, "file not found"},
        {plain + "/inside", FileProblem_NotFound, "file not found"}, // a file taken for a folder
        {empty, FileProblem_Empty, "empty file"},
        {Directory, FileProblem_NotRegular, "not a regular file"},
        {huge, FileProblem_TooLarge, "too large (4 GiB or more)"},
        {loop, FileProblem_Unreadable, "unreadable (Too many levels of symbolic links)"},
    };
    for (const Case& c : cases)
    {
        FileContents contents = ReadEntireFile(c.Path.c_str());
        EXPECT_EQ(contents.Size, 0u) << c.Path;
        EXPECT_EQ(contents.Data, nullptr) << c.Path;
        EXPECT_EQ(contents.Problem, c.Problem) << c.Path;
        char words[300];
        EXPECT_STREQ(DescribeFileProblem(&contents, words, sizeof(words)), c.Words) << c.Path;
    }

    // A read that ends before the file's size has no error number.
    OpenedFile file = {};
    ASSERT_TRUE(OpenFileForRead(plain.c_str(), &file));
    file.Size = 2;
    u8 buffer[2];
    FileContents partial = {};
    partial.Data = buffer;
    EXPECT_FALSE(ReadFileContents(file, &partial));
    CloseOpenedFile(file);
    partial.Data = nullptr;
    EXPECT_EQ(partial.Problem, FileProblem_Unreadable);
    char words[300];
    EXPECT_STREQ(DescribeFileProblem(&partial, words, sizeof(words)), "unreadable");

    FileContents read = ReadEntireFile(plain.c_str());
    EXPECT_EQ(read.Problem, FileProblem_None);
    FreeFileContents(&read);
}

// A read with a limit of its own refuses a larger file before taking a block
// for it, and says what the limit is.
TEST_F(FileReading, AReadWithALimitRefusesLargerFilesAndNamesTheLimit)
{
    std::string four = Write("four.bin", "four");
    FileContents fits = ReadEntireFileUpTo(four.c_str(), 4);
    EXPECT_EQ(fits.Size, 4u);
    FreeFileContents(&fits);

    struct Case
    {
        u32 Limit;
        u64 Size;
        const char* Words;
    };
    const Case cases[] = {
        {3, 4, "too large (more than 3 bytes)"},
        {256u << 20, (256ull << 20) + 1, "too large (more than 256 MiB)"},
    };
    std::string sparse = Write("sparse.bin", "");
    for (const Case& c : cases)
    {
        ASSERT_EQ(truncate(sparse.c_str(), (off_t)c.Size), 0);
        FileContents refused = ReadEntireFileUpTo(sparse.c_str(), c.Limit);
        EXPECT_EQ(refused.Size, 0u);
        EXPECT_EQ(refused.Data, nullptr);
        EXPECT_EQ(refused.Problem, FileProblem_TooLarge);
        char words[300];
        EXPECT_STREQ(DescribeFileProblem(&refused, words, sizeof(words)), c.Words);
    }
    // The limit is the reader's own: the same file reads without one.
    ASSERT_EQ(truncate(sparse.c_str(), 4), 0);
    FileContents whole = ReadEntireFile(sparse.c_str());
    EXPECT_EQ(whole.Size, 4u);
    FreeFileContents(&whole);
}

TEST(ProgramPath, DataRootIsBesideTheExecutableFolder)
{
    char executable[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    std::string prefix = executable;
    prefix = prefix.substr(0, prefix.rfind('/'));
    prefix = prefix.substr(0, prefix.rfind('/'));

    struct Case
    {
        const char* Path;
        std::string Expected;
    };
    const Case cases[] = {
        {"P:\\data\\Gotham-Light.otf", prefix + "/share/lumarind/data/Gotham-Light.otf"},
        {"p:\\a\\b\\c", prefix + "/share/lumarind/a/b/c"},
        {"P:\\", prefix + "/share/lumarind/"},
        // Other paths are used as given, backslashes and all.
        {"/usr/share/fonts/x.ttf", "/usr/share/fonts/x.ttf"},
        {"relative\\name", "relative\\name"},
        {"P:/data/x", "P:/data/x"},
        {"Q:\\data", "Q:\\data"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        char buffer[PATH_MAX];
        ASSERT_TRUE(ResolveProgramPath(c.Path, buffer, sizeof(buffer))) << c.Path;
        EXPECT_EQ(std::string(buffer), c.Expected) << c.Path;
    }

    // A result that does not fit is refused, not cut short.
    char small[8];
    EXPECT_FALSE(ResolveProgramPath("P:\\data\\Gotham-Light.otf", small, sizeof(small)));
    EXPECT_FALSE(ResolveProgramPath("/a/long/path", small, sizeof(small)));
    EXPECT_TRUE(ResolveProgramPath("/a/path", small, sizeof(small)));
}

TEST(ProgramPath, TheDataRootIsTheOnePlaceOfAProgramPath)
{
    // "P:\\" already is the data root: nothing is read twice.
    char resolved[PATH_MAX];
    ASSERT_TRUE(ResolveProgramPath("P:\\data\\Gotham-Light.otf", resolved, sizeof(resolved)));
    ProgramPlaces places = {};
    FindProgramPlaces("P:\\data\\Gotham-Light.otf", &places);
    ASSERT_EQ(places.Count, 1);
    EXPECT_STREQ(places.Paths[0], resolved);
    FindProgramPlaces("/usr/share/fonts/x.ttf", &places);
    ASSERT_EQ(places.Count, 1);
    EXPECT_STREQ(places.Paths[0], "/usr/share/fonts/x.ttf");
}

TEST(ProgramPath, MissingFileUnderTheDataRootReadsAsNothing)
{
    FileContents contents = ReadEntireFile("P:\\data\\no-such-font-here.otf");
    EXPECT_EQ(contents.Size, 0u);
    EXPECT_EQ(contents.Data, nullptr);
}

TEST(Clock, ElapsedSecondsFromTicks)
{
    PlatformWindow window = {};
    window.ClockFrequency = 1000000000;
    EXPECT_EQ(GetSecondsElapsed(123456789, 123456789, window), 0.0f);
    EXPECT_FLOAT_EQ(GetSecondsElapsed(0, 500000000, window), 0.5f);
    EXPECT_FLOAT_EQ(GetSecondsElapsed(2000000000, 1000000000, window), -1.0f);

    s64 before = GetClockTicks();
    SleepMilliseconds(0);
    SleepMilliseconds(-5);
    SleepMilliseconds(2);
    s64 after = GetClockTicks();
    // The clock never runs backwards, and a 2 ms sleep is not skipped.
    EXPECT_GE(after - before, 2000000);
}
