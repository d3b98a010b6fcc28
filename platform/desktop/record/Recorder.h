#pragma once
// Recorder: makes an animated WebP of the frames a screen shows. The calling (UI) thread
// hands over each frame as drawn and only copies it; a worker thread the recorder owns
// scales, merges and encodes. Frames are limited to a rate: of the frames drawn within
// one slot (a tenth of a second at 10 a second) the last is kept, shown from the slot's
// start. When the worker is behind, kept frames are dropped and counted rather than
// waited for, so recording never slows the screen down.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/record/RecordOptions.h"
#include "platform/desktop/record/WebpEncoder.h"
#include "platform/image/Image.h"

namespace record {

struct RecordStats {
    int64_t framesGiven = 0;    // frames handed to AddFrame
    int64_t framesKept = 0;     // the last of each slot, passed to the worker
    int64_t framesDropped = 0;  // kept, but the worker was behind
    int64_t framesMerged = 0;   // identical to the frame before: that one lasts longer
    int64_t framesEncoded = 0;  // in the file
};

class Recorder {
public:
    Recorder(std::filesystem::path file, RecordOptions options = {});
    // Without Finish the recording is dropped and no file is written.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Calling thread: a frame as shown (an ARGB32 image) and the time it was drawn,
    // in seconds on any clock that does not go back. Frames may change size; each is
    // scaled to the first one's canvas.
    void AddFrame(const image::Image& frame, double seconds);
    // Calling thread: ends the recording at stopSeconds (the last frame lasts until then),
    // waits for the worker and writes the file whole or not at all. False with error on
    // failure, and when no frame was given.
    bool Finish(double stopSeconds, std::string& error);
    // Calling thread: what has happened to the frames so far.
    RecordStats Stats() const;

private:
    // A copy of a frame as shown, on its way to the encoder, and its place in the recording.
    struct Kept {
        image::Image frame;
        int64_t timestampMs = 0;  // from the start of the recording
    };

    void Keep(bool last);
    void Work();
    Kept TakeBuffer();

    const std::filesystem::path m_file;
    const RecordOptions m_options;

    // Calling thread only.
    std::optional<double> m_start;  // time of the first frame
    std::optional<Kept> m_pending;  // the last frame of the current slot
    int64_t m_pendingSlot = 0;
    int64_t m_given = 0;
    int64_t m_kept = 0;
    bool m_finished = false;

    // Shared with the worker, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_room;  // the worker took a frame off the queue
    std::deque<Kept> m_queue;        // kept frames waiting for the encoder
    std::vector<Kept> m_spare;       // buffers back from the encoder, for reuse
    bool m_stopping = false;
    int64_t m_dropped = 0;
    int64_t m_merged = 0;
    int64_t m_encoded = 0;

    // The worker's alone until it is joined.
    std::unique_ptr<WebpEncoder> m_encoder;

    std::thread m_worker;  // last: starts once everything above exists
};

}  // namespace record
