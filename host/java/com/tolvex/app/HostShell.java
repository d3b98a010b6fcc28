package com.tolvex.app;

/**
 * What shows the host's requests to the person at the desktop: the desktop shell installs
 * one with {@link HostActivity#setShell}. Texts arrive exactly as the native core sent them.
 */
public interface HostShell {
    void keepScreen(boolean on);

    void notification(String title, String text, String detail);

    void toast(String text);

    void call(String number);

    /** A diagnostic line of the host, for the application's log. */
    default void log(String line) {}
}
