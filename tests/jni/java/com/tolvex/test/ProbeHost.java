package com.tolvex.test;

/**
 * A host class with a static method for each signature the bridge offers, named by its
 * result kind and overloaded by its parameters, so a call lands on exactly one of them.
 * Each records its overload and its arguments.
 */
public final class ProbeHost {
    private ProbeHost() {}

    public static int intProbe(String text) {
        RecordingShell.record("intProbe(String)", text);
        return text.length();
    }

    public static int intProbe(String text, boolean flag) {
        RecordingShell.record("intProbe(String,boolean)", text, Boolean.toString(flag));
        return flag ? 7 : -7;
    }

    public static void voidProbe() { RecordingShell.record("voidProbe()"); }

    public static void voidProbe(String text) { RecordingShell.record("voidProbe(String)", text); }

    public static void voidProbe(String text1, String text2) {
        RecordingShell.record("voidProbe(String,String)", text1, text2);
    }

    public static void voidProbe(String text1, String text2, String text3) {
        RecordingShell.record("voidProbe(String,String,String)", text1, text2, text3);
    }

    public static void voidProbe(String text, boolean flag) {
        RecordingShell.record("voidProbe(String,boolean)", text, Boolean.toString(flag));
    }

    public static void voidProbe(String text, int number) {
        RecordingShell.record("voidProbe(String,int)", text, Integer.toString(number));
    }

    public static void voidProbe(int number) {
        RecordingShell.record("voidProbe(int)", Integer.toString(number));
    }

    public static void voidProbe(float number) {
        RecordingShell.record("voidProbe(float)", Float.toString(number));
    }

    public static void voidProbe(boolean flag) {
        RecordingShell.record("voidProbe(boolean)", Boolean.toString(flag));
    }

    public static float floatProbe() {
        RecordingShell.record("floatProbe()");
        return 2.5f;
    }

    public static boolean boolProbe() {
        RecordingShell.record("boolProbe()");
        return true;
    }

    public static boolean boolProbe(int number) {
        RecordingShell.record("boolProbe(int)", Integer.toString(number));
        return number == -1;
    }

    public static boolean boolProbe(String text) {
        RecordingShell.record("boolProbe(String)", text);
        return text.equals("yes");
    }

    public static byte[] bytesProbe() {
        RecordingShell.record("bytesProbe()");
        return new byte[] {'o', 'k', 0, 'x'};
    }

    /** Named like the host's, with another signature. */
    public static void KeepScreen(int level) {
        RecordingShell.record("KeepScreen(int)", Integer.toString(level));
    }

    /** Not static: no static lookup may find it. */
    public void instanceProbe(String text) { RecordingShell.record("instanceProbe(String)", text); }
}
