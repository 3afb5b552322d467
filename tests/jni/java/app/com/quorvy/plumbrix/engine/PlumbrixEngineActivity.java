package com.quorvy.plumbrix.engine;

import com.quorvy.plumbrix.testing.Recorder;

// Stands in for the engine's activity: records the address instead of opening it.
public class PlumbrixEngineActivity {
    public static void openURL(String address) {
        Recorder.add("openURL", address);
    }
}
