/*
 * Gives the background-work tests a controlled setting: a loopback server with scripted replies,
 * an engine that moves only when stepped, and replaceable sleep and time sources. A test stores a
 * continuation in a slot, launches a worker and steps the engine on its own thread until the
 * continuation has run. Sleeps are either written to the log, where AttemptTrace lines them up
 * with the sends, or held in SimulatedTime until the test releases them. The simulated clock, the
 * notification list and the engine are shared by the whole process and are not destroyed.
 */
#include "tests/work/WorkTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/engine/loop/UiEngine.h"
#include "platform/log/PlatformLog.h"
#include "protocol/ServerEnv.h"
#include "tests/support/ServerOnLoopback.h"
#include "util/TimeSource.h"
#include "work/WorkSleep.h"

namespace {

// Bounds that only guard against hangs.
constexpr auto kHangBound = std::chrono::seconds(60);

bool StartsWith(const std::string& str, const char* szPrefix) {
    return str.rfind(szPrefix, 0) == 0;
}

}  // namespace

// WorkerLines and AttemptTrace recognise sleeps by the "test sleep" prefix, so the wording must
// stay in step with them.
void RecordingSleep(std::chrono::nanoseconds duration) {
    PlatformLog("test sleep %lldns", static_cast<long long>(duration.count()));
}

