// Launch through the Java host, and the background and foreground hooks: the toast, the
// watcher armed and disarmed, the refresh on return, the call to a requester, a repeated
// start-up. The development server runs in this process on loopback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "devserver/DevServer.h"
#include "devserver/PasswordHash.h"
#include "platform/engine/loop/Application.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "platform/jni/JniLocalRef.h"
#include "platform/jni/JniVm.h"
#include "protocol/ServerEnv.h"
#include "screen/Tolvex.h"
#include "tests/engine/TempFolder.h"
#include "tests/jni/JvmHost.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ServerOnLoopback.h"
#include "work/SharedState.h"

namespace {

constexpr const char* kHost = "com/tolvex/app/HostActivity";
constexpr const char* kBackgroundToast = "음성홍보시스템이 백그라운드로 동작중입니다.";
constexpr auto kHangBound = std::chrono::seconds(30);

class AppLifecycleTest : public ::testing::Test {
protected:
    // The engine the host starts lives for the process and keeps the data folder it started
    // with, so the folder is the suite's: one per test would be made again by the engine
    // after its test removed it, and left behind.
    static void SetUpTestSuite() { s_pData = new TempFolder; }
    static void TearDownTestSuite() {
        delete s_pData;
        s_pData = nullptr;
    }
    void SetUp() override {
        ::setenv("TOLVEX_DATA_DIR", s_pData->Path().c_str(), 1);
        ::setenv("TOLVEX_AUDIO", "silent", 1);
        m_env = JvmHost::Start();
        JvmHost::ClearCalls();
        DevAccount account;
        account.userId = "op1";
        account.passwordHash = HashPassword("pw-123");
        account.state = 1;
        account.transferNum = "0212345678";
        account.threadInterval = 0;  // the watcher polls every second in the background
        account.notiLimitCount = 1000;
        account.passLimitTime = 100000;
        m_server.Model().AddAccount(account);
        m_server.Model().SetVersions({g_pSrvEnv->m_szAppVersionName});
        ASSERT_TRUE(StartOnLoopback(m_server));
    }
    void TearDown() override {
        g_bGlobalThreadEnable = false;
        CallHost("shutDown");  // every worker of the scenario has ended
        m_server.Stop();
    }

    void CallHost(const char* pszMethod) {
        const JniLocalRef<jclass> host = JniVm::FindClass(m_env, kHost);
        ASSERT_TRUE(host);
        if (std::string(pszMethod) == "onCreate") {
            const jmethodID ctor = m_env->GetMethodID(host.Get(), "<init>", "()V");
            const JniLocalRef<jobject> activity(m_env, m_env->NewObject(host.Get(), ctor));
            m_env->CallVoidMethod(activity.Get(),
                                  m_env->GetMethodID(host.Get(), "onCreate", "()V"));
        } else {
            m_env->CallStaticVoidMethod(host.Get(),
                                        m_env->GetStaticMethodID(host.Get(), pszMethod, "()V"));
        }
        ASSERT_FALSE(m_env->ExceptionCheck());
    }
    void StartUp() {
        CallHost("onCreate");
        CallHost("startUp");
        ASSERT_NE(Engine(), nullptr);
    }

