/*
 * Runs the real screen inside the test process against a development server on loopback, with one
 * silent engine that lives for the whole program and moves only when a test steps it. SetUp resets
 * what scenarios share, installs the sinks and fills the account before the server starts;
 * TearDown waits for the workers before it takes the screen and the server away. Launch,
 * ReachLogin, LogIn and OpenServiceScreen each go a stage further and leave the screen ready for
 * taps. Nodes are reached by paths that must be unambiguous, and waiting means running frames
 * until a condition holds.
 */
#include "tests/screen/ScreenTestSupport.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>

#include "devserver/PasswordHash.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/resources/KeyValueStore.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/TextField.h"
#include "platform/engine/scene/Widget.h"
#include "platform/store/CredentialStore.h"
#include "protocol/ServerEnv.h"
#include "screen/Tolvex.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/ServerOnLoopback.h"
#include "tests/support/SharedStateReset.h"
#include "work/NotiSink.h"
#include "work/WorkSleep.h"
#include "work/WorkersInFlight.h"

namespace {

// Real time after which a wait counts as hung; a wait that succeeds ends as soon as its condition
// holds.
constexpr auto kHangBound = std::chrono::seconds(30);
constexpr float kFrame = 1.0f / 60;

// Guards both lists below. Toasts and Calls return copies, so no caller reads them outside the
// lock.
std::mutex s_mutexHost;
std::vector<std::string> s_vtToasts;
std::vector<std::string> s_vtCalls;

void RecordToast(const char* text) {
    std::lock_guard lock(s_mutexHost);
    s_vtToasts.emplace_back(text);
}
void RecordCall(const char* number) {
    std::lock_guard lock(s_mutexHost);
    s_vtCalls.emplace_back(number);
}
// Retry gaps of the workers cost no time in the scenarios.
void NoSleep(std::chrono::nanoseconds) {}

TempFolder& DataFolder() {
    // Never deleted, so the path is still valid when the cleanup below runs after the last test.
    static TempFolder* pFolder = new TempFolder();
    return *pFolder;
}

// The data folder goes with the test program.
class DataFolderCleanup : public ::testing::Environment {
public:
    void TearDown() override { std::filesystem::remove_all(DataFolder().Path()); }
};
// Registered during static initialisation, before any test runs; googletest owns the object and
// deletes it.
const auto* s_pCleanup = ::testing::AddGlobalTestEnvironment(new DataFolderCleanup);

bool Matches(const engine::Node& node, const std::string& strStep) {
    // "#0" compares the tag with 0. What follows the '#' must be a number, or std::stoi throws.
    if (!strStep.empty() && strStep[0] == '#') return node.GetTag() == std::stoi(strStep.substr(1));
    return node.GetName() == strStep;
}

void Collect(engine::Node& node, const std::string& strStep, std::vector<engine::Node*>& vtFound) {
    for (const auto& pChild : node.GetChildren()) {
        if (Matches(*pChild, strStep)) vtFound.push_back(pChild.get());
        // A name is searched at any depth, also below a match; a tag step looks at direct children
        // only.
        if (strStep[0] != '#') Collect(*pChild, strStep, vtFound);
    }
}

}  // namespace

engine::UiEngine& ScreenTest::Engine() {
    // Built on first use and shared by all scenarios, so SetUp has to undo whatever an earlier one
    // left in it.
    static engine::UiEngine* pEngine = [] {
        auto* pNew = new engine::UiEngine(engine::AudioEngine::Output::kSilent);
        // View and design resolution are equal, so design points map one to one to the view; Shown
        // relies on the same 1080 by 1920.
        auto view = std::make_unique<engine::View>("test", engine::Size{1080, 1920});
        view->SetDesignResolutionSize({1080, 1920}, engine::ResolutionPolicy::kShowAll);
        pNew->SetView(std::move(view));
        pNew->GetAssetPaths().AddSearchPath(TOLVEX_SOURCE_DIR "/assets");
        pNew->GetAssetPaths().SetWritablePath(DataFolder().Path());
        return pNew;
    }();
    return *pEngine;
}

void ScreenTest::SetUp() {
    ResetSharedState();
    SetWorkSleeper(&NoSleep);
    SetToastSink(&RecordToast);
    SetCallSink(&RecordCall);
    {
        std::lock_guard lock(s_mutexHost);
        s_vtToasts.clear();
        s_vtCalls.clear();
    }
    engine::UiEngine& engine = Engine();
    // An end requested by an earlier scenario would otherwise still stand in the shared engine.
    engine.ClearEndRequest();
    engine.StartLoop();
    g_pUiEngine = &engine;
    g_pUserKey = &engine.GetKeyValueStore();
    // The data folder outlives each scenario, so an id or password saved by an earlier login is
    // removed here.
    g_pUserKey->DeleteValueForKey("user_id");
    store::OpenDeviceCredentialStore(engine.GetAssetPaths().GetWritablePath())->Delete("password");

    DevAccount account;
    account.userId = kUser;
    account.passwordHash = HashPassword(kPassword);
    account.state = 1;
    account.money = 1250000;
    account.transferNum = "0212345678";
    account.transferNums = {"0311112222", "0212345678", "01099998888"};
    account.promoteCount = 1234;
    account.remainDBCount = 98765;
    account.popupPrefix = "ad_in";
    account.popupIndex = "99";
    m_server.ClearFaults();
    m_server.ClearRequests();
    // The model is complete before the server starts, so even the first request finds the account
    // and the version list.
    m_server.Model().AddAccount(account);
    m_server.Model().SetVersions({g_pSrvEnv->m_szAppVersionName});
    ASSERT_TRUE(StartOnLoopback(m_server));
}

