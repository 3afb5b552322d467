package com.quorvy.plumbrix.ads;

import android.app.Activity;

/**
 * What a publisher plugs in to show advertising (see {@link Ads#setProvider}). Both methods
 * are called on the UI thread with the game's activity.
 */
public interface AdProvider {
    /** The game reached an interstitial placement: "main", "mid", "last" or "quit". */
    void showInterstitial(Activity activity, String placement);

    /** The game switches the banner; it only ever switches it on. */
    void setBannerVisible(Activity activity, boolean visible);
}
