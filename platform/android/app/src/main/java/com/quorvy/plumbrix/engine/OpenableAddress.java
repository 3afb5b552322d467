package com.quorvy.plumbrix.engine;

/**
 * The addresses the game may open: http, https and the store's market scheme, with nothing
 * in them that no address has (spaces, control characters). The desktop host keeps the same
 * rule; both are checked against one table of cases.
 */
public final class OpenableAddress {
    private static final String[] SCHEMES = {"http://", "https://", "market://"};

    private OpenableAddress() {}

    public static boolean isOpenable(String address) {
        if (address == null) return false;
        for (int i = 0; i < address.length(); ++i) {
            final char c = address.charAt(i);
            if (c <= ' ' || c == 0x7f) return false;
        }
        for (String scheme : SCHEMES) {
            if (address.length() > scheme.length() && address.startsWith(scheme)) return true;
        }
        return false;
    }
}
