/*
 * Checks the calls from C++ to static Java methods of the host: which overload is reached, what it
 * receives, what comes back, and what happens when the lookup fails or the method throws. The
 * first two tests are tables of cases that Run works through, comparing each result as text and
 * then the call that the Java side recorded. The last test makes its calls directly, once on the
 * test's thread and once on a new one. The recorded calls are shared by the whole process, so they
 * are cleared before each check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "app/HostJniCall.h"
#include "tests/jni/JvmHost.h"
#include "platform/jni/JniVm.h"
#include "tests/support/LogCapture.h"

namespace {

using Call = JvmHost::Call;
// Class names with slashes, as JNI writes them; the expected log lines repeat them in this form.
constexpr const char* kProbe = "com/tolvex/test/ProbeHost";
constexpr const char* kThrowing = "com/tolvex/test/ThrowingHost";

// One table row. An empty record means that no Java method may have been reached, which Run checks
// as strictly as a match.
struct Case {
    const char* name;
    // Void operations use the comma operator to make the call first and then yield an empty
    // string, so one function type fits all rows.
    std::function<std::string()> call;  // the operation's result as text; "" for void
    std::string result;
    std::vector<std::string> record;  // the overload reached, then its arguments
};

std::string Text(int n) {
    return std::to_string(n);
}
// std::to_string writes six decimals, so 2.5 becomes "2.500000"; expected float results go through
// this function too and match.
std::string Text(float f) {
    return std::to_string(f);
}
// Without this overload a bool would be promoted to int and read "1" or "0".
std::string Text(bool b) {
    return b ? "true" : "false";
}

class HostJniCallTest : public testing::Test {
protected:
    void SetUp() override {
        JvmHost::Start();
        JvmHost::ClearCalls();
    }

    // Runs each case on the calling thread; the call must leave nothing pending.
    static void Run(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Without this, calls[0] below could belong to the previous case.
            JvmHost::ClearCalls();
            EXPECT_EQ(c.call(), c.result);
            // This comes before Calls(), which itself calls into Java and must not do so with an
            // exception pending.
            EXPECT_FALSE(JniVm::CurrentEnv()->ExceptionCheck());
            const auto calls = JvmHost::Calls();
            if (c.record.empty()) {
                EXPECT_TRUE(calls.empty());
            } else {
                // Has to be an ASSERT, as calls[0] is read next; a failure ends Run and skips the
                // remaining cases.
                ASSERT_EQ(calls.size(), 1u);
                // For {"voidProbe(String,int)", "a", "-2147483648"}, the first entry is compared
                // with the method and the other two with its arguments.
                std::vector<std::string> args(c.record.begin() + 1, c.record.end());
                EXPECT_EQ(calls[0].method, c.record[0]);
                EXPECT_EQ(calls[0].args, args);
            }
        }
    }
};

using H = HostJniCall;

// The C++ argument types choose the Java signature: int32_t 42 has to reach voidProbe(int), and
// false voidProbe(boolean). The 3 expected for "한😀" equals its length in UTF-16 units, one for the
// letter and two for the emoji's surrogate pair.
TEST_F(HostJniCallTest, EverySignatureReachesItsOverloadWithItsArgumentsAndResult) {
    const std::vector<Case> cases = {
        {"int(text)",
         [] { return Text(H::jniCommonIntCall("intProbe", kProbe, "한😀")); },
         "3",
         {"intProbe(String)", "한😀"}},
        {"int(text, flag)",
         [] { return Text(H::jniCommonIntCall("intProbe", kProbe, "x", false)); },
         "-7",
         {"intProbe(String,boolean)", "x", "false"}},
        {"void()",
         [] { return H::jniCommonVoidCall("voidProbe", kProbe), std::string(); },
         "",
         {"voidProbe()"}},
        {"void(text)",
         [] { return H::jniCommonVoidCall("voidProbe", kProbe, "a"), std::string(); },
         "",
         {"voidProbe(String)", "a"}},
        {"void(text, text)",
         [] { return H::jniCommonVoidCall("voidProbe", kProbe, "a", "ㄱ"), std::string(); },
         "",
         {"voidProbe(String,String)", "a", "ㄱ"}},
        {"void(text, text, text)",
         [] { return H::jniCommonVoidCall("voidProbe", kProbe, "a", "", "c"), std::string(); },
         "",
         {"voidProbe(String,String,String)", "a", "", "c"}},
        {"void(text, flag)",
         [] { return H::jniCommonVoidCall("voidProbe", kProbe, "a", true), std::string(); },
         "",
         {"voidProbe(String,boolean)", "a", "true"}},
        {"void(text, int)",
         [] {
             // The smallest int is written as a subtraction because 2147483648 does not fit an int
             // before the minus is applied.
             return H::jniCommonVoidCall("voidProbe", kProbe, "a", int32_t{-2147483647 - 1}),
                    std::string();
         },
         "",
         {"voidProbe(String,int)", "a", "-2147483648"}},
        {"void(int)",
         [] { return H::jniCommonVoidCall("voidProbe", kProbe, int32_t{42}), std::string(); },
         "",
         {"voidProbe(int)", "42"}},
        {"void(float)",
         [] { return H::jniCommonVoidCall("voidProbe", kProbe, 0.1f), std::string(); },
         "",
         {"voidProbe(float)", "0.1"}},
        {"void(flag)",
         [] { return H::jniCommonVoidCall("voidProbe", kProbe, false), std::string(); },
         "",
         {"voidProbe(boolean)", "false"}},
        {"float()",
         [] { return Text(H::jniCommonFloatCall("floatProbe", kProbe)); },
         Text(2.5f),
         {"floatProbe()"}},
        {"bool()",
         [] { return Text(H::jniCommonBoolCall("boolProbe", kProbe)); },
         "true",
         {"boolProbe()"}},
        {"bool(unsigned)",  // all bits set: Java's int -1
         [] { return Text(H::jniCommonBoolCall("boolProbe", kProbe, 0xFFFFFFFFu)); },
         "true",
         {"boolProbe(int)", "-1"}},
        {"bool(text)",
         [] { return Text(H::jniCommonBoolCall("boolProbe", kProbe, "no")); },
         "false",
         {"boolProbe(String)", "no"}},
        {"bytes()",
         [] { return H::jniCommonVoidCallByte("bytesProbe", kProbe), std::string(); },
         "",
         {"bytesProbe()"}},
    };
    Run(cases);
}

// Every row has an empty record and expects the zero value of its type: false, 0.0, 0 or nothing.
// Run also checks that the failed lookup leaves no exception behind.
TEST_F(HostJniCallTest, AMissingMethodOrAWrongSignatureCallsNothingAndGivesTheDefault) {
    LogCapture log;
    const std::vector<Case> cases = {
        {"no such method",
         [] { return Text(H::jniCommonBoolCall("absent", kProbe, "yes")); },
         "false",
         {}},
        {"no such class",
         [] { return Text(H::jniCommonFloatCall("floatProbe", "com/tolvex/test/Absent")); },
         Text(0.0f),
         {}},
        {"a void method asked for an int",
         [] { return Text(H::jniCommonIntCall("voidProbe", kProbe, "a")); },
         "0",
         {}},
        {"KeepScreen(int) asked for (Z)V",
         [] { return H::jniCommonVoidCall("KeepScreen", kProbe, true), std::string(); },
         "",
         {}},
        {"an instance method",
         [] { return H::jniCommonVoidCall("instanceProbe", kProbe, "a"), std::string(); },
         "",
         {}},
        {"no byte method",
         [] { return H::jniCommonVoidCallByte("floatProbe", kProbe), std::string(); },
         "",
         {}},
        {"null names",
         [] { return H::jniCommonVoidCall(nullptr, nullptr), std::string(); },
         "",
         {}},
    };
    Run(cases);
    // Each failed lookup but the null one says what was missing.
    EXPECT_TRUE(
        log.Contains("JNI exception in com/tolvex/test/Absent: "
                     "java.lang.ClassNotFoundException: com.tolvex.test.Absent"));
    // Seven cases run and the one with null names logs nothing, which leaves six. The prefix stops
    // before the class name, so it counts both ProbeHost and Absent; rfind from position 0 matches
    // only at the start of a line.
    int missing = 0;
    for (const auto& line : log.Lines())
        if (line.rfind("JNI exception in com/tolvex/test/", 0) == 0) ++missing;
    EXPECT_EQ(missing, 6);
}

TEST_F(HostJniCallTest, AHostMethodThatThrowsIsClearedAndLoggedOnAnyThread) {
    for (const bool nativeThread : {false, true}) {
        SCOPED_TRACE(nativeThread ? "native thread" : "main thread");
        // A new capture for each round, since the whole list of lines is compared below and must
        // not hold the other round's.
        LogCapture log;
        JvmHost::ClearCalls();
        // Three calls that throw, then one that succeeds. The exception check after each throwing
        // call catches one left pending before the next call runs into it.
        auto calls = [] {
            H::jniCommonVoidCall("sendToast", kThrowing, "네트워크 오류");
            EXPECT_FALSE(JniVm::CurrentEnv()->ExceptionCheck());
            // The method throws instead of returning, so the caller gets the default 0.
            EXPECT_EQ(H::jniCommonIntCall("intProbe", kThrowing, "x"), 0);
            EXPECT_FALSE(JniVm::CurrentEnv()->ExceptionCheck());
            H::jniCommonVoidCallByte("bytesProbe", kThrowing);
            EXPECT_FALSE(JniVm::CurrentEnv()->ExceptionCheck());
            // The thread is usable afterwards.
            EXPECT_EQ(H::jniCommonIntCall("intProbe", kProbe, "ok"), 2);
        };
        // Joining first makes sure that all four calls are over before the records and the log are
        // read.
        if (nativeThread)
            std::thread(calls).join();
        else
            calls();
        // Four, not one: the throwing methods are reached and recorded as well.
        EXPECT_EQ(JvmHost::Calls().size(), 4u);
        // The full list in order, so the successful fourth call must add no line. An exception
        // without a message ends at its class name, as in the third line.
        EXPECT_EQ(
            log.Lines(),
            (std::vector<std::string>{
                "JNI exception in com/tolvex/test/ThrowingHost.sendToast(Ljava/lang/String;)V: "
                "java.lang.IllegalStateException: refused 네트워크 오류",
                "JNI exception in com/tolvex/test/ThrowingHost.intProbe(Ljava/lang/String;)I: "
                "java.lang.IllegalArgumentException: x",
                "JNI exception in com/tolvex/test/ThrowingHost.bytesProbe()[B: "
                "java.lang.UnsupportedOperationException",
            }));
    }
}

}  // namespace
