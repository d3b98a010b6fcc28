#include "devserver/DevServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxRequest = 64 * 1024;
constexpr int kIdleMilliSec = 50;          // a request that does not look whole ends here
constexpr int kFirstByteMilliSec = 10000;  // a silent client is dropped after this

void SendAll(int nSocket, const std::string& strData) {
    size_t nSent = 0;
    while (nSent < strData.size()) {
        const ssize_t n =
            send(nSocket, strData.data() + nSent, strData.size() - nSent, MSG_NOSIGNAL);
        if (n <= 0) return;
        nSent += static_cast<size_t>(n);
    }
}

std::string OversizeReply(const CDevScript& script) {
    const std::string strUnit = script.strReply.empty() ? "X" : script.strReply;
    std::string strReply = "0000&ok&";
    while (strReply.size() < script.nBytes) strReply += strUnit;
    strReply.resize(script.nBytes);
    return strReply;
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

CDevServer::CDevServer(const std::string& strKey)
    : m_cipher(strKey), m_handler(m_model, m_cipher, [this](const std::string& s) { Log(s); }) {}

CDevServer::~CDevServer() {
    Stop();
}

bool CDevServer::Start(uint16_t nPort, std::string* pError) {
    auto fail = [&](const char* pszStep) {
        if (pError != nullptr) *pError = std::string(pszStep) + ": " + std::strerror(errno);
        if (m_nListen != -1) close(m_nListen);
        m_nListen = -1;
        return false;
    };
    if (m_acceptThread.joinable()) return true;
    m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void CDevServer::Stop() {
    if (!m_acceptThread.joinable()) return;
    const uint64_t nOne = 1;
    if (write(m_nWake, &nOne, sizeof(nOne)) != sizeof(nOne)) std::abort();
    m_acceptThread.join();
    std::vector<std::unique_ptr<CConnection>> vtConnections;
    {
        std::lock_guard lock(m_mutex);
        vtConnections.swap(m_vtConnections);
    }
    for (auto& pConnection : vtConnections) pConnection->thread.join();
    close(m_nListen);
    close(m_nWake);
    m_nListen = m_nWake = -1;
}

void CDevServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_nWake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int nSocket = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (nSocket == -1) continue;
        timeval tv{5, 0};  // a client that stops reading must not block the server
        setsockopt(nSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        std::lock_guard lock(m_mutex);
        ReapLocked();
        auto pConnection = std::make_unique<CConnection>();
        pConnection->nSocket = nSocket;
        CConnection* pRaw = pConnection.get();
        m_vtConnections.push_back(std::move(pConnection));
        pRaw->thread = std::thread([this, pRaw] { Serve(pRaw); });
    }
}

void CDevServer::ReapLocked() {
    for (auto it = m_vtConnections.begin(); it != m_vtConnections.end();) {
        if ((*it)->bDone) {
            (*it)->thread.join();
            it = m_vtConnections.erase(it);
        } else {
            ++it;
        }
    }
}

void CDevServer::Serve(CConnection* pConnection) {
    const int nSocket = pConnection->nSocket;
    std::string strRaw;
    if (ReadRequest(nSocket, strRaw)) {
        CDevRequestRecord record = m_handler.Decode(strRaw);
        const CDevScript script = TakeScript(record.strCode);
        if (Pause(script.nDelayMs)) {
            switch (script.eAction) {
                case CDevScript::EAction::Answer:
                    record.strReply =
                        script.strReply.empty() ? m_handler.Answer(record) : script.strReply;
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
            // Recorded before the reply leaves, so a client that has its reply finds it.
            Record(record);
            SendAll(nSocket, record.strReply);
            if (script.eAction == CDevScript::EAction::Hold) HoldOpen(nSocket);
        }
    }
    close(nSocket);
    std::lock_guard lock(m_mutex);
    pConnection->bDone = true;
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

void CDevServer::Record(const CDevRequestRecord& record) {
    {
        std::lock_guard lock(m_mutex);
        m_vtRecords.push_back(record);
    }
    m_cvRecords.notify_all();
}

std::vector<CDevRequestRecord> CDevServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_vtRecords;
}

void CDevServer::ClearRequests() {
    std::lock_guard lock(m_mutex);
    m_vtRecords.clear();
}

bool CDevServer::WaitForRequests(size_t nCount, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_cvRecords.wait_for(lock, timeout, [&] { return m_vtRecords.size() >= nCount; });
}

void CDevServer::Log(const std::string& strLine) {
    std::lock_guard lock(m_mutex);
    m_vtLog.push_back(strLine);
    if (m_logSink) m_logSink(strLine);
}

std::vector<std::string> CDevServer::LogLines() const {
    std::lock_guard lock(m_mutex);
    return m_vtLog;
}

void CDevServer::SetLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(m_mutex);
    m_logSink = std::move(sink);
}
