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
bool OutOfResources(int nError) {
    return nError == EMFILE || nError == ENFILE || nError == ENOBUFS || nError == ENOMEM;
}

// Control characters and the backslash as "\xNN", cut to kMaxLogLine bytes at a
// character boundary, so a line of the log is one line and bounded.
std::string LogSafe(const std::string& strLine) {
    size_t nLen = strLine.size();
    if (nLen > kMaxLogLine) {
        nLen = kMaxLogLine;
        while (nLen > 0 && (static_cast<unsigned char>(strLine[nLen]) & 0xC0) == 0x80) --nLen;
    }
    std::string strSafe;
    for (size_t i = 0; i < nLen; ++i) {
        const auto c = static_cast<unsigned char>(strLine[i]);
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char sz[5];
            std::snprintf(sz, sizeof(sz), "\\x%02x", c);
            strSafe += sz;
        } else {
            strSafe += static_cast<char>(c);
        }
    }
    if (nLen < strLine.size()) strSafe += "...";
    return strSafe;
}

// What a scripted fault does, for the log; "" for the model's own answer.
std::string FaultText(const CDevScript& script) {
    std::string strText;
    switch (script.eAction) {
        case CDevScript::EAction::Answer:
            strText = script.strReply.empty() ? "" : "fixed reply";
            break;
        case CDevScript::EAction::Close:
            strText = "closed without reply";
            break;
        case CDevScript::EAction::Hold:
            strText = "held open";
            break;
        case CDevScript::EAction::Oversize:
            strText = "oversized reply";
            break;
        case CDevScript::EAction::Garbage:
            strText = "garbage reply";
            break;
    }
    if (script.nDelayMs > 0)
        strText = (strText.empty() ? "" : strText + ", ") + "delayed " +
                  std::to_string(script.nDelayMs) + " ms";
    return strText;
}

std::string OversizeReply(const CDevScript& script) {
    const std::string strUnit = script.strReply.empty() ? "X" : script.strReply;
    std::string strReply = "0000&ok&";
    while (strReply.size() < script.nBytes) strReply += strUnit;
    strReply.resize(script.nBytes);
    return strReply;
}

bool IsOperationCode(const std::string& strCode) {
    return strCode.size() == 4 &&
           std::all_of(strCode.begin(), strCode.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string GarbageReply() {
    static const char sm_bytes[] = "\x01\xfe&^^&\x7fnot a reply\xff&&\x00tail after zero";
    return std::string(sm_bytes, sizeof(sm_bytes) - 1);
}

}  // namespace

std::string CDevServer::DefaultKey() {
    const char* pszKey = std::getenv("TOLVEX_CIPHER_KEY");
    if (pszKey != nullptr && std::strlen(pszKey) == 16) return pszKey;
    return TOLVEX_DEFAULT_CIPHER_KEY;
}

CDevServer::CDevServer(const std::string& strKey, CDevServerLimits limits)
    : m_limits(limits),
      m_cipher(strKey),
      m_handler(m_model, m_cipher, [this](const std::string& s) { Log(s); }) {}

CDevServer::~CDevServer() {
    Stop();
}

bool CDevServer::Start(uint16_t nPort, std::string* pError) {
    auto fail = [&](const std::string& strStep) {
        if (pError != nullptr) *pError = strStep + ": " + std::strerror(errno);
        if (m_nListen != -1) close(m_nListen);
        if (m_nWake != -1) close(m_nWake);
        m_nListen = m_nWake = -1;
        return false;
    };
    if (m_acceptThread.joinable()) return true;
    // Non-blocking: a connection that is reset between poll and accept must not block the
    // accepting thread.
    m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_nListen == -1) return fail("socket");
    const int nOn = 1;
    setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(nPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_nListen, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
        return fail("bind 127.0.0.1");
    if (listen(m_nListen, 64) != 0) return fail("listen");
    socklen_t nLen = sizeof(addr);
    getsockname(m_nListen, reinterpret_cast<sockaddr*>(&addr), &nLen);
    m_nPort = ntohs(addr.sin_port);
    m_nWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nWake == -1) return fail("eventfd");

    const size_t nWorkers =
        m_pool.Start(m_limits.nWorkers, [this](int nSocket) { Serve(nSocket); });
    if (nWorkers == 0) {
        errno = EAGAIN;
        return fail("worker threads");
    }
    if (nWorkers < m_limits.nWorkers) {
        Log("devserver: " + std::to_string(nWorkers) + " of " + std::to_string(m_limits.nWorkers) +
            " worker threads started");
    }
    try {
        m_acceptThread = std::thread([this] { AcceptLoop(); });
    } catch (const std::system_error& e) {
        m_pool.Stop();
        errno = e.code().value();
        return fail("accepting thread");
    }
    return true;
}

