package com.quorvy.plumbrix.ads;

/** The ad provider the game's activity hands its placements to; none until one is set. */
public final class Ads {
    private static volatile AdProvider provider;

    private Ads() {}

    /**
     * Plugs in the ads (null takes them out again). Set it before the game starts, for
     * instance in the onCreate of an android.app.Application named in the manifest.
     */
    public static void setProvider(AdProvider p) {
        provider = p;
    }

    public static AdProvider provider() {
        return provider;
    }
}
