#include "app/music.h"
#include "rules/progress.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>

namespace halvoro {

namespace {

constexpr int loop_forever = -1;
// Samples per mixing chunk: SDL_mixer's customary size, about 46 ms at its default 44.1 kHz.
constexpr int output_chunk_samples = 2048;

class SdlMusic final : public Music {
public:
    void open_output() override {
        // Without this SDL takes over SIGINT and SIGTERM, and Ctrl-C or kill no longer end the
        // game.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return;
        Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS,
                      output_chunk_samples);
    }

    std::optional<std::string> play_looping(const QByteArray& path, int volume) override {
        // Kept for the rest of the run: freeing it would stop the music.
        music = Mix_LoadMUS(path.constData());
        if (!music)
            return Mix_GetError();
        // Its result is the previous volume, not an error.
        Mix_VolumeMusic(volume);
        if (Mix_PlayMusic(music, loop_forever) != 0)
            return Mix_GetError();
        return std::nullopt;
    }

private:
    Mix_Music* music = nullptr;
};

} // namespace

std::shared_ptr<Music> make_sdl_music() {
    return std::make_shared<SdlMusic>();
}

void play_bgm(Music& music, const QByteArray& path) {
    if (!is_regular_file(path))
        return;
    if (const auto error = music.play_looping(path, music_volume)) {
        std::printf("%s %s\n", music_failure_prefix, error->c_str());
        std::fflush(stdout);
    }
}

} // namespace halvoro
