package com.tolvex.app;

/**
 * The desktop launcher: the application as a phone starts it, with the loop that the
 * phone's engine would run driven by the native desktop host (a window, or headless).
 */
public final class DesktopHost {
    /** Checks the options and the script; -1 to go on, else the exit status. */
    private static native int prepare(String[] args);

    /** Runs the application until it ends; the exit status. */
    private static native int run();

    private DesktopHost() {}

    public static void main(String[] args) {
        // Loading the host class loads the native library.
        HostActivity activity = new HostActivity();
        int status = prepare(args);
        if (status >= 0)
            System.exit(status);
        // The shell first: the device data handed over at creation goes to the log.
        HostActivity.setShell(new DesktopShell());
        activity.onCreate();
        HostActivity.startUp();
        status = run();
        HostActivity.shutDown();
        System.exit(status);
    }
}
