package com.dravenko.utils;

import java.util.ArrayList;
import java.util.List;

/** Stands in for the services component and notes each call with its arguments. */
public final class NativeUtils {
    private static final List<String> CALLS = new ArrayList<>();

    private NativeUtils() {}

    public static void rateNow() { CALLS.add("rateNow"); }
    public static void showLeaderboards() { CALLS.add("showLeaderboards"); }
    public static void submitScore(String id, long score) { CALLS.add("submitScore(" + id + "," + score + ")"); }
    public static void showCBInterstitial() { CALLS.add("showCBInterstitial"); }
    public static void showCBMoreApps() { CALLS.add("showCBMoreApps"); }
    public static void cacheCBInterstitial() { CALLS.add("cacheCBInterstitial"); }
    public static void cacheCBMoreApps() { CALLS.add("cacheCBMoreApps"); }
    public static void showAd() { CALLS.add("showAd"); }
    public static void hideAd() { CALLS.add("hideAd"); }

    // For the bridge's own cases: text as UTF-16 code units, other return types.
    public static void text(String s) {
        StringBuilder units = new StringBuilder("text(");
        for (int i = 0; i < s.length(); ++i) units.append(i > 0 ? " " : "").append(Integer.toHexString(s.charAt(i)));
        CALLS.add(units.append(")").toString());
    }
    public static int counted(int n, boolean flag) { CALLS.add("counted(" + n + "," + flag + ")"); return n; }
    public static String named(String s) { CALLS.add("named(" + s + ")"); return s + "!"; }
    public static void fails() { CALLS.add("fails"); throw new IllegalStateException("on purpose"); }

    /** The calls since the last take, joined by "|". */
    public static String takeCalls() {
        String all = String.join("|", CALLS);
        CALLS.clear();
        return all;
    }
}
