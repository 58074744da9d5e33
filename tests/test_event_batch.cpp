// The input of a pass as the platform takes it from SDL's events and keyboard.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "bounds.hpp"
#include "event_batch.hpp"
#include "game_fixture.hpp"

using namespace fixture;

TEST(EventBatch, PressesCountUpToTheFirstCloseRequest)
{
    struct Case {
        const char* what;
        std::vector<SDL_Event> batch;
        int presses;
        bool quit;
    };
    const Case cases[] = {
        {"no events", {}, 0, false},
        {"buttons and wheel steps",
         {mouse_down(), mouse_down(SDL_BUTTON_RIGHT), wheel(0, 3), wheel(0, -2), wheel(4, 0)},
         7,
         false},
        {"a press, the close request, a press",
         {mouse_down(), of_type(SDL_QUIT), wheel(0, 1)},
         1,
         true},
        {"the close request first", {of_type(SDL_QUIT), mouse_down()}, 0, true},
        {"two close requests", {mouse_down(), of_type(SDL_QUIT), of_type(SDL_QUIT)}, 1, true},
        // One wheel event counts for a few presses at most, however far it goes.
        {"a wheel step of the bound",
         {wheel(0, max_presses_per_wheel_event)},
         max_presses_per_wheel_event,
         false},
        {"a wheel step of thousands", {wheel(0, 5000)}, max_presses_per_wheel_event, false},
        {"the farthest step down",
         {wheel(0, std::numeric_limits<Sint32>::min())},
         max_presses_per_wheel_event,
         false},
        {"two far steps",
         {wheel(0, 5000), wheel(0, -5000)},
         2 * max_presses_per_wheel_event,
         false},
    };
    const KeySnapshot keys = KeySnapshot::with({4});
    for (const Case& c : cases) {
        const Input input = input_of(c.batch, {12, 34}, keys);
        EXPECT_EQ(input.presses, c.presses) << c.what;
        EXPECT_EQ(input.quit, c.quit) << c.what;
        EXPECT_EQ(input.mouse, (Point{12, 34})) << c.what;
        EXPECT_TRUE(input.keypad.held(4)) << c.what;
    }
}

TEST(EventBatch, TheKeypadIsReadByItsKeysWhateverNumLockSays)
{
    std::array<Uint8, SDL_NUM_SCANCODES> keyboard{};
    keyboard[SDL_SCANCODE_KP_1] = 1;
    keyboard[SDL_SCANCODE_KP_9] = 1;
    keyboard[SDL_SCANCODE_5] = 1;      // the digit row is not the keypad
    keyboard[SDL_SCANCODE_RIGHT] = 1;  // nor are the arrows
    const KeySnapshot keys = held_keypad_keys(keyboard.data());
    for (int digit = 1; digit <= 9; ++digit) {
        EXPECT_EQ(keys.held(digit), digit == 1 || digit == 9) << "keypad " << digit;
    }
}
