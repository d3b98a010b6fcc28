#include "tests/jni/JvmHost.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/jni/JniLocalRef.h"
#include "platform/jni/JniString.h"
#include "platform/jni/JniVm.h"

namespace {

constexpr const char* kShellClass = "com/tolvex/test/RecordingShell";

JavaVM* g_vm = nullptr;
std::mutex g_outputMutex;
std::string g_output;

// The VM's own printing (warnings of -Xcheck:jni among it), kept and passed on.
jint JNICALL CaptureOutput(FILE* stream, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char line[4096];
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    {
        std::lock_guard lock(g_outputMutex);
        g_output += line;
    }
    return std::vfprintf(stream, format, args);
}

// Fails the test on a pending exception, clearing it so the next JNI call is legal.
bool Failed(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    ADD_FAILURE() << "Java exception while " << what;
    return true;
}

// new File(path).toURI().toURL()
JniLocalRef<jobject> FileUrl(JNIEnv* env, const char* path) {
    const JniLocalRef<jclass> fileType(env, env->FindClass("java/io/File"));
    const JniLocalRef<jclass> uriType(env, env->FindClass("java/net/URI"));
    const JniLocalRef<jstring> name(env, env->NewStringUTF(path));
    if (Failed(env, path)) return {};
    const jmethodID create = env->GetMethodID(fileType.Get(), "<init>", "(Ljava/lang/String;)V");
    const jmethodID toUri = env->GetMethodID(fileType.Get(), "toURI", "()Ljava/net/URI;");
    const jmethodID toUrl = env->GetMethodID(uriType.Get(), "toURL", "()Ljava/net/URL;");
    if (Failed(env, path)) return {};
    const JniLocalRef<jobject> file(env, env->NewObject(fileType.Get(), create, name.Get()));
    if (Failed(env, path)) return {};
    const JniLocalRef<jobject> uri(env, env->CallObjectMethod(file.Get(), toUri));
    if (Failed(env, path)) return {};
    JniLocalRef<jobject> url(env, env->CallObjectMethod(uri.Get(), toUrl));
    if (Failed(env, path)) return {};
    return url;
}

// The jars behind a class loader of their own; initialising the shell class initialises
// the host class, whose static initialiser loads the library.
void LoadHost(JNIEnv* env) {
    const JniLocalRef<jclass> urlType(env, env->FindClass("java/net/URL"));
    const JniLocalRef<jobjectArray> urls(env, env->NewObjectArray(2, urlType.Get(), nullptr));
    const JniLocalRef<jobject> hostUrl = FileUrl(env, TOLVEX_HOST_JAR);
    const JniLocalRef<jobject> testUrl = FileUrl(env, TOLVEX_JNI_TEST_JAR);
    if (!urls || !hostUrl || !testUrl) return;
    env->SetObjectArrayElement(urls.Get(), 0, hostUrl.Get());
    env->SetObjectArrayElement(urls.Get(), 1, testUrl.Get());
    if (Failed(env, "listing the jars")) return;
    const JniLocalRef<jclass> loaderType(env, env->FindClass("java/net/URLClassLoader"));
    const JniLocalRef<jobject> loader(
        env, env->CallStaticObjectMethod(
                 loaderType.Get(),
                 env->GetStaticMethodID(loaderType.Get(), "newInstance",
                                        "([Ljava/net/URL;)Ljava/net/URLClassLoader;"),
                 urls.Get()));
    if (Failed(env, "creating the application's class loader")) return;

    const JniLocalRef<jclass> classType(env, env->FindClass("java/lang/Class"));
    const JniLocalRef<jstring> shellName(env, env->NewStringUTF("com.tolvex.test.RecordingShell"));
    const JniLocalRef<jclass> shell(
        env,
        static_cast<jclass>(env->CallStaticObjectMethod(
            classType.Get(),
            env->GetStaticMethodID(classType.Get(), "forName",
                                   "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;"),
            shellName.Get(), JNI_TRUE, loader.Get())));
    if (Failed(env, "loading the recording shell")) return;
    env->CallStaticVoidMethod(shell.Get(), env->GetStaticMethodID(shell.Get(), "install", "()V"));
    Failed(env, "installing the recording shell (and loading the library)");
}

// The recording shell's class, found as the library finds the host's.
JniLocalRef<jclass> Shell(JNIEnv* env) {
    JniLocalRef<jclass> shell = JniVm::FindClass(env, kShellClass);
    if (!shell) ADD_FAILURE() << "no " << kShellClass;
    return shell;
}

// Calls a static method of the recording shell that returns an object.
jobject CallShell(JNIEnv* env, const char* method, const char* signature) {
    const JniLocalRef<jclass> shell = Shell(env);
    if (!shell) return nullptr;
    jobject result = env->CallStaticObjectMethod(
        shell.Get(), env->GetStaticMethodID(shell.Get(), method, signature));
    return Failed(env, method) ? nullptr : result;
}

std::string BytesText(JNIEnv* env, jbyteArray bytes) {
    std::string text(static_cast<size_t>(env->GetArrayLength(bytes)), '\0');
    env->GetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()),
                            reinterpret_cast<jbyte*>(text.data()));
    return text;
}

