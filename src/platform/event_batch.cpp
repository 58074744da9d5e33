#include "event_batch.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "bounds.hpp"
#include "per_platform.hpp"
#include "present.hpp"
#include "process.hpp"

int presses_in(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        return 1;
    case SDL_MOUSEWHEEL:
        // Each step of the vertical wheel is one press, up to the bound;
        // horizontal steps are none.
        return static_cast<int>(
            std::min<long long>(std::llabs(event.wheel.y), max_presses_per_wheel_event));
    default:
        return 0;
    }
}

KeySnapshot held_keypad_keys(const Uint8* keyboard)
{
    static constexpr std::array<SDL_Scancode, 9> scancodes{
        SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3,
        SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6,
        SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9};
    KeySnapshot keys;
    for (std::size_t i = 0; i < scancodes.size(); ++i) {
        keys.keypad.at(i + 1) = keyboard[scancodes.at(i)] != 0;
    }
    return keys;
}

Input input_of(std::span<const SDL_Event> batch, Point mouse, const KeySnapshot& keypad)
{
    Input input{.mouse = mouse, .keypad = keypad};
    for (const SDL_Event& event : batch) {
        if (event.type == SDL_QUIT) {
            input.quit = true;
            break;
        }
        input.presses += presses_in(event);
    }
    return input;
}

Batch take_batch()
{
    std::vector<SDL_Event> events;
    SDL_PumpEvents();
    SDL_Event event;
    bool lost_frame = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (event.type == SDL_MOUSEWHEEL) {
            event.wheel.y = wheel_steps(event.wheel);
        }
        lost_frame = lost_frame || lost_what_it_showed(event);
        events.push_back(event);
    }
    Point mouse;
    SDL_GetMouseState(&mouse.x, &mouse.y);
    Batch batch{
        input_of(events, pointer_position(mouse), held_keypad_keys(SDL_GetKeyboardState(nullptr))),
        lost_frame};
    // SIGTERM or SIGINT (process.hpp) ends the game as a close request does.
    batch.input.quit = batch.input.quit || stop_requested();
    return batch;
}
