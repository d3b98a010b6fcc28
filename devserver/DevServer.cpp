/*
 * Runs a TCP server on loopback that serves one request per connection. One thread waits for an
 * idle worker, accepts a connection and hands its socket to the pool; the worker reads the
 * request, has it decoded and recorded, takes any fault planned for its code, waits, chooses a
 * reply, stores it in the record, sends it and closes the socket. m_mutex guards the faults,
 * records, counters, log and sink that the threads share with callers. Stop writes to m_wake,
 * which nothing here reads back, so it stays readable and ends each wait that polls it.
 */
#include "devserver/DevServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "control/SocketSend.h"

namespace {

constexpr size_t kMaxRequest = 64 * 1024;
constexpr int kIdleMilliSec = 50;          // a request that does not look whole ends here
constexpr int kFirstByteMilliSec = 10000;  // a silent client is dropped after this
constexpr int kFirstBackOffMilliSec = 50;  // out of descriptors: the first wait before retrying
constexpr int kLastBackOffMilliSec = 1000;
constexpr size_t kMaxLogLine = 512;  // bytes of a line before escaping; the rest is cut

// Errors after which accepting again at once fails again: the process or the system is out
// of descriptors or memory until some connection ends.
bool OutOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Control characters and the backslash as "\xNN", cut to kMaxLogLine bytes at a
// character boundary, so a line of the log is one line and bounded.
std::string LogSafe(const std::string& line) {
    size_t len = line.size();
    if (len > kMaxLogLine) {
        // line[len] is the first byte left out. While it is a UTF-8 continuation byte the cut
        // moves back: with a two-byte character at 511 and 512, len goes from 512 to 511 and the
        // whole character is dropped.
        len = kMaxLogLine;
        while (len > 0 && (static_cast<unsigned char>(line[len]) & 0xC0) == 0x80) --len;
    }
    std::string safe;
    for (size_t i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // The backslash is escaped too, so a client's literal "\x0a" becomes "\x5cx0a" and cannot
        // pass for an escaped line feed. Bytes from 0x80 up stay as they are, which keeps UTF-8
        // text readable.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char escape[5];
            std::snprintf(escape, sizeof(escape), "\\x%02x", c);
            safe += escape;
        } else {
            safe += static_cast<char>(c);
        }
    }
    if (len < line.size()) safe += "...";
    return safe;
}

// What a planned fault does, for the log; "" for the model's own answer.
std::string FaultText(const FaultPlan& plan) {
    std::string text;
    switch (plan.action) {
        case FaultPlan::Action::Answer:
            text = plan.reply.empty() ? "" : "fixed reply";
            break;
        case FaultPlan::Action::Close:
            text = "closed without reply";
            break;
        case FaultPlan::Action::Hold:
            text = "held open";
            break;
        case FaultPlan::Action::Oversize:
            text = "oversized reply";
            break;
        case FaultPlan::Action::Garbage:
            text = "garbage reply";
            break;
    }
    if (plan.delayMs > 0)
        text =
            (text.empty() ? "" : text + ", ") + "delayed " + std::to_string(plan.delayMs) + " ms";
    return text;
}

// Grows past the target, then cuts to exactly plan.bytes: for 11 bytes and the unit "ab" the
// length goes 8, 10, 12 and back to 11. A target below 8 cuts into the "0000&ok&" head. Without
// the "X" fallback an empty unit would loop forever.
std::string OversizeReply(const FaultPlan& plan) {
    const std::string unit = plan.reply.empty() ? "X" : plan.reply;
    std::string reply = "0000&ok&";
    while (reply.size() < plan.bytes) reply += unit;
    reply.resize(plan.bytes);
    return reply;
}

bool IsOperationCode(const std::string& code) {
    return code.size() == 4 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string GarbageReply() {
    static const char sm_bytes[] = "\x01\xfe&^^&\x7fnot a reply\xff&&\x00tail after zero";
    // The explicit length keeps the text after the embedded zero byte; building from the pointer
    // alone would stop there. The -1 drops only the literal's own terminator.
    return std::string(sm_bytes, sizeof(sm_bytes) - 1);
}

}  // namespace

