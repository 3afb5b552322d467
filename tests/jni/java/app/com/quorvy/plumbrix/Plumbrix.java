package com.quorvy.plumbrix;

import com.quorvy.plumbrix.testing.Recorder;

// Stands in for the game's activity: records each call instead of showing advertising.
public class Plumbrix {
    public static void showChartBoostInterstital(String placement) {
        Recorder.add("showChartBoostInterstital", placement);
    }

    public static void setAdmobBannerVisibility(String visible) {
        Recorder.add("setAdmobBannerVisibility", visible);
    }

    public static void explode(String arg) {
        Recorder.add("explode", arg);
        throw new IllegalStateException("explode " + arg);
    }

    // Look-alikes with the wrong shape: the bridge must not find them.
    public static int counted(String arg) {
        Recorder.add("counted", arg);
        return 1;
    }

    public static void twoArgs(String a, String b) {
        Recorder.add("twoArgs", a + b);
    }

    public void instanceCall(String arg) {
        Recorder.add("instanceCall", arg);
    }
}
