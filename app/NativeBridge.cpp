#include "app/NativeBridge.h"

#include <jni.h>

#include "app/HostJniCall.h"
#include "platform/jni/JniVm.h"
#include "work/NotiSink.h"

void NativeBridge::KeepScreen(bool flag) {
    HostJniCall::jniCommonVoidCall("KeepScreen", sm_szHostClassPath, flag);
}

void NativeBridge::SendNoti(const char* text1, const char* text2, const char* text3) {
    HostJniCall::jniCommonVoidCall("sendNoti", sm_szHostClassPath, text1, text2, text3);
}

void NativeBridge::SendToast(const char* text) {
    HostJniCall::jniCommonVoidCall("sendToast", sm_szHostClassPath, text);
}

void NativeBridge::SendCall(const char* number) {
    HostJniCall::jniCommonVoidCall("sendCall", sm_szHostClassPath, number);
}

// The host activity loads the library; from here on every thread finds its class, and the
// notifications, toasts and calls of the watcher and the main screen reach the host.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    const jint version = JniVm::OnLoad(vm, NativeBridge::sm_szHostClassPath);
    SetNotiSink(&NativeBridge::SendNoti);
    SetToastSink(&NativeBridge::SendToast);
    SetCallSink(&NativeBridge::SendCall);
    return version;
}
