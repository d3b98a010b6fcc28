package com.tolvex.test;

import com.tolvex.app.HostActivity;

/** Hands device data to the native core from Java, as the host activity does. */
public final class DeviceData {
    private static final HostActivity HOST = new HostActivity();

    private DeviceData() {}

    public static void set(byte[] key, byte[] value) { HOST.SetDeviceData(key, value); }

    /** The host's own start-up path. */
    public static void startUp() { HOST.onCreate(); }
}
