#pragma once
// Where the background watcher's notifications go. The host bridge lives above this folder,
// so the application installs NativeBridge::SendNoti here at start-up; until something is
// installed a notification goes nowhere.
using NotiSinkFn = void (*)(const char* text1, const char* text2, const char* text3);

// Safe from any thread; nullptr removes the sink.
void SetNotiSink(NotiSinkFn fnSink);

// Hands the three texts to the installed sink, on the calling thread.
void SendWatcherNoti(const char* text1, const char* text2, const char* text3);
