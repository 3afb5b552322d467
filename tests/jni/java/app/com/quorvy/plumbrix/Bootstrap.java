package com.quorvy.plumbrix;

// Loaded by the app's own class loader, like the activity on the phone: its native method
// runs with that loader, so the bridge can find the app's classes from it.
public class Bootstrap {
    static native void prepareBridge();

    public static void prepare() {
        prepareBridge();
    }
}