std::string DevServer::DefaultKey() {
    const char* key = std::getenv("TOLVEX_CIPHER_KEY");
    // DevCipher needs exactly 16 bytes, so a variable of any other length is passed over for the
    // default.
    if (key != nullptr && std::strlen(key) == 16) return key;
    return TOLVEX_DEFAULT_CIPHER_KEY;
}

// m_model and m_cipher are declared before m_handler and so exist when it is built from them. The
// callback reaches m_mutex and m_log, which are built later, so it must not run during
// construction.
DevServer::DevServer(const std::string& key, DevServerLimits limits)
    : m_limits(limits),
      m_cipher(key),
      m_handler(m_model, m_cipher, [this](const std::string& s) { Log(s); }) {}

DevServer::~DevServer() {
    Stop();
}

bool DevServer::Start(uint16_t port, std::string* error) {
    auto fail = [&](const std::string& step) {
        // The message is built before the closes below, which may change errno. Resetting both
        // descriptors to -1 lets a later Start begin afresh.
        if (error != nullptr) *error = step + ": " + std::strerror(errno);
        if (m_listen != -1) close(m_listen);
        if (m_wake != -1) close(m_wake);
        m_listen = m_wake = -1;
        return false;
    };
    // Already running: the port argument is ignored and the server keeps the one it has.
    if (m_acceptThread.joinable()) return true;
    // Non-blocking: a connection that is reset between poll and accept must not block the
    // accepting thread.
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen == -1) return fail("socket");
    const int on = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listen, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
        return fail("bind 127.0.0.1");
    if (listen(m_listen, 64) != 0) return fail("listen");
    // With port 0 the system picks the port at bind, so the real number has to be read back.
    socklen_t len = sizeof(addr);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Must exist before the first worker or the accepting thread starts, since both poll it.
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake == -1) return fail("eventfd");

    const size_t workers = m_pool.Start(m_limits.workers, [this](int socket) { Serve(socket); });
    if (workers == 0) {
        // The pool reports only a count, while fail() takes its text from errno.
        errno = EAGAIN;
        return fail("worker threads");
    }
    if (workers < m_limits.workers) {
        Log("devserver: " + std::to_string(workers) + " of " + std::to_string(m_limits.workers) +
            " worker threads started");
    }
    try {
        m_acceptThread = std::thread([this] { AcceptLoop(); });
    } catch (const std::system_error& e) {
        // Workers are already running here and must end before fail() closes m_wake. errno is set
        // after that, so stopping the pool cannot overwrite it.
        m_pool.Stop();
        errno = e.code().value();
        return fail("accepting thread");
    }
    return true;
}

void DevServer::Stop() {
    // Makes a second call, or one without a successful Start, do nothing; the destructor relies on
    // this.
    if (!m_acceptThread.joinable()) return;
    const uint64_t one = 1;
    // Some polls have no timeout, so without this wake-up the joins below could wait forever;
    // hence the abort.
    if (write(m_wake, &one, sizeof(one)) != sizeof(one)) std::abort();
    m_pool.Stop();
    m_acceptThread.join();
    // Closed only after the threads have ended: they poll these descriptors, and a closed number
    // could be reused for something else.
    close(m_listen);
    close(m_wake);
    m_listen = m_wake = -1;
}

