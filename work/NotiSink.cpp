#include "work/NotiSink.h"

#include <atomic>

namespace {

std::atomic<NotiSinkFn> s_fnNotiSink{nullptr};

}  // namespace

void SetNotiSink(NotiSinkFn fnSink) {
    s_fnNotiSink.store(fnSink);
}

void SendWatcherNoti(const char* text1, const char* text2, const char* text3) {
    if (const NotiSinkFn fnSink = s_fnNotiSink.load()) fnSink(text1, text2, text3);
}
