/*
 * Keeps one replaceable function pointer per kind of host request and forwards each request
 * through it. The pointers are atomics, so a sink can be installed while another thread sends,
 * without a lock.
 */
#include "work/NotiSink.h"

#include <atomic>

namespace {

std::atomic<NotiSinkFn> s_fnNotiSink{nullptr};
std::atomic<TextSinkFn> s_fnToastSink{nullptr};
std::atomic<TextSinkFn> s_fnCallSink{nullptr};

void SendText(const std::atomic<TextSinkFn>& sink, const char* text) {
    // Loaded once, so the pointer tested is the pointer called even if the sink is removed in
    // between.
    if (const TextSinkFn fnSink = sink.load()) fnSink(text);
}

}  // namespace

void SetNotiSink(NotiSinkFn fnSink) {
    s_fnNotiSink.store(fnSink);
}
void SetToastSink(TextSinkFn fnSink) {
    s_fnToastSink.store(fnSink);
}
void SetCallSink(TextSinkFn fnSink) {
    s_fnCallSink.store(fnSink);
}

void SendWatcherNoti(const char* text1, const char* text2, const char* text3) {
    if (const NotiSinkFn fnSink = s_fnNotiSink.load()) fnSink(text1, text2, text3);
}
void SendScreenToast(const char* text) {
    SendText(s_fnToastSink, text);
}
void SendScreenCall(const char* number) {
    SendText(s_fnCallSink, number);
}
