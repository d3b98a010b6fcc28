#pragma once
// The four host activity methods the application uses, by name, and the one place that
// names the host activity class.
class NativeBridge {
public:
    // Slash-separated, as JNI class lookups expect; JNI_OnLoad takes the application's
    // class loader from this class.
    static constexpr const char* sm_szHostClassPath = "com/tolvex/app/HostActivity";

    // true keeps the screen switched on, false lets it turn off.
    static void KeepScreen(bool flag);
    // A system notification built from the three texts.
    static void SendNoti(const char* text1, const char* text2, const char* text3);
    // A short toast.
    static void SendToast(const char* text);
    // Hands the number to the phone's dialer.
    static void SendCall(const char* number);
};
