// Test fixture: one run of the real program on a private X server per test.
// Every test ends by closing the window as a window manager does; the program
// must then exit with code 0 and, unless the test says what it expects there,
// have written nothing to standard error.
#pragma once

#include "tests/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <math.h>

#include <chrono>
#include <string>

class LumarindRun : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(LoadE2eProgram(&Program)); }

    void TearDown() override
    {
        if (Started)
        {
            EXPECT_EQ(CloseCapture(&Session), 0) << "exit code after WM_DELETE_WINDOW";
            if (!ChecksOwnErrors)
            {
                EXPECT_STREQ(CaptureErrors(&Session), "") << "standard error of the program";
            }
        }
        FreeCaptureImage(&Image);
        EndCapture(&Session);
    }

    // Starts the program (or another copy of it) and reads its client size.
    // A failed start is a fatal failure of this helper: call it as
    // ASSERT_NO_FATAL_FAILURE(Start()), so that the test stops there.
    void Start(const char* programPath = nullptr)
    {
        CaptureOptions options = E2eCaptureOptions(Program, programPath);
        ASSERT_TRUE(StartCapture(&Session, options)) << "the start (the lines above say how it ended)";
        Started = true;
        ASSERT_TRUE(CaptureClientSize(&Session, &Width, &Height));
    }

    // Reads the window into Image.
    void Grab() { ASSERT_TRUE(CaptureGrab(&Session, &Image)) << "read-back of the client area"; }

    // Moves the pointer where it covers no widget, so that buttons show their
    // own colours rather than the hover colour.
    void MovePointerAway() { ASSERT_TRUE(CaptureMove(&Session, Width - 20, 100)); }

    // Grabs until `shown()` holds for Image. The window shows the effect of
    // input some frames after it, and how many depends on the load and on
    // the window system (under Wine the pointer reaches the program a frame
    // later than on X), so a check looks at the first image that has caught
    // up rather than at whatever a fixed wait leaves. False after 20 s (a
    // deadline for a program that never gets there, not a measure); Image
    // then holds the last look for the checks.
    template <typename Condition> bool GrabUntil(Condition shown)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;)
        {
            Grab();
            if (shown()) return true;
            if (std::chrono::steady_clock::now() >= end || !CaptureIsRunning(&Session)) return false;
            CaptureWait(20);
        }
    }

    // Every node's yellow square shows where the camera at `eye` puts it, and
    // no yellow shows anywhere else. Lights (drawn later) may pass over a node
    // for a moment, so a node counts as seen when a few looks find it once.
    void ExpectNodesAt(const float eye[3])
    {
        E2eScreenPoint expected[8];
        for (int k = 0; k < 8; k += 1)
        {
            expected[k] = ProjectWorldPoint(eye, CubeNodes[k], Width, Height);
            ASSERT_TRUE(expected[k].Visible) << "node " << k;
        }
        bool seen[8] = {};
        int strays = 0;
        int strayX = 0, strayY = 0;
        for (int look = 0; look < 6; look += 1)
        {
            Grab();
            for (int y = 0; y < Height; y += 1)
            {
                for (int x = 0; x < Width; x += 1)
                {
                    // The projected marker (cyan, drawn last) may sit on node 0
                    // and hide its square.
                    CapturePixel p = CapturePixelAt(Image, x, y);
                    bool cyan = p.r < 3 && p.g > 252 && p.b > 252;
                    if (ClassifyPixel(p) != E2eColor_Yellow && !cyan) continue;
                    int nearest = 0;
                    float nearestDistance = 1e9f;
                    for (int k = 0; k < 8; k += 1)
                    {
                        float distance = hypotf((float)x + 0.5f - expected[k].X, (float)y + 0.5f - expected[k].Y);
                        if (distance < nearestDistance) nearestDistance = distance, nearest = k;
                    }
                    if (cyan)
                    {
                        if (nearest == 0 && nearestDistance <= 4) seen[0] = true;
                        continue;
                    }
                    if (nearestDistance <= 4) seen[nearest] = true;
                    else if (nearestDistance > 6) strays += 1, strayX = x, strayY = y;
                }
            }
            bool all = true;
            for (bool s : seen) all = all && s;
            if (all) break;
            CaptureWait(150);
        }
        for (int k = 0; k < 8; k += 1)
        {
            EXPECT_TRUE(seen[k]) << "node " << k << " expected at (" << expected[k].X << ", " << expected[k].Y << ")";
        }
        EXPECT_EQ(strays, 0) << "yellow away from every node, e.g. at (" << strayX << ", " << strayY << ")";
    }

    E2eProgram Program;
    CaptureSession Session = {};
    CaptureImage Image = {};
    bool Started = false;
    bool ChecksOwnErrors = false; // the test looks at standard error itself
    int Width = 0;
    int Height = 0;
};