void DevServer::AcceptLoop() {
    int backOff = 0;  // milliseconds; 0 while accepting works
    // Waiting for a worker before accepting leaves surplus connections in the kernel's backlog
    // instead of holding a descriptor for each.
    while (m_pool.WaitForIdleWorker()) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // After an interrupted poll both revents are still zero, so the loop simply starts over.
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int socket = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket == -1) {
            // The connection stays in the backlog; retrying at once would only spin.
            if (OutOfResources(errno)) {
                // Only the first failure of a series is logged. The waits then run 50, 100, 200,
                // 400, 800 and 1000 ms, staying at 1000 until an accept succeeds and resets
                // backOff.
                if (backOff == 0) {
                    Log(std::string("devserver: cannot accept (") + std::strerror(errno) +
                        "), waiting for connections to end");
                }
                backOff = backOff == 0 ? kFirstBackOffMilliSec
                                       : std::min(2 * backOff, kLastBackOffMilliSec);
                if (!Pause(backOff)) return;
            }
            continue;
        }
        backOff = 0;
        timeval tv{5, 0};  // a client that stops reading must not block the server
        setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        m_pool.Hand(socket);
    }
}

void DevServer::Serve(int socket) {
    // Running out of memory costs this one connection, not the worker thread; the socket is closed
    // below on this path too.
    try {
        ServeRequest(socket);
    } catch (const std::bad_alloc&) {
        Log("devserver: connection dropped: out of memory");
    }
    close(socket);
}

void DevServer::ServeRequest(int socket) {
    std::string raw;
    if (!ReadRequest(socket, raw)) return;
    DevRequestRecord record = m_handler.Decode(raw);
    // Recorded as it arrives, before any delay: a flow sees a request the server is still
    // holding back its answer to.
    const size_t serial = Record(record);
    Log("devserver: request " + record.code + " received (" + std::to_string(raw.size()) +
        " bytes)");
    const FaultPlan plan = TakeFault(record.code);
    if (const std::string fault = FaultText(plan); !fault.empty())
        Log("devserver: fault on " + record.code + ": " + fault);
    // When the server stops during the delay, nothing is sent and the kept record has no reply.
    if (!Pause(plan.delayMs)) return;
    switch (plan.action) {
        case FaultPlan::Action::Answer:
            // An empty reply means the model answers, which is how FaultPlan::Delay slows a
            // request without changing its answer.
            record.reply = plan.reply.empty() ? m_handler.Answer(record) : plan.reply;
            break;
        case FaultPlan::Action::Close:
            break;
        case FaultPlan::Action::Hold:
            record.reply = plan.reply;
            break;
        case FaultPlan::Action::Oversize:
            record.reply = OversizeReply(plan);
            break;
        case FaultPlan::Action::Garbage:
            record.reply = GarbageReply();
            break;
    }
    // Kept before the reply leaves, so a client that has its reply finds it.
    KeepReply(serial, record.reply);
    SendAll(socket, record.reply);
    if (plan.action == FaultPlan::Action::Hold) HoldOpen(socket);
}

bool DevServer::ReadRequest(int socket, std::string& raw) {
    // The protocol has no framing: a request ends where the client stops sending. Whole-
    // looking requests are served at once; others after a short silence.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstByteMilliSec);
    char buf[4096];
    // Checked before each read, so raw can pass the limit by less than one buffer: at 65535 bytes
    // another 4096 may still arrive, giving 69631.
    while (raw.size() < kMaxRequest) {
        if (!raw.empty() && RequestHandler::LooksComplete(raw)) break;
        int timeout = kIdleMilliSec;
        if (raw.empty()) {
            // Recomputed on each turn, so interrupted polls do not extend the time a silent client
            // gets.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            timeout = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int n = poll(fds, 2, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents != 0) return false;
        if (n == 0) {
            if (raw.empty()) continue;
            break;
        }
        const ssize_t got = recv(socket, buf, sizeof(buf), 0);
        // A client that closes its sending side ends the request; whatever came before is still
        // served.
        if (got <= 0) break;
        raw.append(buf, static_cast<size_t>(got));
    }
    return !raw.empty();
}

FaultPlan DevServer::TakeFault(const std::string& code) {
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find(code);
    if (it == m_faults.end() || it->second.empty()) return {};
    FaultPlan plan = it->second.front();
    // The copy above is taken before the count drops. With times 2 the first request leaves 1 and
    // the second removes the plan; with -1 it stays in front and hides later plans until
    // ClearFaults.
    if (it->second.front().times > 0 && --it->second.front().times == 0) it->second.pop_front();
    return plan;
}

bool DevServer::Pause(int milliSec) {
    if (milliSec <= 0) return true;
    pollfd fd{m_wake, POLLIN, 0};
    // Only a full wait makes poll return 0; a readable m_wake returns 1 at once, even if Stop came
    // before the call.
    return poll(&fd, 1, milliSec) == 0;
}

void DevServer::HoldOpen(int socket) {
    char buf[512];
    for (;;) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        // Input is read and thrown away, so that the client's close shows up as a recv of 0. The
        // worker stays occupied until then.
        if (fds[0].revents != 0 && recv(socket, buf, sizeof(buf), 0) <= 0) return;
    }
}

