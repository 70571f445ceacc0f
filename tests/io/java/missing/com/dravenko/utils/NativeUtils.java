package com.dravenko.utils;

/**
 * A services component without the methods the game asks for: one has another
 * signature, one another return type, one is an instance method; the rest are
 * absent. Any call that does get through is counted.
 */
public final class NativeUtils {
    public static int reached = 0;

    private NativeUtils() {}

    public static void submitScore(String id, int score) { ++reached; }
    public static int rateNow() { ++reached; return 0; }
    public void showLeaderboards() { ++reached; }

    public static int reached() { return reached; }
}
