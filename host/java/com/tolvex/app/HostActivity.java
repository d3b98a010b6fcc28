package com.tolvex.app;

import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.Locale;

/**
 * The host activity on the desktop. It loads the native core, hands it the device data at
 * start-up and offers it notifications, toasts, the dialer and keep-screen: each request
 * prints one line to standard output ("toast: TEXT", "notification: T1 | T2 | T3", "call:
 * NUMBER", "keep-screen: true") and goes to the desktop shell when one is installed. The
 * native core calls the static methods from any of its threads.
 */
public class HostActivity {
    static { System.loadLibrary("tolvex"); }

    // UTF-8 whatever the desktop's locale, so Korean texts print as they are.
    private static final PrintStream OUT =
        new PrintStream(new FileOutputStream(FileDescriptor.out), true, StandardCharsets.UTF_8);

    private static volatile HostShell shell;

    public static void setShell(HostShell newShell) { shell = newShell; }

    /** Creates and launches the application on the calling thread, its UI thread. */
    public static native void startUp();

    /** Before the process ends: lets the workers still on their way hand over their results. */
    public static native void shutDown();

    /** Stores one device value in the native core; both arrays hold text bytes. */
    public native void SetDeviceData(byte[] key, byte[] value);

    public static void KeepScreen(boolean on) {
        OUT.println("keep-screen: " + on);
        HostShell current = shell;
        if (current != null)
            current.keepScreen(on);
    }

    public static void sendNoti(String title, String text, String detail) {
        OUT.println("notification: " + title + " | " + text + " | " + detail);
        HostShell current = shell;
        if (current != null)
            current.notification(title, text, detail);
    }

    public static void sendToast(String text) {
        OUT.println("toast: " + text);
        HostShell current = shell;
        if (current != null)
            current.toast(text);
    }

    public static void sendCall(String number) {
        OUT.println("call: " + number);
        HostShell current = shell;
        if (current != null)
            current.call(number);
    }

    /** Start-up, as an activity's creation: the device values of this desktop. */
    public void onCreate() {
        handOver("GCM_REG_ID", ""); // no push registration on the desktop
        handOver("BUILD_MODEL", System.getProperty("os.name", ""));
        handOver("BUILD_VERSION", System.getProperty("os.version", ""));
        handOver("LANGUAGE", Locale.getDefault().getLanguage());
        handOver("APP_VERSION_NAME", BuildInfo.VERSION_NAME);
        handOver("APP_VERSION_CODE", BuildInfo.VERSION_CODE);
    }

    private void handOver(String key, String value) {
        HostShell current = shell;
        if (current != null)
            current.log("device-data: " + key + "=" + value);
        SetDeviceData(key.getBytes(StandardCharsets.UTF_8), value.getBytes(StandardCharsets.UTF_8));
    }
}
