#pragma once
// Owns one JNI local reference and deletes it at the end of its scope. Threads that
// native code attached have no Java frame to pop, so every local reference they
// create must be deleted or it lives as long as the thread.
#include <jni.h>

#include <utility>

template <typename T>
class JniLocalRef {
public:
    JniLocalRef() = default;
    JniLocalRef(JNIEnv* env, T ref) : m_pEnv(env), m_ref(ref) {}
    ~JniLocalRef() { Reset(); }
    JniLocalRef(JniLocalRef&& other) noexcept
        : m_pEnv(other.m_pEnv), m_ref(std::exchange(other.m_ref, nullptr)) {}
    JniLocalRef& operator=(JniLocalRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_pEnv = other.m_pEnv;
            m_ref = std::exchange(other.m_ref, nullptr);
        }
        return *this;
    }
    JniLocalRef(const JniLocalRef&) = delete;
    JniLocalRef& operator=(const JniLocalRef&) = delete;

    T Get() const { return m_ref; }
    explicit operator bool() const { return m_ref != nullptr; }

private:
    void Reset() {
        if (m_ref != nullptr) m_pEnv->DeleteLocalRef(m_ref);
        m_ref = nullptr;
    }

    JNIEnv* m_pEnv = nullptr;
    T m_ref = nullptr;
};