void ScreenTest::TearDown() {
    // No worker outlives its scenario; the continuations they posted find no screen.
    EXPECT_TRUE(WaitForIdleWorkers(std::chrono::seconds(30)));
    // Replaces the screen with an empty scene, and the one step after it lets continuations
    // already posted run out.
    Engine().RunWithScene(std::make_unique<engine::Scene>());
    Step();
    m_server.Stop();
    // Removed last, since workers and late continuations could use them until here.
    SetToastSink(nullptr);
    SetCallSink(nullptr);
    SetWorkSleeper(nullptr);
}

void ScreenTest::EditAccount(const std::function<void(DevAccount&)>& fnEdit) {
    // An ASSERT in a helper leaves only that helper: the failure is recorded, but the calling test
    // goes on.
    ASSERT_TRUE(m_server.Model().EditAccount(kUser, fnEdit));
}

void ScreenTest::AddRequest(bool bCompleted, const std::string& strKey,
                            const std::string& strTelNum, int nMinutesAgo) {
    // The model's clock counts seconds: 40 minutes ago is Now() - 2400.
    const int64_t nArrived = m_server.Model().Now() - int64_t{nMinutesAgo} * 60;
    EditAccount([&](DevAccount& account) {
        (bCompleted ? account.completed : account.pending)
            .push_back(DevCallRequest{strKey, strTelNum, nArrived});
    });
}

// Names come in list order with duplicates kept, so a doubled row shows up. A path that is no list
// view records a failure, so the empty result can't pass for an empty list.
std::vector<std::string> ScreenTest::RowNames(const std::string& strList) {
    std::vector<std::string> vtNames;
    auto* pList = dynamic_cast<engine::ListView*>(Find(strList));
    if (!pList) {
        ADD_FAILURE() << strList << " is not a list view";
        return vtNames;
    }
    for (engine::Node* pItem : pList->GetItems()) vtNames.push_back(pItem->GetName());
    return vtNames;
}

void ScreenTest::RefreshNow() {
    // Running from here until its continuation has run.
    Screen()->RefreshTimeAndAddData();
    // Checked before any frame runs: the refresh must be marked as running by the call itself, or
    // the wait below would end at once.
    ASSERT_TRUE(Screen()->IsRefreshRunning());
    ASSERT_TRUE(StepUntil([&] { return !Screen()->IsRefreshRunning(); }));
    WaitForSpinner();
}

void ScreenTest::WaitForSpinner() {
    // The spinner's full-screen panel takes taps until it has shrunk away (0.1 s).
    Advance(0.15f);
    ASSERT_FALSE(Find("panel_circle_progress")->IsVisible());
}

void ScreenTest::Launch() {
    // The earlier screen goes first, as a replaced application's does.
    Engine().RunWithScene(nullptr);
    Engine().RunWithScene(Tolvex::createScene());
    ASSERT_NE(Screen(), nullptr);
}

void ScreenTest::Step(float dt) {
    Engine().Step(dt);
}

void ScreenTest::Advance(float fSeconds) {
    // Half a frame of slack keeps rounding in the float sum from adding a frame: 0.15 s gives 9
    // frames, 0.2 s gives 12. Zero runs none.
    for (float fDone = 0; fDone + kFrame / 2 < fSeconds; fDone += kFrame) Step(kFrame);
}

