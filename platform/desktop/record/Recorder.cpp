/*
 * Thins incoming frames to one per time slot and encodes them on a worker thread. AddFrame
 * overwrites a pending copy until a frame falls into a later slot; Keep then queues that copy,
 * Work encodes it and hands its buffer back for reuse. The queue, spare buffers and worker's
 * counters are shared under one mutex. Finish queues the last pending frame, joins the worker and
 * only then assembles the file.
 */
#include "platform/desktop/record/Recorder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "util/ReplaceFile.h"

namespace record {

Recorder::Recorder(std::filesystem::path file, RecordOptions options)
    : m_file(std::move(file)), m_options(options), m_worker([this] { Work(); }) {}

Recorder::~Recorder() {
    {
        // Clearing the queue means the worker finishes at most the frame in hand. It must be
        // joined before the members it uses are destroyed.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_one();
    if (m_worker.joinable()) m_worker.join();
}

Recorder::Kept Recorder::TakeBuffer() {
    std::lock_guard lock(m_mutex);
    if (m_spare.empty()) return {};
    Kept spare = std::move(m_spare.back());
    m_spare.pop_back();
    return spare;
}

void Recorder::AddFrame(const image::Image& frame, double seconds) {
    if (m_finished) return;
    ++m_given;
    if (!m_start) m_start = seconds;
    const double rate = m_options.maxFramesPerSecond > 0 ? m_options.maxFramesPerSecond : 10;
    // At 10 a second, a frame 0.27 s after the first falls into slot 2 and is stamped 200 ms.
    int64_t slot = static_cast<int64_t>(std::floor((seconds - *m_start) * rate));
    if (m_pending) {
        slot = std::max(slot, m_pendingSlot);  // a clock that stepped back stays in its slot
        if (slot != m_pendingSlot) Keep(false);
    }
    // After a drop the pending buffer is still there and is simply overwritten.
    if (!m_pending) m_pending = TakeBuffer();
    // Only a copy here: the caller draws its next frame into the same surface.
    Kept& copy = *m_pending;
    copy.frame.CopyFrom(frame);
    copy.timestampMs = std::llround(slot * 1000.0 / rate);
    m_pendingSlot = slot;
}

// Passes the pending frame to the worker. While recording a full queue drops it; the
// last frame goes in regardless, since it shows how the recording ends.
void Recorder::Keep(bool last) {
    ++m_kept;
    {
        std::unique_lock lock(m_mutex);
        // A queue size of 0 counts as 1; otherwise waiting for room would never end.
        const size_t room = std::max<size_t>(m_options.queueFrames, 1);
        if (m_options.waitWhenBehind) m_room.wait(lock, [&] { return m_queue.size() < room; });
        if (!last && m_queue.size() >= room) {
            ++m_dropped;
            return;  // the pending buffer is reused for the next frame
        }
        // The move leaves the optional engaged, so the reset below is what makes AddFrame fetch a
        // new buffer.
        m_queue.push_back(std::move(*m_pending));
    }
    m_pending.reset();
    m_wake.notify_one();
}

void Recorder::Work() {
    for (;;) {
        Kept kept;
        {
            std::unique_lock lock(m_mutex);
            // Stopping alone does not end the loop: queued frames are drained first, which Finish
            // relies on.
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) return;  // stopping, and everything kept is encoded
            kept = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_room.notify_one();
        const image::Image& frame = kept.frame;
        if (!m_encoder) {
            // The first frame fixes the canvas for the whole recording. With maxWidth 360, 1080 x
            // 2400 becomes 360 x 800, while a frame 200 wide keeps its size.
            const int width = std::min(m_options.maxWidth > 0 ? m_options.maxWidth : frame.Width(),
                                       frame.Width());
            const int height =
                std::max(1, int(std::lround(double(frame.Height()) * width / frame.Width())));
            m_encoder = std::make_unique<WebpEncoder>(width, height, m_options);
        }
        // After a failure the rest is not encoded; Finish reports it.
        const WebpEncoder::Added added = m_encoder->Error().empty()
                                             ? m_encoder->Add(frame, kept.timestampMs)
                                             : WebpEncoder::Added::kFailed;
        std::lock_guard lock(m_mutex);
        if (added == WebpEncoder::Added::kMerged) ++m_merged;
        if (added == WebpEncoder::Added::kEncoded) ++m_encoded;
        m_spare.push_back(std::move(kept));
    }
}

bool Recorder::Finish(double stopSeconds, std::string& error) {
    if (m_finished) {
        error = "the recording is already finished";
        return false;
    }
    m_finished = true;
    if (!m_pending) {
        error = "no frame was recorded";
        return false;
    }
    const double rate = m_options.maxFramesPerSecond > 0 ? m_options.maxFramesPerSecond : 10;
    // The last frame lasts at least to the end of its slot: in slot 7 at 10 a second, the end is
    // never before 800 ms, even if stopSeconds is earlier.
    const int64_t endMs = std::max(std::llround((stopSeconds - *m_start) * 1000),
                                   std::llround((m_pendingSlot + 1) * 1000.0 / rate));
    Keep(true);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // After the join the encoder can be used here without the lock. It exists, because the last
    // frame was queued regardless of room.
    m_worker.join();

    std::string webp;
    if (!m_encoder->Error().empty()) {
        error = m_encoder->Error();
        return false;
    }
    if (!m_encoder->Assemble(endMs, webp, error)) return false;
    return ReplaceFile(m_file.string(), webp, error);
}

RecordStats Recorder::Stats() const {
    std::lock_guard lock(m_mutex);
    return {m_given, m_kept, m_dropped, m_merged, m_encoded};
}

}  // namespace record
