package com.tolvex.test;

/** A host whose methods throw after recording the call. */
public final class ThrowingHost {
    private ThrowingHost() {}

    public static void sendToast(String text) {
        RecordingShell.record("ThrowingHost.sendToast", text);
        throw new IllegalStateException("refused " + text);
    }

    public static int intProbe(String text) {
        RecordingShell.record("ThrowingHost.intProbe", text);
        throw new IllegalArgumentException(text);
    }

    public static byte[] bytesProbe() {
        RecordingShell.record("ThrowingHost.bytesProbe");
        throw new UnsupportedOperationException();
    }
}
