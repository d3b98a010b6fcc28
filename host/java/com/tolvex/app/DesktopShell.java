package com.tolvex.app;

/**
 * The desktop's shell: each request goes to the native overlay, which draws it over the
 * scene (and, for a call, sends the application to the background and back). The natives
 * only queue, so any thread may call them.
 */
final class DesktopShell implements HostShell {
    private static native void keepScreenNative(boolean on);

    private static native void notificationNative(String title, String text, String detail);

    private static native void toastNative(String text);

    private static native void callNative(String number);

    private static native void logNative(String line);

    @Override
    public void keepScreen(boolean on) {
        keepScreenNative(on);
    }

    @Override
    public void notification(String title, String text, String detail) {
        notificationNative(title, text, detail);
    }

    @Override
    public void toast(String text) {
        toastNative(text);
    }

    @Override
    public void call(String number) {
        callNative(number);
    }

    @Override
    public void log(String line) {
        logNative(line);
    }
}
