// The send path: datagrams a second to a receiver on 127.0.0.1, in a network
// namespace of the benchmark's own, through the platform's sender and through
// the program's whole per-universe frame step, against a plain C sendto loop
// in the same run. Figures only, never pass or fail.
#include "app/light_output.h"
#include "platform/platform.h"
#include "tools/testing/private_network.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <vector>

enum Way
{
    Way_PlainSendto, // a plain C loop: sendto on an unconnected socket
    Way_PlainSend,   // the same on a connected socket: the calls the platform makes
    Way_Platform,    // SendDatagram
    Way_FrameStep,   // SendLightOutput of 60 lights that change every time: hand over; pack, rule, packet, send
                     // on the output's thread, each frame waiting for the last one's send
    Way_Count
};

static const char* WayNames[Way_Count] = {"plain C sendto loop", "plain C send, connected", "SendDatagram",
                                          "SendLightOutput, 60 lights"};

static f64 Now()
{
    timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (f64)t.tv_sec + (f64)t.tv_nsec * 1e-9;
}

struct Bench
{
    u32 Packets;
    u8 Packet[126 + 180];
    sockaddr_in Receiver;
    int Unconnected;
    int Connected;
    DatagramDestination Destination;
    LightOutput Output;
    MemoryArena Arena;
    std::vector<Led> Lights;
    Sculpture Model;
    u32 Failures;
    f64 Time; // the frame step's clock, in seconds
};

static f64 RunWay(Bench* b, Way way)
{
    f64 start = Now();
    for (u32 i = 0; i < b->Packets; i += 1)
    {
        b->Packet[111] = (u8)i;
        switch (way)
        {
        case Way_PlainSendto:
            if (sendto(b->Unconnected, b->Packet, sizeof(b->Packet), 0, (const sockaddr*)&b->Receiver,
                       sizeof(b->Receiver)) != (ssize_t)sizeof(b->Packet))
                b->Failures += 1;
            break;
        case Way_PlainSend:
            if (send(b->Connected, b->Packet, sizeof(b->Packet), MSG_DONTWAIT | MSG_NOSIGNAL) !=
                (ssize_t)sizeof(b->Packet))
                b->Failures += 1;
            break;
        case Way_Platform:
        {
            s32 error = 0;
            if (SendDatagram(&b->Destination, b->Packet, sizeof(b->Packet), &error) != DatagramResult_Sent)
                b->Failures += 1;
            break;
        }
        case Way_FrameStep:
            // A second apart, so that the rate rule lets every packet go. The
            // output's thread reads the colours until the frame's send is out.
            FinishLightOutput(&b->Output);
            b->Lights[0].Color.x = (f32)(i & 0xFF) / 255.0f;
            b->Time += 1.0;
            SendLightOutput(&b->Output, &b->Model, b->Time);
            break;
        default: break;
        }
    }
    if (way == Way_FrameStep) FinishLightOutput(&b->Output);
    return (f64)b->Packets / (Now() - start);
}

static f64 Median(std::vector<f64> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int main(int argc, char** argv)
{
    u32 packets = 200000, rounds = 7;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (strcmp(argv[i], "--packets") == 0) packets = (u32)atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--rounds") == 0) rounds = (u32)atoi(argv[i + 1]);
    }
    if (argc % 2 == 0 || packets == 0 || rounds == 0)
    {
        printf("usage: %s [--packets N] [--rounds N]\n", argv[0]);
        return 2;
    }
    char why[256];
    if (!EnterPrivateNetwork(why, sizeof(why)))
    {
        fprintf(stderr, "send bench: %s\n", why);
        return 1;
    }

    static Bench b;
    b.Packets = packets;
    for (u32 i = 0; i < sizeof(b.Packet); i += 1) b.Packet[i] = (u8)i;
    // A receiver that is there (so nothing is refused) and never reads: once
    // its queue is full the kernel drops what arrives, for every way alike.
    int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    b.Receiver.sin_family = AF_INET;
    b.Receiver.sin_port = htons(5568);
    inet_pton(AF_INET, "127.0.0.1", &b.Receiver.sin_addr);
    if (bind(receiver, (const sockaddr*)&b.Receiver, sizeof(b.Receiver)) != 0)
    {
        perror("send bench: bind");
        return 1;
    }
    b.Unconnected = socket(AF_INET, SOCK_DGRAM, 0);
    b.Connected = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    connect(b.Connected, (const sockaddr*)&b.Receiver, sizeof(b.Receiver));
    char problem[256];
    s32 count = 0;
    if (ResolveDatagramHost("127.0.0.1", 5568, AddressFamilies_Any, false, &b.Destination, 1, &count, problem,
                            sizeof(problem)) != ResolveResult_Resolved)
    {
        fprintf(stderr, "send bench: %s\n", problem);
        return 1;
    }

    // The program's light output for the demo cube's 60 lights to 127.0.0.1.
    char name[] = "lumarind", sacn[] = "--sacn=127.0.0.1";
    char* words[] = {name, sacn, nullptr};
    CommandLine line;
    ParseCommandLine(2, words, &line);
    if (!ResolveLightOutputs(&line, &b.Output, problem, sizeof(problem)))
    {
        fprintf(stderr, "send bench: %s\n", problem);
        return 1;
    }
    InitMemoryArena(&b.Arena, 1 << 20);
    b.Lights.assign(60, Led{{0, 0, 1, 1}, {0, 0, 0, 1}});
    b.Model.LightCount = 60;
    b.Model.Lights = b.Lights.data();
    OpenLightOutput(&b.Output, 60, &b.Arena);

    printf("Send path: %u datagrams of %u bytes per way and round, %u rounds, ways in turn, to a receiver on "
           "127.0.0.1 in a network namespace of its own\n\n",
           packets, (u32)sizeof(b.Packet), rounds);
    std::vector<f64> rates[Way_Count];
    RunWay(&b, Way_PlainSendto); // warm the caches and the receiver's queue
    for (u32 round = 0; round < rounds; round += 1)
        for (u32 k = 0; k < Way_Count; k += 1)
        {
            Way way = (Way)((k + round) % Way_Count); // the order turns from round to round
            rates[way].push_back(RunWay(&b, way));
        }
    f64 plain = Median(rates[Way_PlainSendto]);
    printf("%-30s %14s %10s %10s\n", "way", "datagrams/s", "vs sendto", "ns each");
    for (u32 w = 0; w < Way_Count; w += 1)
    {
        f64 rate = Median(rates[w]);
        printf("%-30s %14.0f %9.3fx %10.0f\n", WayNames[w], rate, rate / plain, 1e9 / rate);
    }
    u32 sent = b.Output.Outputs[LightProtocol_Sacn].PacketsSent;
    printf("\nmedians of %u rounds; failed sends %u; the frame step sent %u packets, dropped %u, failed %u\n", rounds,
           b.Failures, sent, b.Output.Outputs[LightProtocol_Sacn].PacketsDropped,
           b.Output.Outputs[LightProtocol_Sacn].PacketsFailed);
    StopLightSender(&b.Output);
    close(receiver);
    return 0;
}
