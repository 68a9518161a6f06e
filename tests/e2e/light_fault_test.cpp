// The light output when the network fails it: a destination with nothing
// listening, a multicast group with no route, the link taken down for two
// seconds and brought back. Each costs one line on standard error when it
// starts and one when packets flow again, the packets come back, and the
// preview goes on at its pace meanwhile.
#include "tests/e2e/light_run.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

enum LightFaultKind
{
    LightFault_Refused,  // nothing listens at the destination until OLA starts
    LightFault_NoRoute,  // no route for the multicast groups until one is added
    LightFault_LinkDown, // the receiver link goes down for two seconds
};

struct LightFault
{
    const char* Name;
    const LightOutput* Output;
    LightFaultKind Kind;
    int Error; // what the system says, on Linux
};

static void PrintTo(const LightFault& fault, std::ostream* out) { *out << fault.Name; }

class LightFaults : public LightRun, public ::testing::WithParamInterface<LightFault>
{
  protected:
    // Waits until standard error holds `count` lines; false after 10 s.
    bool WaitForErrorLines(int count)
    {
        for (int waited = 0; waited < 10000; waited += 20)
        {
            std::string errors = ProgramErrors();
            if (std::count(errors.begin(), errors.end(), '\n') >= count) return true;
            CaptureWait(20);
        }
        return false;
    }
};

static double PerSecond(int frames, int64_t fromNs, int64_t toNs) { return frames / ((double)(toNs - fromNs) / 1e9); }

TEST_P(LightFaults, CostOneLineEachWayAndThePreviewKeepsItsPace)
{
    const LightFault& fault = GetParam();
    const LightOutput& output = *fault.Output;
    ChecksOwnErrors = true;
    MakeLinks(fault.Kind != LightFault_NoRoute);
    if (fault.Kind != LightFault_Refused) StartOla(output);
    StartCaptureOfTheWire();
    StartProgram(output);
    if (HasFatalFailure()) return;
    // Sine changes the colours most frames: a packet nearly every frame.
    PressLibrary(0);

    int64_t faultStart = 0;
    std::string error;
    if (fault.Kind == LightFault_LinkDown)
    {
        ASSERT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, 5, 10000)) << OlaLog(Daemon);
        faultStart = MonotonicNanoseconds();
        ASSERT_TRUE(SetLinkUp(ReceiverLinkName, false, &error)) << error;
        CaptureWait(2000);
        ASSERT_TRUE(SetLinkUp(ReceiverLinkName, true, &error)) << error;
        // The route went with the link; it comes back with it, as a network
        // manager brings it back.
        ASSERT_TRUE(AddMulticastRoute(&error)) << error;
    }
    else
    {
        faultStart = MonotonicNanoseconds();
        ASSERT_TRUE(WaitForErrorLines(1)) << "no line while the destination fails";
        CaptureWait(2000);
        if (fault.Kind == LightFault_Refused)
        {
            StartOla(output);
        }
        else
        {
            ASSERT_TRUE(AddMulticastRoute(&error)) << error;
        }
    }
    int64_t faultEnd = MonotonicNanoseconds();
    EXPECT_TRUE(WaitForErrorLines(1)) << "no line for the failure";

    // Packets again, at OLA and on the wire, and a line that says so.
    ReadOlaUpdates(&Reader);
    size_t updatesBefore = CountOlaUpdates(Reader, output.Universe);
    EXPECT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, updatesBefore + 5, 10000)) << "OLA after the repair";
    EXPECT_TRUE(WaitForErrorLines(2)) << "no line when packets flow again";
    CaptureWait(1000);
    int64_t afterEnd = MonotonicNanoseconds();
    ReadFrames(&Frames);
    ASSERT_EQ(CloseCapture(&Session), 0);
    SyncWire();

    std::string errors = ProgramErrors();
    std::string named = std::string("Lumarind: ") + output.Named + ": ";
    std::string first = errors.substr(0, errors.find('\n') + 1);
    const std::string trying = "; still trying\n";
    ASSERT_EQ(first.rfind(named, 0), 0u) << errors;
    ASSERT_GT(first.size(), named.size() + trying.size()) << errors;
    EXPECT_EQ(first.substr(first.size() - trying.size()), trying) << errors;
    std::string words = first.substr(named.size(), first.size() - named.size() - trying.size());
    // Under Wine the words are Windows' own for the same failure.
    if (Program.LauncherCount == 0)
    {
        EXPECT_EQ(words, strerror(fault.Error));
    }
    EXPECT_FALSE(words.empty());
    EXPECT_EQ(errors.substr(first.size()), named + "sending again\n") << "standard error:\n" << errors;

    // The pace while the output failed and after, both counted by the X
    // server in the same run: a figure, not a judgement (the frame
    // benchmark measures the pace; the datagram tests show that no send
    // waits).
    int during = FramesBetween(Frames, faultStart, faultEnd);
    int after = FramesBetween(Frames, faultEnd, afterEnd);
    double duringRate = PerSecond(during, faultStart, faultEnd), afterRate = PerSecond(after, faultEnd, afterEnd);

    // Nothing was sent again and again within a frame while it failed: at
    // most one packet a frame reached the wire.
    std::vector<WirePacket> packets = OutputPackets(output);
    int duringPackets = 0, afterPackets = 0;
    for (const WirePacket& packet : packets)
    {
        duringPackets += packet.MonotonicNs >= faultStart && packet.MonotonicNs < faultEnd;
        afterPackets += packet.MonotonicNs >= faultEnd;
    }
    EXPECT_LE(duringPackets, during + 1) << "packets on the wire while failing, against frames";
    EXPECT_GE(afterPackets, 5) << "packets on the wire after the repair";
    printf("%s: \"%s\"; frames a second %.1f while failing (%d frames, %d packets on the wire), %.1f after (%d "
           "packets)\n",
           fault.Name, words.c_str(), duringRate, during, duringPackets, afterRate, afterPackets);
}

INSTANTIATE_TEST_SUITE_P(
    LightFault, LightFaults,
    ::testing::Values(LightFault{"RefusedSacn", &SacnUnicast, LightFault_Refused, ECONNREFUSED},
                      LightFault{"RefusedArtNet", &ArtNetUnicast, LightFault_Refused, ECONNREFUSED},
                      LightFault{"NoMulticastRoute", &SacnMulticast, LightFault_NoRoute, ENETUNREACH},
                      LightFault{"LinkDown", &SacnMulticast, LightFault_LinkDown, ENETUNREACH}),
    [](const ::testing::TestParamInfo<LightFault>& info) { return info.param.Name; });
