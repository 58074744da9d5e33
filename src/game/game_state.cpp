#include "game_state.hpp"

KeySnapshot KeySnapshot::from_keyboard_state(const Uint8* state)
{
    // Scancodes name the physical keys, so NumLock makes no difference.
    static constexpr std::array<SDL_Scancode, 9> scancodes{
        SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3,
        SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6,
        SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9};
    KeySnapshot keys;
    for (std::size_t i = 0; i < scancodes.size(); ++i) {
        keys.keypad.at(i + 1) = state[scancodes.at(i)] != 0;
    }
    return keys;
}

KeySnapshot KeySnapshot::with(std::initializer_list<int> digits)
{
    KeySnapshot keys;
    for (const int d : digits) {
        keys.keypad.at(static_cast<std::size_t>(d)) = true;
    }
    return keys;
}
