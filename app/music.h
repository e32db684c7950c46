// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <memory>
#include <optional>
#include <string>

namespace halvoro {

inline constexpr int music_volume = 64; // half of SDL_mixer's 128
inline constexpr char music_failure_prefix[] = "播放音樂失敗:";

// The audio library, behind a seam so that tests see what was asked of it.
//
// Silence should cost nothing: the output opens paused, plays only once the music has started,
// and is given back, with the audio library's threads, when nothing is going to play in this run.
class Music {
public:
    virtual ~Music() = default;
    // Opens the audio output once, at start, paused; failure leaves the game silent.
    virtual void open_output() = 0;
    // Loads `path` (bytes, as the system names the file), sets the volume and loops it forever; the
    // audio library's error text when a step fails. May run on any one thread at a time, as may the
    // calls below.
    virtual std::optional<std::string> play_looping(const QByteArray& path, int volume) = 0;
    // Lets the output play the music that was started.
    virtual void resume() = 0;
    // Nothing will play for the rest of the run: closes the output.
    virtual void close_output() = 0;
};

std::shared_ptr<Music> make_sdl_music();

// Starts the music file at `path` if it is a regular file and lets the output play it; writes one
// failure line to standard output when it cannot be played. Without music the output is closed.
void play_bgm(Music& music, const QByteArray& path);

} // namespace halvoro
