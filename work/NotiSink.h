#pragma once
// Where the host requests made below the application shell go: the background watcher's
// notifications and the main screen's toasts and calls. The host bridge lives above these
// folders, so the application installs NativeBridge's operations here at library load; until
// something is installed a request goes nowhere. Safe from any thread.
using NotiSinkFn = void (*)(const char* text1, const char* text2, const char* text3);
using TextSinkFn = void (*)(const char* text);

// nullptr removes a sink.
void SetNotiSink(NotiSinkFn fnSink);
void SetToastSink(TextSinkFn fnSink);
void SetCallSink(TextSinkFn fnSink);

// Hand the texts to the installed sink, on the calling thread.
void SendWatcherNoti(const char* text1, const char* text2, const char* text3);
void SendScreenToast(const char* text);
void SendScreenCall(const char* number);
