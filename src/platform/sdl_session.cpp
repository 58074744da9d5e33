#include "sdl_session.hpp"

#include "per_platform.hpp"
#include "window.hpp"

SdlSession::Sdl::Sdl(const HeldOutput& held)
{
    set_input_hints();
    start_sdl(held);
}

SdlSession::Sdl::~Sdl() { SDL_Quit(); }

SdlSession::SdlSession(const HeldOutput& held) : sdl_(held), ttf_(held.as_reason()) {}
