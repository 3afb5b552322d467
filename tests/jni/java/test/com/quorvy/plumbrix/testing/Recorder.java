package com.quorvy.plumbrix.testing;

// On the class path, so the test reads it from any thread; the app classes write to it.
public class Recorder {
    public static String received = "";

    public static void add(String method, String arg) {
        received += method + "(" + arg + ")\n";
    }

    // Has the bridge's one-string shape and sits on the class path: found on the spot.
    public static void note(String arg) {
        add("note", arg);
    }

    public static void clear() {
        received = "";
    }
}