bool ScreenTest::StepUntil(const std::function<bool()>& fnDone) {
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    // The condition is tested before each frame, so nothing moves if it already holds, and the
    // screen stays in the very frame that met it.
    while (!fnDone()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Step(kFrame);
        // Gives the workers real time to answer; each pass moves the screen by 1/60 s but may take
        // little more than a millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Each step searches below the node found by the one before and must match exactly one. With three
// pending rows "bt_call" alone matches three and fails, while "list_request/k1/bt_call" is unique.
// Hidden nodes match too, and an empty path gives the scene.
engine::Node* ScreenTest::Find(const std::string& strPath) {
    engine::Node* pAt = Engine().GetRunningScene();
    std::stringstream steps(strPath);
    std::string strStep;
    while (pAt && std::getline(steps, strStep, '/')) {
        std::vector<engine::Node*> vtFound;
        Collect(*pAt, strStep, vtFound);
        if (vtFound.size() != 1) {
            ADD_FAILURE() << strPath << ": step \"" << strStep << "\" matches " << vtFound.size();
            return nullptr;
        }
        pAt = vtFound.front();
    }
    return pAt;
}

bool ScreenTest::Shown(const engine::Node* pNode) {
    if (!pNode) return false;
    // One hidden or fully transparent ancestor is enough to hide the node.
    for (const engine::Node* pAt = pNode; pAt; pAt = pAt->GetParent())
        if (!pAt->IsVisible() || pAt->GetOpacity() == 0) return false;
    const engine::Rect box = pNode->GetWorldBoundingBox();
    // Any overlap with the view counts, even a partial one; a box that only touches the edge does
    // not. Nodes covering this one are not noticed.
    return box.MaxX() > 0 && box.MinX() < 1080 && box.MaxY() > 0 && box.MinY() < 1920;
}

// Press and release without a frame between them, so tests can check what the handler did at once.
// The path is looked up twice and must still resolve after the press.
void ScreenTest::Tap(const std::string& strPath) {
    TouchDown(99, strPath);
    TouchUp(99, strPath);
}

void ScreenTest::TouchDown(int nFinger, const std::string& strPath) {
    engine::Node* pNode = Find(strPath);
    ASSERT_NE(pNode, nullptr);
    // Positions may be stale when nodes changed since the last frame; the touch point is taken
    // from the fresh layout.
    Engine().GetRunningScene()->RefreshLayout();
    Engine().GetTouchDispatcher().TouchBegan(nFinger, pNode->GetWorldBoundingBox().Center());
}

void ScreenTest::TouchUp(int nFinger, const std::string& strPath) {
    engine::Node* pNode = Find(strPath);
    ASSERT_NE(pNode, nullptr);
    // Looked up anew, so a node that moved since the press is released at its present centre.
    Engine().GetTouchDispatcher().TouchEnded(nFinger, pNode->GetWorldBoundingBox().Center());
}

void ScreenTest::TouchUpOutside(int nFinger) {
    // A point well outside the 1080 by 1920 view.
    Engine().GetTouchDispatcher().TouchEnded(nFinger, {-500, -500});
}

void ScreenTest::Type(const std::string& strPath, const std::string& strText) {
    auto* pField = dynamic_cast<engine::TextField*>(Find(strPath));
    ASSERT_NE(pField, nullptr) << strPath;
    pField->SetString(strText);
}

std::string ScreenTest::TextOf(const std::string& strPath) {
    engine::Node* pNode = Find(strPath);
    if (auto* pText = dynamic_cast<engine::Text*>(pNode)) return pText->GetString();
    if (auto* pField = dynamic_cast<engine::TextField*>(pNode)) return pField->GetString();
    ADD_FAILURE() << strPath << " is not a text";
    return {};
}

void ScreenTest::ReachLogin() {
    Launch();
    // All three must hold: the button is visible, nothing blocks taps, and the panel has reached
    // its resting place at the origin.
    ASSERT_TRUE(StepUntil([&] {
        return Shown(Find("bt_login")) && !Find("panel_no_touch")->IsVisible() &&
               Find("panel_login")->GetPosition() == engine::Vec2{0, 0};
    }));
}

void ScreenTest::LogIn(bool bSavePassword) {
    Type("txt_input_user_id", kUser);
    Type("txt_input_pw", kPassword);
    auto* pCheck = dynamic_cast<engine::Widget*>(Find("check_save_pw"));
    ASSERT_NE(pCheck, nullptr);
    // A tap toggles the box, so it is tapped only when its state differs; it may start selected
    // when a password was saved earlier.
    if (dynamic_cast<engine::CheckBox*>(pCheck)->IsSelected() != bSavePassword) {
        Tap("check_save_pw");
        Advance(0.2f);
    }
    Tap("bt_login");
    ASSERT_TRUE(StepUntil(
        [&] { return Shown(Find("panel_notice/bt_ok")) && !Find("panel_no_touch")->IsVisible(); }));
}

// Requests added before this call are in the lists when it returns.
void ScreenTest::OpenServiceScreen() {
    ReachLogin();
    LogIn();
    Tap("panel_notice/bt_ok");
    // Stops in the frame of the load's continuation: the countdown starts with the next.
    ASSERT_TRUE(StepUntil([&] { return Screen()->IsScheduled("RefreshTime"); }));
    ASSERT_FALSE(Find("panel_no_touch")->IsVisible());
    WaitForSpinner();
}

std::vector<std::string> ScreenTest::Toasts() {
    std::lock_guard lock(s_mutexHost);
    return s_vtToasts;
}

std::vector<std::string> ScreenTest::Calls() {
    std::lock_guard lock(s_mutexHost);
    return s_vtCalls;
}

// Gives the full texts of the requests with this code, in the order of the server's record, which
// SetUp clears.
std::vector<std::string> ScreenTest::Requests(const std::string& strCode) const {
    std::vector<std::string> vtTexts;
    for (const DevRequestRecord& record : m_server.Requests())
        if (record.code == strCode) vtTexts.push_back(record.text);
    return vtTexts;
}

bool ScreenTest::EndRequested() const {
    // SetUp clears the flag, so true means that this scenario asked for the end.
    return Engine().IsEndRequested();
}
