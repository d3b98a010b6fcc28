/*
 * Sends host calls through NativeBridge into a real Java VM and compares what the host recorded
 * with what was sent. Calls come either from the test's own thread or from named native threads,
 * which are joined before the recording or the list of living threads is read. The Java thread
 * name in each record ties a call to its caller, so the tests can tell who called and whether that
 * thread left the VM again. The VM and its recording are shared by the whole program, hence the
 * clearing before each test.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/NativeBridge.h"
#include "platform/jni/JniStaticMethod.h"
#include "platform/jni/JniVm.h"
#include "tests/jni/JvmHost.h"
#include "tests/support/LogCapture.h"
#include "work/NotiSink.h"

namespace {

using Call = JvmHost::Call;

class NativeBridgeTest : public testing::Test {
protected:
    void SetUp() override {
        JvmHost::Start();
        // Comparisons below cover the whole recording, so calls left by an earlier test would make
        // them fail.
        JvmHost::ClearCalls();
    }
};

// Runs fn on a new native thread with the given name, as a worker or the watcher would.
template <typename Fn>
void OnNativeThread(const char* name, Fn fn) {
    // Capturing by reference is sound because the join below keeps fn and name alive until the
    // thread ends.
    std::thread thread([&] {
        // The name must be set before fn makes its first JNI call, since the tests expect it as
        // the Java thread name. Linux takes at most 15 characters here and refuses longer names.
        pthread_setname_np(pthread_self(), name);
        fn();
    });
    // Thread-exit cleanup has run once join returns, which is why IsAlive can be asked right
    // afterwards.
    thread.join();
}

bool IsAlive(const std::string& threadName) {
    const auto names = JvmHost::JavaThreadNames();
    return std::find(names.begin(), names.end(), threadName) != names.end();
}

// Every operation once, with texts in Korean and outside the Basic Multilingual Plane.
void CallEveryOperation() {
    // The flag is sent as true here and as false at the end, so a bridge that passed a constant
    // would be noticed.
    NativeBridge::KeepScreen(true);
    NativeBridge::SendNoti("음성홍보 통화요청 3건", "음성홍보 통화요청 3건",
                           "음성홍보 통화요청(3)건, 경과시간(12)분");
    // The emoji needs four bytes in UTF-8 but a surrogate pair in Java and in JNI's modified
    // UTF-8, so it shows whether the text is converted properly.
    NativeBridge::SendToast("음성홍보시스템이 백그라운드로 동작중입니다. 😀");
    NativeBridge::SendCall("01012345678");
    NativeBridge::KeepScreen(false);
}

// Must mirror CallEveryOperation in order, count and text; a change to one needs the same change
// here.
std::vector<Call> EveryOperationOn(const std::string& thread) {
    return {
        {"KeepScreen", thread, {"true"}},
        {"sendNoti",
         thread,
         {"음성홍보 통화요청 3건", "음성홍보 통화요청 3건",
          "음성홍보 통화요청(3)건, 경과시간(12)분"}},
        {"sendToast", thread, {"음성홍보시스템이 백그라운드로 동작중입니다. 😀"}},
        {"sendCall", thread, {"01012345678"}},
        {"KeepScreen", thread, {"false"}},
    };
}

TEST_F(NativeBridgeTest, EachCallReachesItsHostMethodOnceFromTheUiThread) {
    CallEveryOperation();
    // "main" is the name Java gives to the thread that created the VM.
    EXPECT_EQ(JvmHost::Calls(), EveryOperationOn("main"));
}

TEST_F(NativeBridgeTest, EachCallReachesItsHostMethodFromAFreshNativeThread) {
    OnNativeThread("bridge-worker", [] {
        CallEveryOperation();
        // A pending exception belongs to one thread, so this has to be asked on the worker itself.
        EXPECT_FALSE(JniVm::CurrentEnv()->ExceptionCheck());
    });
    EXPECT_EQ(JvmHost::Calls(), EveryOperationOn("bridge-worker"));
    EXPECT_FALSE(IsAlive("bridge-worker")) << "the thread was not detached when it ended";
}

TEST_F(NativeBridgeTest, ANativeThreadFindsTheHostClassOnlyThroughTheApplicationsLoader) {
    OnNativeThread("bridge-lookup", [] {
        JNIEnv* env = JniVm::CurrentEnv();
        ASSERT_NE(env, nullptr);
        // The thread's own lookup sees the system class loader only: the classic fault.
        EXPECT_EQ(env->FindClass(NativeBridge::sm_szHostClassPath), nullptr);
        // The failed lookup leaves an exception pending, and further JNI lookups are not allowed
        // until it is cleared.
        env->ExceptionClear();
        EXPECT_TRUE(
            JniStaticMethod(NativeBridge::sm_szHostClassPath, "sendToast", "(Ljava/lang/String;)V")
                .Found());
    });
}

TEST_F(NativeBridgeTest, ManyThreadsCallAtOnceAndAllDetach) {
    constexpr int kThreads = 12;
    constexpr int kCallsEach = 40;  // more than a frame's local references, if any leaked
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while earlier threads already
    // run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            const std::string name = "burst-" + std::to_string(t);
            pthread_setname_np(pthread_self(), name.c_str());
            for (int i = 0; i < kCallsEach; ++i) {
                const std::string text = name + " 한글 " + std::to_string(i) + " 📞";
                NativeBridge::SendNoti(text.c_str(), name.c_str(), "세부");
            }
        });
    for (auto& thread : threads) thread.join();

    const auto calls = JvmHost::Calls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(kThreads * kCallsEach));
    for (int t = 0; t < kThreads; ++t) {
        const std::string name = "burst-" + std::to_string(t);
        int next = 0;  // each thread's calls arrive whole and in its own order
        for (const auto& call : calls) {
            // Calls of different threads may interleave freely; only the order within one thread
            // is checked, with next running from 0 to 39.
            if (call.thread != name) continue;
            EXPECT_EQ(call, (Call{"sendNoti",
                                  name,
                                  {name + " 한글 " + std::to_string(next) + " 📞", name, "세부"}}));
            ++next;
        }
        EXPECT_EQ(next, kCallsEach) << name;
        EXPECT_FALSE(IsAlive(name)) << name << " was not detached";
    }
}

TEST_F(NativeBridgeTest, LeavesAnExceptionThatIsAlreadyPendingToItsOwner) {
    JNIEnv* env = JvmHost::Start();
    // Must exist before the call whose log line it is to catch.
    LogCapture log;
    env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "the caller's own");
    NativeBridge::SendToast("not now");
    EXPECT_TRUE(env->ExceptionCheck());
    // The test thread is shared with later tests, so the exception must not stay pending on it.
    env->ExceptionClear();
    EXPECT_TRUE(JvmHost::Calls().empty());
    EXPECT_TRUE(log.Contains(
        "JNI com/tolvex/app/HostActivity.sendToast(Ljava/lang/String;)V skipped: an exception is "
        "pending"));
}

TEST_F(NativeBridgeTest, TheWatchersNotificationsReachTheHostOnceTheLibraryIsLoaded) {
    OnNativeThread("watcher", [] {
        // The test connects nothing itself: the path from this function to the host must already
        // stand once the VM has loaded the library.
        SendWatcherNoti("음성홍보 통화요청 7건", "음성홍보 통화요청 7건",
                        "음성홍보 통화요청(7)건, 경과시간(31)분");
    });
    EXPECT_EQ(JvmHost::Calls(),
              (std::vector<Call>{{"sendNoti",
                                  "watcher",
                                  {"음성홍보 통화요청 7건", "음성홍보 통화요청 7건",
                                   "음성홍보 통화요청(7)건, 경과시간(31)분"}}}));
}

}  // namespace
