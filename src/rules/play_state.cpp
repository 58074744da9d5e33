#include "play_state.hpp"

KeySnapshot KeySnapshot::with(std::initializer_list<int> digits)
{
    KeySnapshot keys;
    for (const int d : digits) {
        keys.keypad.at(static_cast<std::size_t>(d)) = true;
    }
    return keys;
}
