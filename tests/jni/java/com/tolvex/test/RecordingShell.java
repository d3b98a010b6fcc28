package com.tolvex.test;

import com.tolvex.app.HostActivity;
import com.tolvex.app.HostShell;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * The host's shell in tests: records each request with the name of the host method, the
 * calling thread and the texts as the host received them. The native side reads the
 * records back as UTF-8 made by Java's own encoder, independent of the bridge's.
 */
public final class RecordingShell implements HostShell {
    private static final List<String[]> CALLS = new ArrayList<>();

    public static void install() { HostActivity.setShell(new RecordingShell()); }

    public static void record(String method, String... args) {
        String[] call = new String[args.length + 2];
        call[0] = method;
        call[1] = Thread.currentThread().getName();
        System.arraycopy(args, 0, call, 2, args.length);
        synchronized (CALLS) {
            CALLS.add(call);
        }
    }

    /** Every call so far, oldest first: method, thread, then the arguments. */
    public static byte[][][] calls() {
        synchronized (CALLS) {
            byte[][][] out = new byte[CALLS.size()][][];
            for (int i = 0; i < out.length; ++i) {
                String[] call = CALLS.get(i);
                out[i] = new byte[call.length][];
                for (int j = 0; j < call.length; ++j)
                    out[i][j] = String.valueOf(call[j]).getBytes(StandardCharsets.UTF_8);
            }
            return out;
        }
    }

    public static void clear() {
        synchronized (CALLS) {
            CALLS.clear();
        }
    }

    /** The names of the threads alive in the VM. */
    public static String[] liveThreadNames() {
        return Thread.getAllStackTraces()
            .keySet()
            .stream()
            .map(Thread::getName)
            .toArray(String[] ::new);
    }

    @Override
    public void keepScreen(boolean on) {
        record("KeepScreen", Boolean.toString(on));
    }

    @Override
    public void notification(String title, String text, String detail) {
        record("sendNoti", title, text, detail);
    }

    @Override
    public void toast(String text) {
        record("sendToast", text);
    }

    @Override
    public void call(String number) {
        record("sendCall", number);
    }
}