class JvmTeardown : public testing::Environment {
public:
    void TearDown() override {
        if (g_vm == nullptr) return;
        // Threads that the library attached have detached by now, or the VM would still
        // list them; destroying it proves nothing else holds it.
        EXPECT_EQ(g_vm->DestroyJavaVM(), JNI_OK);
        g_vm = nullptr;
        EXPECT_EQ(JvmHost::Output().find("WARNING"), std::string::npos) << JvmHost::Output();
    }
};

[[maybe_unused]] testing::Environment* const g_teardown =
    testing::AddGlobalTestEnvironment(new JvmTeardown);

}  // namespace

// The VM is not instrumented: under a sanitizer its own workings need telling apart from
// the library's.
#if defined(__SANITIZE_ADDRESS__)
// The VM keeps its own allocations (compiled code, symbols, the jars' inflaters) past
// DestroyJavaVM; leaks are still reported for everything allocated outside the VM's
// allocator and its zip library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:os::malloc\nleak:os::strdup\nleak:libzip.so\n";
}
#endif
#if defined(__SANITIZE_THREAD__)
// The VM synchronises through its own lock-free code, which the race detector cannot
// see; it ignores what the VM itself does (its locks and memory calls), and still
// reports races in the library's code.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libjvm.so\n";
}
#endif

JNIEnv* JvmHost::Start() {
    static std::once_flag started;
    std::call_once(started, [] {
        JavaVMOption options[] = {
            {const_cast<char*>("-Djava.library.path=" TOLVEX_NATIVE_DIR), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-Xrs"), nullptr},              // leave the test's signals alone
            {const_cast<char*>("-XX:-UsePerfData"), nullptr},  // no files left in the temp folder
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&CaptureOutput)},
        };
        JavaVMInitArgs args{JNI_VERSION_1_6, static_cast<jint>(std::size(options)), options,
                            JNI_FALSE};
        JNIEnv* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
        LoadHost(env);
    });
    JNIEnv* env = JniVm::CurrentEnv();
    if (env == nullptr) ADD_FAILURE() << "the library holds no Java VM";
    return env;
}

std::vector<JvmHost::Call> JvmHost::Calls() {
    JNIEnv* env = Start();
    const JniLocalRef<jobjectArray> calls(
        env, static_cast<jobjectArray>(CallShell(env, "calls", "()[[[B")));
    std::vector<Call> out;
    if (!calls) return out;
    for (jsize i = 0; i < env->GetArrayLength(calls.Get()); ++i) {
        const JniLocalRef<jobjectArray> fields(
            env, static_cast<jobjectArray>(env->GetObjectArrayElement(calls.Get(), i)));
        Call call;
        for (jsize j = 0; j < env->GetArrayLength(fields.Get()); ++j) {
            const JniLocalRef<jbyteArray> field(
                env, static_cast<jbyteArray>(env->GetObjectArrayElement(fields.Get(), j)));
            std::string text = BytesText(env, field.Get());
            if (j == 0)
                call.method = std::move(text);
            else if (j == 1)
                call.thread = std::move(text);
            else
                call.args.push_back(std::move(text));
        }
        out.push_back(std::move(call));
    }
    return out;
}

void JvmHost::ClearCalls() {
    JNIEnv* env = Start();
    const JniLocalRef<jclass> shell = Shell(env);
    if (!shell) return;
    env->CallStaticVoidMethod(shell.Get(), env->GetStaticMethodID(shell.Get(), "clear", "()V"));
    Failed(env, "clearing the calls");
}

std::vector<JvmHost::Call> JvmHost::WaitForCalls(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<Call> calls = Calls();
    while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        calls = Calls();
    }
    return calls;
}

std::vector<std::string> JvmHost::JavaThreadNames() {
    JNIEnv* env = Start();
    const JniLocalRef<jobjectArray> names(
        env, static_cast<jobjectArray>(CallShell(env, "liveThreadNames", "()[Ljava/lang/String;")));
    std::vector<std::string> out;
    if (!names) return out;
    for (jsize i = 0; i < env->GetArrayLength(names.Get()); ++i) {
        const JniLocalRef<jstring> name(
            env, static_cast<jstring>(env->GetObjectArrayElement(names.Get(), i)));
        out.push_back(JniString::FromJava(env, name.Get()));
    }
    return out;
}

std::string JvmHost::Output() {
    std::lock_guard lock(g_outputMutex);
    return g_output;
}