int ClosedLoopbackPort() {
    // Bind to a free port and close it again: nothing listens there afterwards.
    const int nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then writes the chosen one back into
    // addr.
    addr.sin_port = 0;
    socklen_t nLength = sizeof(addr);
    if (nSocket < 0 || ::bind(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::getsockname(nSocket, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0) {
        ADD_FAILURE() << "no loopback port: " << std::strerror(errno);
    }
    ::close(nSocket);
    return ntohs(addr.sin_port);
}

// ---- SimulatedTime

SimulatedTime& SimulatedTime::Instance() {
    static SimulatedTime* pInstance = new SimulatedTime();
    return *pInstance;
}

// Clears the counters too, so a release left over from an earlier test cannot end the first sleep
// of this one.
void SimulatedTime::Install(std::int64_t nEpochSeconds) {
    {
        std::lock_guard lock(m_mutex);
        m_nNowMicros = nEpochSeconds * 1'000'000;
        m_nSleeping = 0;
        m_nReleases = 0;
    }
    // The clock source locks m_mutex itself, so code that holds m_mutex must not ask for the time
    // through it.
    SetTimeSource([] {
        SimulatedTime& self = Instance();
        std::lock_guard lock(self.m_mutex);
        return std::chrono::system_clock::time_point(std::chrono::microseconds(self.m_nNowMicros));
    });
    SetWorkSleeper(&SimulatedTime::Sleep);
}

// Goes back to the recording sleeper that SetUp installs, so the rest of the test still does not
// really wait.
void SimulatedTime::Uninstall() {
    SetWorkSleeper(&RecordingSleep);
    SetTimeSource({});
}

std::int64_t SimulatedTime::Now() const {
    std::lock_guard lock(m_mutex);
    return m_nNowMicros / 1'000'000;
}

void SimulatedTime::Jump(std::int64_t nSeconds) {
    std::lock_guard lock(m_mutex);
    m_nNowMicros += nSeconds * 1'000'000;
}

// Runs on the sleeping thread and blocks until a release is available, then uses up exactly one. A
// sleep of one second begun at 100 s leaves the clock at 101 s once released, however long the
// real wait was.
void SimulatedTime::Sleep(std::chrono::nanoseconds duration) {
    SimulatedTime& self = Instance();
    std::unique_lock lock(self.m_mutex);
    ++self.m_nSleeping;
    self.m_cv.notify_all();
    self.m_cv.wait(lock, [&] { return self.m_nReleases > 0; });
    --self.m_nReleases;
    --self.m_nSleeping;
    self.m_nNowMicros += std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    self.m_cv.notify_all();
}

bool SimulatedTime::WaitSleeping() {
    std::unique_lock lock(m_mutex);
    // A pending release means that the sleeper counted here is about to leave, so it does not
    // count as sleeping.
    return m_cv.wait_for(lock, kHangBound, [&] { return m_nSleeping > 0 && m_nReleases == 0; });
}

bool SimulatedTime::Release() {
    std::unique_lock lock(m_mutex);
    ++m_nReleases;
    m_cv.notify_all();
    // The old sleeper must first take the release, and then a thread must sleep again. After a
    // worker's last sleep this would wait out the whole bound and return false; ReleaseNoWait is
    // for that case.
    return m_cv.wait_for(lock, kHangBound, [&] { return m_nReleases == 0 && m_nSleeping > 0; });
}

void SimulatedTime::ReleaseNoWait() {
    std::lock_guard lock(m_mutex);
    ++m_nReleases;
    m_cv.notify_all();
}

// ---- NotiRecorder

namespace {

std::mutex s_notiMutex;
// Callers must hold s_notiMutex while they use the returned reference.
std::vector<NotiRecorder::Noti>& Notis() {
    static auto* pNotis = new std::vector<NotiRecorder::Noti>();
    return *pNotis;
}

}  // namespace

void NotiRecorder::Record(const char* text1, const char* text2, const char* text3) {
    std::lock_guard lock(s_notiMutex);
    Notis().push_back({text1, text2, text3});
}

std::vector<NotiRecorder::Noti> NotiRecorder::All() const {
    std::lock_guard lock(s_notiMutex);
    return Notis();
}

void NotiRecorder::Clear() {
    std::lock_guard lock(s_notiMutex);
    Notis().clear();
}

// ---- WorkTest

namespace {

// One engine for the test process, as in the application: g_pUiEngine is set once and never
// changes, and the engine outlives every detached thread that may still be leaving it.
engine::UiEngine& TestEngine() {
    static auto* pEngine = new engine::UiEngine(engine::AudioEngine::Output::kSilent);
    return *pEngine;
}

}  // namespace

// Steps before it checks, so at least one frame runs even if fnDone already holds. Posted
// continuations run inside Step, on the calling thread.
bool WorkTest::StepUntil(const std::function<bool()>& fnDone) {
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    for (;;) {
        TestEngine().Step(1.0f / 60);
        if (fnDone()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WorkTest::StepFrames(int nFrames) {
    for (int i = 0; i < nFrames; ++i) TestEngine().Step(1.0f / 60);
}

bool WorkTest::EndRequested() const {
    return TestEngine().IsEndRequested();
}

void WorkTest::SetUp() {
    ResetSharedState();
    SetWorkSleeper(&RecordingSleep);
    ASSERT_TRUE(StartOnLoopback(m_server));
    if (!g_pUiEngine) g_pUiEngine = &TestEngine();
}

void WorkTest::TearDown() {
    m_server.Stop();
    SetWorkSleeper(nullptr);
}

void WorkTest::Reply(const std::string& strOp, const std::string& strReply) {
    m_server.AddFault(strOp, FaultPlan::Reply(strReply));
}

void WorkTest::CloseWithoutReply(const std::string& strOp) {
    m_server.AddFault(strOp, FaultPlan::CloseWithoutReply());
}

std::vector<std::string> WorkTest::Requests(const std::string& strOp) const {
    std::vector<std::string> vtTexts;
    for (const DevRequestRecord& record : m_server.Requests())
        if (record.code == strOp) vtTexts.push_back(record.text);
    return vtTexts;
}

// Since nothing is stepped, no posted continuation can run meanwhile. fnDone is polled while
// workers run, so it should read atomics or take the lock.
bool WorkTest::WaitFor(const std::function<bool()>& fnDone) {
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    while (!fnDone()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void WorkTest::StoreContinuation(Continuation& slot, Continuation fnCall) {
    std::lock_guard lock(g_mutexApp);
    slot = std::move(fnCall);
}

// The lambda shares ownership of the counter, so a copy still held by a slot or a worker stays
// valid after the test body ends.
void WorkTest::StoreCounting(Continuation& slot, std::shared_ptr<std::atomic<int>> pRuns) {
    StoreContinuation(slot, [pRuns] { ++*pRuns; });
}

int WorkTest::LaunchAndWait(Continuation& slot, const std::function<void()>& fnLaunch) {
    int nRuns = 0;
    // Stays -1 if the continuation never ran, which sets that case apart from a worker's result of
    // 0.
    int nResultType = -1;
    StoreContinuation(slot, [&] {
        ++nRuns;
        std::lock_guard lock(g_mutexApp);
        nResultType = g_nResultType;
    });
    fnLaunch();
    EXPECT_TRUE(StepUntil([&] { return nRuns > 0; })) << "the continuation never ran";
    StepFrames(5);
    EXPECT_EQ(nRuns, 1);
    // The slot keeps this run's continuation, which refers to this frame: empty it.
    StoreContinuation(slot, nullptr);
    return nResultType;
}

std::vector<std::string> WorkTest::WorkerLines() const {
    std::vector<std::string> vtLines;
    for (const std::string& strLine : m_log.Lines()) {
        if (StartsWith(strLine, "CSocketProcess::") || StartsWith(strLine, "test sleep")) continue;
        vtLines.push_back(strLine);
    }
    return vtLines;
}

std::vector<std::string> WorkTest::AttemptTrace() const {
    std::vector<std::string> vtTrace;
    for (const std::string& strLine : m_log.Lines()) {
        // The line is logged even when the connection is refused, so failed attempts count: three
        // attempts on a closed port give send, sleep, send, sleep, send.
        if (StartsWith(strLine, "CSocketProcess::SendAndRecv Send len(")) vtTrace.push_back("send");
        if (StartsWith(strLine, "test sleep")) vtTrace.push_back("sleep");
    }
    return vtTrace;
}
