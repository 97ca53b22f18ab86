// SIGHUP, from a closed terminal or a logout, ends the game as SIGTERM and closing the window do: the next
// wait for the player throws QuitRequested, so a save under way finishes first. Runs on SDL's dummy driver.
#include "platform/Failure.h"
#include "platform/sdl/SdlBackend.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace delvaro::sdl {
namespace {

class HangUpTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override { std::signal(SIGHUP, SIG_DFL); }
};

TEST_F(HangUpTest, EndsTheGameAtItsNextWaitAsSigtermDoes) {
    for (const int sent : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sent == SIGHUP ? "SIGHUP" : "SIGTERM");
        SdlBackend backend;
        const Screen screen;
        KeyBuffer keys;
        backend.pollEvents(screen, keys);
        // Had the signal not been caught, it would end this test's process here.
        ASSERT_EQ(std::raise(sent), 0);
        EXPECT_THROW(backend.pollEvents(screen, keys), QuitRequested);
    }
}

TEST_F(HangUpTest, AGameStartedToIgnoreItGoesOn) {
    std::signal(SIGHUP, SIG_IGN); // as nohup starts it
    SdlBackend backend;
    const Screen screen;
    KeyBuffer keys;
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_NO_THROW(backend.pollEvents(screen, keys));
    EXPECT_EQ(std::signal(SIGHUP, SIG_IGN), SIG_IGN);
}

} // namespace
} // namespace delvaro::sdl