void CDevServer::Stop() {
    if (!m_acceptThread.joinable()) return;
    const uint64_t nOne = 1;
    if (write(m_nWake, &nOne, sizeof(nOne)) != sizeof(nOne)) std::abort();
    m_pool.Stop();
    m_acceptThread.join();
    close(m_nListen);
    close(m_nWake);
    m_nListen = m_nWake = -1;
}

void CDevServer::AcceptLoop() {
    int nBackOff = 0;  // milliseconds; 0 while accepting works
    while (m_pool.WaitForIdleWorker()) {
        pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_nWake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int nSocket = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (nSocket == -1) {
            // The connection stays in the backlog; retrying at once would only spin.
            if (OutOfResources(errno)) {
                if (nBackOff == 0) {
                    Log(std::string("devserver: cannot accept (") + std::strerror(errno) +
                        "), waiting for connections to end");
                }
                nBackOff = nBackOff == 0 ? kFirstBackOffMilliSec
                                         : std::min(2 * nBackOff, kLastBackOffMilliSec);
                if (!Pause(nBackOff)) return;
            }
            continue;
        }
        nBackOff = 0;
        timeval tv{5, 0};  // a client that stops reading must not block the server
        setsockopt(nSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        m_pool.Hand(nSocket);
    }
}

void CDevServer::Serve(int nSocket) {
    try {
        ServeRequest(nSocket);
    } catch (const std::bad_alloc&) {
        Log("devserver: connection dropped: out of memory");
    }
    close(nSocket);
}

void CDevServer::ServeRequest(int nSocket) {
    std::string strRaw;
    if (!ReadRequest(nSocket, strRaw)) return;
    CDevRequestRecord record = m_handler.Decode(strRaw);
    // Recorded as it arrives, before any delay: a flow sees a request the server is still
    // holding back its answer to.
    const size_t nSerial = Record(record);
    Log("devserver: request " + record.strCode + " received (" + std::to_string(strRaw.size()) +
        " bytes)");
    const CDevScript script = TakeScript(record.strCode);
    if (const std::string strFault = FaultText(script); !strFault.empty())
        Log("devserver: fault on " + record.strCode + ": " + strFault);
    if (!Pause(script.nDelayMs)) return;
    switch (script.eAction) {
        case CDevScript::EAction::Answer:
            record.strReply = script.strReply.empty() ? m_handler.Answer(record) : script.strReply;
            break;
        case CDevScript::EAction::Close:
            break;
        case CDevScript::EAction::Hold:
            record.strReply = script.strReply;
            break;
        case CDevScript::EAction::Oversize:
            record.strReply = OversizeReply(script);
            break;
        case CDevScript::EAction::Garbage:
            record.strReply = GarbageReply();
            break;
    }
    // Kept before the reply leaves, so a client that has its reply finds it.
    KeepReply(nSerial, record.strReply);
    SendAll(nSocket, record.strReply);
    if (script.eAction == CDevScript::EAction::Hold) HoldOpen(nSocket);
}

bool CDevServer::ReadRequest(int nSocket, std::string& strRaw) {
    // The protocol has no framing: a request ends where the client stops sending. Whole-
    // looking requests are served at once; others after a short silence.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstByteMilliSec);
    char buf[4096];
    while (strRaw.size() < kMaxRequest) {
        if (!strRaw.empty() && CRequestHandler::LooksComplete(strRaw)) break;
        int nTimeout = kIdleMilliSec;
        if (strRaw.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            nTimeout = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{nSocket, POLLIN, 0}, {m_nWake, POLLIN, 0}};
        const int n = poll(fds, 2, nTimeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents != 0) return false;
        if (n == 0) {
            if (strRaw.empty()) continue;
            break;
        }
        const ssize_t nRead = recv(nSocket, buf, sizeof(buf), 0);
        if (nRead <= 0) break;
        strRaw.append(buf, static_cast<size_t>(nRead));
    }
    return !strRaw.empty();
}

CDevScript CDevServer::TakeScript(const std::string& strCode) {
    std::lock_guard lock(m_mutex);
    auto it = m_mapScripts.find(strCode);
    if (it == m_mapScripts.end() || it->second.empty()) return {};
    CDevScript script = it->second.front();
    if (it->second.front().nTimes > 0 && --it->second.front().nTimes == 0) it->second.pop_front();
    return script;
}

bool CDevServer::Pause(int nMilliSec) {
    if (nMilliSec <= 0) return true;
    pollfd fd{m_nWake, POLLIN, 0};
    return poll(&fd, 1, nMilliSec) == 0;
}

void CDevServer::HoldOpen(int nSocket) {
    char buf[512];
    for (;;) {
        pollfd fds[2] = {{nSocket, POLLIN, 0}, {m_nWake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if (fds[0].revents != 0 && recv(nSocket, buf, sizeof(buf), 0) <= 0) return;
    }
}

void CDevServer::Script(const std::string& strCode, const CDevScript& script) {
    std::lock_guard lock(m_mutex);
    m_mapScripts[strCode].push_back(script);
}

void CDevServer::ClearScripts() {
    std::lock_guard lock(m_mutex);
    m_mapScripts.clear();
}

size_t CDevServer::Record(const CDevRequestRecord& record) {
    size_t nSerial = 0;
    {
        std::lock_guard lock(m_mutex);
        m_records.push_back(record);
        // Only codes of four digits are counted: any other text before the first "&" would
        // grow the map with every malformed request.
        if (IsOperationCode(record.strCode))
            m_records.back().nIndexOfCode = m_mapRecordedByCode[record.strCode]++;
        while (m_records.size() > m_limits.nKept) m_records.pop_front();
        ++m_nRecorded;
        nSerial = m_nArrived++;
    }
    m_cvRecords.notify_all();
    return nSerial;
}

void CDevServer::KeepReply(size_t nSerial, const std::string& strReply) {
    std::lock_guard lock(m_mutex);
    // The record may have left the kept ones, or been cleared, meanwhile.
    const size_t nFirst = m_nArrived - m_records.size();
    if (nSerial >= nFirst && nSerial < m_nArrived) m_records[nSerial - nFirst].strReply = strReply;
}

std::vector<CDevRequestRecord> CDevServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return {m_records.begin(), m_records.end()};
}

size_t CDevServer::RequestCount(const std::string& strCode) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_mapRecordedByCode.find(strCode);
    return it == m_mapRecordedByCode.end() ? 0 : it->second;
}

std::optional<CDevRequestRecord> CDevServer::RequestOfCode(const std::string& strCode,
                                                           size_t nIndex) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_mapRecordedByCode.find(strCode);
    if (it == m_mapRecordedByCode.end() || nIndex >= it->second) return std::nullopt;
    for (const CDevRequestRecord& record : m_records)
        if (record.strCode == strCode && record.nIndexOfCode == nIndex) return record;
    return std::nullopt;
}

void CDevServer::ClearRequests() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
    m_nRecorded = 0;
    m_mapRecordedByCode.clear();
}

bool CDevServer::WaitForRequests(size_t nCount, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_cvRecords.wait_for(lock, timeout, [&] { return m_nRecorded >= nCount; });
}

void CDevServer::Log(const std::string& strLine) {
    const std::string strSafe = LogSafe(strLine);
    std::lock_guard lock(m_mutex);
    m_log.push_back(strSafe);
    while (m_log.size() > m_limits.nKept) m_log.pop_front();
    if (m_logSink) m_logSink(strSafe);
}

std::vector<std::string> CDevServer::LogLines() const {
    std::lock_guard lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

void CDevServer::SetLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(m_mutex);
    m_logSink = std::move(sink);
}