    static engine::UiEngine* Engine() { return engine::UiEngine::GetInstance(); }
    static engine::Node* Node(const char* pszName) {
        return Engine()->GetRunningScene() ? Engine()->GetRunningScene()->FindNodeByName(pszName)
                                           : nullptr;
    }
    static engine::Node* Child(const char* pszParent, const char* pszName) {
        engine::Node* pParent = Node(pszParent);
        return pParent ? pParent->GetChildByName(pszName) : nullptr;
    }
    static void Tap(engine::Node* pNode) {
        ASSERT_NE(pNode, nullptr);
        Engine()->GetRunningScene()->RefreshLayout();
        Engine()->GetTouchDispatcher().Tap(pNode->GetWorldBoundingBox().Center());
    }
    static bool StepUntil(const std::function<bool()>& fnDone) {
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        while (!fnDone()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Engine()->Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static void Advance(float fSeconds) {
        for (int i = 0; i < static_cast<int>(fSeconds * 60); ++i) Engine()->Step(1.0f / 60);
    }
    size_t Count(const std::string& strCode) const {
        size_t nCount = 0;
        for (const DevRequestRecord& record : m_server.Requests()) nCount += record.code == strCode;
        return nCount;
    }
    static std::vector<std::string> HostCalls(const std::string& strMethod) {
        std::vector<std::string> vtArgs;
        for (const JvmHost::Call& call : JvmHost::Calls())
            if (call.method == strMethod) vtArgs.push_back(call.args.empty() ? "" : call.args[0]);
        return vtArgs;
    }
    static bool Active() {
        std::lock_guard lock(g_mutexApp);
        return g_bTolvexActive;
    }
    static std::string Text(const char* pszName) {
        auto* pText = dynamic_cast<engine::Text*>(Child("panel_tolvex", pszName));
        return pText ? pText->GetString() : "<none>";
    }
    // The rows of a request list, top first, and how many of them carry a call button.
    static std::vector<std::string> Rows(const char* pszList) {
        std::vector<std::string> vtNames;
        for (engine::Node* pItem : dynamic_cast<engine::ListView*>(Node(pszList))->GetItems())
            vtNames.push_back(pItem->GetName());
        return vtNames;
    }
    static size_t CallButtons(const char* pszList) {
        size_t nButtons = 0;
        for (engine::Node* pItem : dynamic_cast<engine::ListView*>(Node(pszList))->GetItems())
            nButtons += pItem->GetChildByName("bt_call") != nullptr;
        return nButtons;
    }
    static bool MessageShown() {
        engine::Node* pBox = Node("panel_popup_msg")->GetChildByTag(0);
        return pBox && pBox->GetPosition() == engine::Vec2{0, 0};
    }

    bool ReachLogin() {
        return StepUntil([] {
            engine::Node* pLogin = Node("panel_login");
            return pLogin && pLogin->GetPosition() == engine::Vec2{0, 0} &&
                   !Node("panel_no_touch")->IsVisible();
        });
    }
    // Launch, login, and the notice closed: the service screen fades in.
    void CloseTheNotice() {
        StartUp();
        ASSERT_TRUE(ReachLogin());
        dynamic_cast<engine::TextField*>(Node("txt_input_user_id"))->SetString("op1");
        dynamic_cast<engine::TextField*>(Node("txt_input_pw"))->SetString("pw-123");
        Tap(Node("bt_login"));
        ASSERT_TRUE(StepUntil([] {
            engine::Node* pNotice = Node("panel_notice");
            return pNotice && pNotice->GetPosition() == engine::Vec2{0, 0} &&
                   !Node("panel_no_touch")->IsVisible();
        }));
        Tap(Child("panel_notice", "bt_ok"));
    }
    void OpenServiceScreen() {
        CloseTheNotice();
        ASSERT_TRUE(StepUntil([] { return g_pTolvex && g_pTolvex->IsScheduled("RefreshTime"); }));
        Advance(0.2f);  // the spinner shrinks away
    }
    // Three pending requests; the application goes away and comes back while the service
    // screen fades in, or while its full load is on its way. Each request is one row, and
    // the screen stays locked until the load has landed.
    void ReturnWhileTheServiceScreenLoads(bool bLoadOnItsWay) {
        std::vector<std::string> vtKeys;
        for (const char* pszNum : {"01011112222", "01033334444", "01055556666"})
            vtKeys.push_back(m_server.Model().AddPendingRequest("op1", pszNum, 5));
        std::sort(vtKeys.begin(), vtKeys.end());
        // The load's pending list waits, after its state query has been answered.
        if (bLoadOnItsWay) m_server.AddFault("0205", FaultPlan::Delay(600).Times(1));
        CloseTheNotice();
        ASSERT_TRUE(StepUntil([&] { return bLoadOnItsWay ? Count("0202") == 1 : Active(); }));
        Engine()->EnterBackground();
        Engine()->EnterForeground();
        bool bUnlockedBeforeTheLoad = false;
        ASSERT_TRUE(StepUntil([&] {
            if (Node("panel_no_touch")->IsVisible()) return false;
            bUnlockedBeforeTheLoad = Count("0206") == 0;
            return true;
        }));
        EXPECT_FALSE(bUnlockedBeforeTheLoad);
        // Settled: the load has landed, and whatever follows it as well.
        ASSERT_TRUE(StepUntil([&] { return Count("0206") == 1; }));
        for (int i = 0; i < 30; ++i) {
            Engine()->Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(StepUntil([] {
            return g_pTolvex->IsScheduled("RefreshTime") && !g_pTolvex->IsRefreshRunning();
        }));
        Advance(0.2f);
        EXPECT_EQ(Rows("list_request"), vtKeys);
        EXPECT_EQ(CallButtons("list_request"), 3u);
        EXPECT_EQ(Text("txt_call_request_count"), "3");
        // A load on its way at the return may carry older figures: one refresh follows it.
        EXPECT_EQ(Count("0202"), bLoadOnItsWay ? 2u : 1u);
    }

    JNIEnv* m_env = nullptr;
    static inline TempFolder* s_pData = nullptr;
    DevServer m_server;
    LogCapture m_log;
};

TEST_F(AppLifecycleTest, TheJavaHostLaunchesTheApplicationAndItsVersionCheckReachesTheServer) {
    // Before the device data: said so, and the defaults stand.
    CallHost("startUp");
    EXPECT_TRUE(m_log.Contains("startUp: no device data from the host yet; the defaults stand"));
    engine::UiEngine* pEngine = Engine();
    ASSERT_NE(pEngine, nullptr);
    EXPECT_EQ(g_pUiEngine, pEngine);
    EXPECT_EQ(g_pUserKey, &pEngine->GetKeyValueStore());
    EXPECT_FALSE(g_bGlobalThreadEnable);
    EXPECT_EQ(pEngine->GetAnimationInterval(), 1.0f / 60);
    ASSERT_NE(pEngine->GetView(), nullptr);
    EXPECT_EQ(pEngine->GetView()->GetTitle(), "TOLVEX");
    EXPECT_EQ(pEngine->GetView()->GetDesignResolutionSize(), (engine::Size{1080, 1920}));
    EXPECT_EQ(engine::View::GetContextAttributes(), engine::ContextAttributes{});
    ASSERT_NE(g_pTolvex, nullptr);
    EXPECT_TRUE(ReachLogin());
    EXPECT_EQ(Count("0001"), 1u);
}

TEST_F(AppLifecycleTest, BackgroundBeforeTheServiceScreenOnlyPausesAndSaysSo) {
    StartUp();
    ASSERT_TRUE(ReachLogin());
    const size_t nStates = Count("0202");
    Engine()->EnterBackground();
    EXPECT_TRUE(Engine()->IsLoopStopped());
    EXPECT_EQ(HostCalls("sendToast"), std::vector<std::string>{kBackgroundToast});
    EXPECT_FALSE(g_bGlobalThreadEnable);
    // A second background in a row is as harmless as the first.
    Engine()->EnterBackground();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Engine()->EnterForeground();
    EXPECT_FALSE(Engine()->IsLoopStopped());
    Advance(1.0f);
    EXPECT_EQ(Count("0202"), nStates);
    EXPECT_TRUE(ReachLogin());
}

TEST_F(AppLifecycleTest, TheWatcherPollsInTheBackgroundAndTheReturnRefreshesAtOnce) {
    OpenServiceScreen();
    const size_t nBefore = Count("0202");
    Engine()->EnterBackground();
    {
        CMyTime now = CMyTime::GetCurrentTimeEx();
        std::lock_guard lock(g_mutexApp);
        EXPECT_LE(std::abs(g_beforeTime.GetIntervalSecond(now)), 2);
    }
    EXPECT_TRUE(g_bGlobalThreadEnable);
    // Polls while the screen does not step at all.
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    while (Count("0202") < nBefore + 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(Count("0202"), nBefore + 2);

    Engine()->EnterForeground();
    EXPECT_FALSE(g_bGlobalThreadEnable);
    ASSERT_TRUE(g_pTolvex->IsRefreshRunning());
    ASSERT_TRUE(StepUntil([] { return !g_pTolvex->IsRefreshRunning(); }));
    // Disarmed: at most the poll already under way, then silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const size_t nSettled = Count("0202");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Count("0202"), nSettled);
}

TEST_F(AppLifecycleTest, AForegroundDuringARefreshStartsNoSecondOneBesideIt) {
    OpenServiceScreen();
    m_server.AddFault("0202", FaultPlan::Delay(800).Times(1));
    const size_t nBefore = Count("0202");
    g_pTolvex->RefreshTimeAndAddData();
    Engine()->EnterBackground();
    Engine()->EnterForeground();
    // Only the delayed one is on its way (the server counts it as it arrives): a second
    // beside it would have arrived by now.
    for (int i = 0; i < 20; ++i) {
        Engine()->Step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Count("0202"), nBefore + 1);
    EXPECT_TRUE(g_pTolvex->IsRefreshRunning());
    // It may carry figures from before the return: one more follows once it has landed.
    ASSERT_TRUE(StepUntil([] { return !g_pTolvex->IsRefreshRunning(); }));
    Advance(0.5f);
    EXPECT_EQ(Count("0202"), nBefore + 2);
    EXPECT_FALSE(Node("panel_circle_progress")->IsVisible());
}

TEST_F(AppLifecycleTest, AReturnAfterARefreshLandedInTheBackgroundShowsFiguresFetchedAfterIt) {
    OpenServiceScreen();
    ASSERT_EQ(Text("txt_money"), "0");
    g_pTolvex->RefreshTimeAndAddData();
    Engine()->EnterBackground();
    CallHost("shutDown");  // the refresh has handed over: its result waits in the stopped loop
    m_server.Model().EditAccount("op1", [](DevAccount& account) { account.money = 777000; });
    Engine()->EnterForeground();
    ASSERT_TRUE(StepUntil([] { return !g_pTolvex->IsRefreshRunning(); }));
    Advance(0.2f);
    EXPECT_EQ(Text("txt_money"), "777,000");
    EXPECT_FALSE(Node("panel_no_touch")->IsVisible());
    EXPECT_FALSE(Node("panel_circle_progress")->IsVisible());
}

TEST_F(AppLifecycleTest, AReturnWhileTheServiceScreenFadesInLeavesEachRequestOnce) {
    ReturnWhileTheServiceScreenLoads(false);
}

TEST_F(AppLifecycleTest, AReturnWhileTheFullLoadIsOnItsWayLeavesEachRequestOnce) {
    ReturnWhileTheServiceScreenLoads(true);
}

TEST_F(AppLifecycleTest, AReturnBehindTheFinalMessageStartsNoRefresh) {
    OpenServiceScreen();
    m_server.AddFault("0210", FaultPlan::Reply("9999&at work"));
    Tap(Node("bt_promote_refresh"));
    ASSERT_TRUE(StepUntil([] { return MessageShown(); }));
    const size_t nStates = Count("0202");
    Engine()->EnterBackground();
    Engine()->EnterForeground();
    EXPECT_FALSE(g_pTolvex->IsRefreshRunning());
    // Nor later: the application is ending.
    for (int i = 0; i < 25; ++i) {
        Advance(1.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Count("0202"), nStates);
    EXPECT_EQ(HostCalls("sendToast"), std::vector<std::string>{kBackgroundToast});
    EXPECT_TRUE(MessageShown());
}

TEST_F(AppLifecycleTest, EachEntryIntoTheBackgroundSetsTheReferenceTimeAnew) {
    OpenServiceScreen();
    Engine()->EnterBackground();
    Engine()->EnterForeground();
    ASSERT_TRUE(StepUntil([] { return !g_pTolvex->IsRefreshRunning(); }));
    {
        // As if the first entry were long past: only the next entry brings it forward.
        std::lock_guard lock(g_mutexApp);
        g_beforeTime.AddHour(-3);
    }
    Engine()->EnterBackground();
    {
        CMyTime now = CMyTime::GetCurrentTimeEx();
        std::lock_guard lock(g_mutexApp);
        EXPECT_LE(std::abs(g_beforeTime.GetIntervalSecond(now)), 2);
    }
    // The watcher counts its two hours from this entry: it polls on and ends nothing.
    const size_t nBefore = Count("0202");
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    while (Count("0202") == nBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(Count("0202"), nBefore);
    EXPECT_FALSE(Engine()->IsEndRequested());
    EXPECT_FALSE(m_log.Contains("close app"));
    Engine()->EnterForeground();
    ASSERT_TRUE(StepUntil([] { return !g_pTolvex->IsRefreshRunning(); }));
}

TEST_F(AppLifecycleTest, ACallFromTheListShowsNoBackgroundToastUntilTheReturn) {
    m_server.Model().AddPendingRequest("op1", "01012345678", 5);
    OpenServiceScreen();
    engine::Node* pRow = Node("list_request");
    ASSERT_NE(pRow, nullptr);
    auto* pList = dynamic_cast<engine::ListView*>(pRow);
    ASSERT_EQ(pList->GetItemCount(), 1u);
    Tap(pList->GetItems()[0]->GetChildByName("bt_call"));
    ASSERT_TRUE(StepUntil([] { return !HostCalls("sendCall").empty(); }));
    EXPECT_EQ(HostCalls("sendCall"), std::vector<std::string>{"01012345678"});
    // The dialer sends the application away: no toast.
    Engine()->EnterBackground();
    EXPECT_TRUE(HostCalls("sendToast").empty());
    Engine()->EnterForeground();
    {
        std::lock_guard lock(g_mutexApp);
        EXPECT_FALSE(g_bCalled);
    }
    ASSERT_TRUE(StepUntil([] { return !g_pTolvex->IsRefreshRunning(); }));
    Advance(0.2f);
    EXPECT_FALSE(Node("panel_no_touch")->IsVisible());
    // The wait for a dialer that never came is over with the real call: an action pending
    // well past it keeps its lock until its own continuation.
    m_server.AddFault("0210", FaultPlan::Delay(1500).Times(1));
    Tap(Node("bt_promote_refresh"));
    Advance(6.0f);
    EXPECT_TRUE(Node("panel_no_touch")->IsVisible());
    ASSERT_TRUE(StepUntil([] { return !Node("panel_no_touch")->IsVisible(); }));
    Engine()->EnterBackground();
    EXPECT_EQ(HostCalls("sendToast"), std::vector<std::string>{kBackgroundToast});
    Engine()->EnterForeground();
    ASSERT_TRUE(StepUntil([] { return !g_pTolvex->IsRefreshRunning(); }));
}

TEST_F(AppLifecycleTest, ARepeatedStartUpReplacesTheApplication) {
    StartUp();
    ASSERT_TRUE(ReachLogin());
    const engine::NodeRef first = g_pTolvex->GetRef();
    // The second one comes while a worker of the first is still on its way.
    m_server.AddFault("0001", FaultPlan::Delay(300));
    CallHost("startUp");
    EXPECT_EQ(first.Get(), nullptr);
    ASSERT_NE(g_pTolvex, nullptr);
    EXPECT_EQ(Node("panel_login")->GetPosition(), (engine::Vec2{-1080, 0}));
    EXPECT_TRUE(ReachLogin());
    CallHost("startUp");
    EXPECT_TRUE(ReachLogin());
    Advance(1.0f);
    EXPECT_EQ(Count("0001"), 3u);
}

}  // namespace

namespace {

TEST_F(AppLifecycleTest, ShutDownWaitsForTheWorkersOnTheirWay) {
    OpenServiceScreen();
    m_server.AddFault("0202", FaultPlan::Delay(700));
    g_pTolvex->RefreshTimeAndAddData();
    CallHost("shutDown");
    // The worker has handed over its result: the next frame runs its continuation.
    Engine()->Step(1.0f / 60);
    EXPECT_FALSE(g_pTolvex->IsRefreshRunning());
}

}  // namespace