void DevServer::AddFault(const std::string& code, const FaultPlan& plan) {
    std::lock_guard lock(m_mutex);
    m_faults[code].push_back(plan);
}

void DevServer::ClearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

size_t DevServer::Record(const DevRequestRecord& record) {
    size_t serial = 0;
    {
        std::lock_guard lock(m_mutex);
        // The index is set through back() before trimming, so the new record is still there even
        // when the limit is 0.
        m_records.push_back(record);
        // Only codes of four digits are counted: any other text before the first "&" would
        // grow the map with every malformed request.
        if (IsOperationCode(record.code))
            m_records.back().indexOfCode = m_recordedByCode[record.code]++;
        while (m_records.size() > m_limits.kept) m_records.pop_front();
        ++m_recorded;
        serial = m_arrived++;
    }
    m_recordsChanged.notify_all();
    return serial;
}

void DevServer::KeepReply(size_t serial, const std::string& reply) {
    std::lock_guard lock(m_mutex);
    // The record may have left the kept ones, or been cleared, meanwhile.
    const size_t first = m_arrived - m_records.size();
    // Kept serials are consecutive and end at m_arrived - 1. With 300 arrived and 256 kept, first
    // is 44: serial 50 is m_records[6], and serial 10 is gone.
    if (serial >= first && serial < m_arrived) m_records[serial - first].reply = reply;
}

std::vector<DevRequestRecord> DevServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return {m_records.begin(), m_records.end()};
}

size_t DevServer::RequestCount(const std::string& code) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_recordedByCode.find(code);
    return it == m_recordedByCode.end() ? 0 : it->second;
}

std::optional<DevRequestRecord> DevServer::RequestOfCode(const std::string& code,
                                                         size_t index) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_recordedByCode.find(code);
    // This catches an index that has not arrived; a counted one that has dropped out is found
    // missing by the loop below.
    if (it == m_recordedByCode.end() || index >= it->second) return std::nullopt;
    for (const DevRequestRecord& record : m_records)
        if (record.code == code && record.indexOfCode == index) return record;
    return std::nullopt;
}

void DevServer::ClearRequests() {
    std::lock_guard lock(m_mutex);
    // m_arrived is not reset: otherwise a reply still pending from before the clearing could land
    // in a newer request's record.
    m_records.clear();
    m_recorded = 0;
    m_recordedByCode.clear();
}

bool DevServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // m_recorded rises on arrival, before any delay or reply, so a record read right after this
    // returns may still have an empty reply.
    return m_recordsChanged.wait_for(lock, timeout, [&] { return m_recorded >= count; });
}

void DevServer::Log(const std::string& line) {
    const std::string safe = LogSafe(line);
    std::lock_guard lock(m_mutex);
    m_log.push_back(safe);
    while (m_log.size() > m_limits.kept) m_log.pop_front();
    // Called with m_mutex held, so the sink sees lines in their kept order. It must not call Log
    // or another method that locks, as the mutex is not recursive.
    if (m_logSink) m_logSink(safe);
}

std::vector<std::string> DevServer::LogLines() const {
    std::lock_guard lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

void DevServer::SetLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(m_mutex);
    // Since sinks run under the same lock, the old one is no longer running once this returns. An
    // empty function turns the sink off.
    m_logSink = std::move(sink);
}
