/*
 * Takes one file through an mpg123 handle in a fixed order: open it, learn its rate and channels,
 * pin the output to 16 bits at those values, scan for the length, then read samples if wanted. A
 * failed check returns false with a message, and the handle is released on the way out.
 */
#include "platform/engine/sound/Mp3Decoder.h"

#include <mpg123.h>

#include <memory>
#include <mutex>

namespace engine {

namespace {

// Lets unique_ptr close and free the handle on every return; it is not run for a null handle.
struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

}  // namespace

bool Mp3Decoder::Decode(const std::filesystem::path& file, bool withSamples, SoundData& out,
                        std::string& error) {
    static std::once_flag initialised;
    // Library setup runs once per process, even if several threads make their first decode at the
    // same time.
    std::call_once(initialised, [] { mpg123_init(); });

    int code = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &code));
    if (!handle) {
        error = mpg123_plain_strerror(code);
        return false;
    }
    // Gapless: encoder delay and padding are not part of the sound.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    if (mpg123_open(handle.get(), file.c_str()) != MPG123_OK) {
        error = mpg123_strerror(handle.get());
        return false;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
        error = mpg123_strerror(handle.get());
        return false;
    }
    // Fix the output format so the length counts the samples we will read.
    mpg123_format_none(handle.get());
    mpg123_format(handle.get(), rate, channels, MPG123_ENC_SIGNED_16);
    if (mpg123_scan(handle.get()) != MPG123_OK) {
        error = mpg123_strerror(handle.get());
        return false;
    }
    const off_t frames = mpg123_length(handle.get());
    if (frames <= 0) {
        error = "no audio in the file";
        return false;
    }
    // The length is in frames, one sample per channel: 88200 at 44100 Hz is 2.0 s, and stereo then
    // holds 176400 samples.
    out.fDuration = static_cast<double>(frames) / static_cast<double>(rate);
    out.nRate = static_cast<int>(rate);
    out.nChannels = channels;
    out.vtSamples.clear();
    if (!withSamples) return true;

    out.vtSamples.reserve(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    unsigned char buffer[16384];
    for (;;) {
        size_t done = 0;
        code = mpg123_read(handle.get(), buffer, sizeof buffer, &done);
        const auto* samples = reinterpret_cast<const int16_t*>(buffer);
        // Stored before the code is looked at, because a call that reports the end or a new format
        // can still deliver bytes.
        out.vtSamples.insert(out.vtSamples.end(), samples, samples + done / sizeof(int16_t));
        if (code == MPG123_DONE) return true;
        if (code != MPG123_OK && code != MPG123_NEW_FORMAT) {
            error = mpg123_strerror(handle.get());
            return false;
        }
    }
}

}  // namespace engine
