/*
 * Keeps the VM, a class loader and its loadClass method in process-wide variables and serves
 * environments and classes from them. OnLoad has to succeed first: until then CurrentEnv returns
 * null and FindClass an empty reference. A class lookup turns the path into a dotted Java string,
 * calls the kept loader with it and clears whatever that throws.
 */
#include "platform/jni/JniVm.h"

#include <pthread.h>

#include <atomic>
#include <string>

#include "platform/jni/JniException.h"
#include "platform/jni/JniString.h"
#include "platform/log/PlatformLog.h"

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_6;

// Written once in OnLoad, before the VM pointer is published; read by any thread.
jobject g_classLoader = nullptr;
jmethodID g_loadClass = nullptr;
std::atomic<JavaVM*> g_vm{nullptr};

// Runs when a thread that this library attached ends; the key's value is its VM.
void DetachThread(void* vm) {
    static_cast<JavaVM*>(vm)->DetachCurrentThread();
}

pthread_key_t DetachKey() {
    // The static's initialiser runs once even when several threads attach at the same time, so
    // they all share one key.
    static const pthread_key_t key = [] {
        pthread_key_t created{};
        pthread_key_create(&created, DetachThread);
        return created;
    }();
    return key;
}

}  // namespace

jint JniVm::OnLoad(JavaVM* vm, const char* loaderClassPath) noexcept {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion) != JNI_OK) return JNI_ERR;
    // JNI_OnLoad runs with the loader of the class that loads the library, so the
    // environment's own FindClass sees the application's classes here.
    const JniLocalRef<jclass> anchor(env, env->FindClass(loaderClassPath));
    if (!anchor) {
        JniException::ClearAndLog(env, loaderClassPath);
        return JNI_ERR;
    }
    const JniLocalRef<jclass> classType(env, env->FindClass("java/lang/Class"));
    const JniLocalRef<jclass> loaderType(env, env->FindClass("java/lang/ClassLoader"));
    const jmethodID getClassLoader =
        classType ? env->GetMethodID(classType.Get(), "getClassLoader", "()Ljava/lang/ClassLoader;")
                  : nullptr;
    const jmethodID loadClass = loaderType
                                    ? env->GetMethodID(loaderType.Get(), "loadClass",
                                                       "(Ljava/lang/String;)Ljava/lang/Class;")
                                    : nullptr;
    const JniLocalRef<jobject> loader(env, getClassLoader != nullptr && loadClass != nullptr
                                               ? env->CallObjectMethod(anchor.Get(), getClassLoader)
                                               : nullptr);
    // A null loader counts as failure even without an exception: Java reports the bootstrap loader
    // that way, and there would be no object to call loadClass on.
    if (JniException::ClearAndLog(env, "the application's class loader") || !loader) {
        PlatformLog("JNI no class loader for %s", loaderClassPath);
        return JNI_ERR;
    }

    // A local reference would end with this call and is valid on this thread only; the global one
    // serves every thread.
    g_classLoader = env->NewGlobalRef(loader.Get());
    g_loadClass = loadClass;
    // Stored last, with release order: a thread that loads a non-null VM with acquire also sees
    // the loader and method written above.
    g_vm.store(vm, std::memory_order_release);
    return kJniVersion;
}

JNIEnv* JniVm::CurrentEnv() noexcept {
    JavaVM* vm = g_vm.load(std::memory_order_acquire);
    if (vm == nullptr) return nullptr;
    JNIEnv* env = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
    if (state == JNI_OK) return env;
    if (state != JNI_EDETACHED) {
        PlatformLog("JNI GetEnv failed (%d)", static_cast<int>(state));
        return nullptr;
    }
    char name[16] = "";  // the kernel's limit for a thread name
    pthread_getname_np(pthread_self(), name, sizeof name);
    // A null name leaves the naming of the thread to the VM.
    JavaVMAttachArgs args{kJniVersion, name[0] != '\0' ? name : nullptr, nullptr};
    if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        PlatformLog("JNI AttachCurrentThread failed for thread %s", name);
        return nullptr;
    }
    // Reached only by threads attached here, so those the VM already knew are not detached by this
    // key. The value must be non-null, or the key's destructor would not run when the thread ends.
    pthread_setspecific(DetachKey(), vm);
    return env;
}

JniLocalRef<jclass> JniVm::FindClass(JNIEnv* env, const char* classPath) noexcept {
    // A non-null VM is the sign that g_classLoader and g_loadClass are set.
    if (g_vm.load(std::memory_order_acquire) == nullptr) return {};
    try {
        // The loader takes binary names: dots, not slashes.
        std::string binaryName(classPath);
        for (char& c : binaryName)
            if (c == '/') c = '.';
        const JniLocalRef<jstring> name = JniString::ToJava(env, binaryName.c_str());
        if (!name) {
            JniException::ClearAndLog(env, classPath);
            return {};
        }
        JniLocalRef<jclass> found(env, static_cast<jclass>(env->CallObjectMethod(
                                           g_classLoader, g_loadClass, name.Get())));
        // loadClass reports a missing class by throwing, which is cleared here so the caller can
        // go on making JNI calls.
        if (JniException::ClearAndLog(env, classPath)) return {};
        return found;
    } catch (...) {  // no memory for the name: treat as not found
        PlatformLog("JNI class %s: out of memory", classPath);
        return {};
    }
}
