package com.quorvy.plumbrix;

import android.app.Activity;
import android.util.Log;
import com.quorvy.plumbrix.ads.AdProvider;
import com.quorvy.plumbrix.ads.Ads;
import com.quorvy.plumbrix.engine.PlumbrixEngineActivity;

/**
 * The game's activity: advertising. The game calls the static methods below from its own
 * thread; each logs what was asked and hands it to the publisher's ad provider on the UI
 * thread. Without a provider nothing is shown.
 */
public class Plumbrix extends PlumbrixEngineActivity {
    private static final String TAG = "plumbrix";

    /** The game reached an interstitial placement ("main", "mid", "last", "quit"). */
    public static void showChartBoostInterstital(String placement) {
        Log.i(TAG, "interstitial asked for at '" + placement + "'");
        handOver((provider, activity) -> provider.showInterstitial(activity, placement));
    }

    /** The game switches the banner; it passes "true" (anything else hides it). */
    public static void setAdmobBannerVisibility(String visible) {
        final boolean show = "true".equals(visible);
        Log.i(TAG, "banner " + (show ? "on" : "off"));
        handOver((provider, activity) -> provider.setBannerVisible(activity, show));
    }

    private interface Request {
        void sendTo(AdProvider provider, Activity activity);
    }

    private static void handOver(Request request) {
        final AdProvider provider = Ads.provider();
        final Activity activity = currentActivity();
        if (provider == null || activity == null) {
            Log.i(TAG, provider == null ? "no ad provider: nothing shown" : "no activity yet");
            return;
        }
        activity.runOnUiThread(() -> {
            // A failing ad network must not take the game down with it.
            try {
                request.sendTo(provider, activity);
            } catch (RuntimeException e) {
                Log.e(TAG, "the ad provider failed: " + e);
            }
        });
    }
}
