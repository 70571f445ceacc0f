package com.dravenko.utils;

import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * The services the game asks for, called from native code on the game's main
 * thread. Each returns at once; anything slow runs on a worker thread of its own.
 * On desktop the game answers the leaderboard, rate and more-games buttons in its
 * own window (its local board, its page in the browser), so these show nothing
 * of their own: the leaderboard's scores are printed on the terminal and the rate
 * request writes one line to the log. There is no ad network: the ad requests
 * write one line to the log (standard error) and show nothing.
 */
public final class NativeUtils {
    private static final ExecutorService UI = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "laptap-services");
        t.setDaemon(true);
        return t;
    });

    private NativeUtils() {}

    /** One line on the Java log; a control character in it (a path's, say) shows as \xNN. */
    static void log(String line) {
        StringBuilder shown = new StringBuilder("NativeUtils: ");
        for (int i = 0; i < line.length(); ++i) {
            char c = line.charAt(i);
            if (c < 0x20 || (c >= 0x7f && c < 0xa0)) shown.append(String.format("\\x%02x", (int) c));
            else shown.append(c);
        }
        System.err.println(shown);
    }

    public static void rateNow() {
        log("rateNow: the game opens its page itself on desktop");
    }

    public static void showLeaderboards() {
        // Read on the caller's thread, so the text never races a submitScore.
        List<Leaderboard.Entry> all = Leaderboard.read();
        UI.execute(() -> System.out.print(leaderboardText(all)));
    }

    public static void submitScore(String leaderboardId, long score) {
        Leaderboard.submit(leaderboardId, score);
    }

    public static void showCBInterstitial() {
        log("showCBInterstitial: no interstitial advertisements on desktop");
    }

    public static void cacheCBInterstitial() {
        log("cacheCBInterstitial: no interstitial advertisements on desktop");
    }

    public static void showCBMoreApps() {
        log("showCBMoreApps: no more-apps page on desktop");
    }

    public static void cacheCBMoreApps() {
        log("cacheCBMoreApps: no more-apps page on desktop");
    }

    public static void showAd() {
        log("showAd: no banner advertisements on desktop");
    }

    public static void hideAd() {
        log("hideAd: no banner advertisements on desktop");
    }

    /** The boards as a text table, one block per board, best first. */
    static String leaderboardText(List<Leaderboard.Entry> all) {
        StringBuilder out = new StringBuilder();
        java.util.LinkedHashSet<String> boards = new java.util.LinkedHashSet<>();
        for (Leaderboard.Entry e : all) boards.add(e.board());
        if (boards.isEmpty()) return "Leaderboard: no scores yet\n";
        for (String board : boards) {
            out.append("Leaderboard ").append(board).append('\n');
            int rank = 1;
            for (Leaderboard.Entry e : Leaderboard.board(all, board)) {
                out.append(String.format("%2d. %8d  %s%n", rank++, e.score(), e.date().replace('T', ' ')));
            }
        }
        return out.toString();
    }

    /** Waits until the worker has run everything handed to it so far (tests). */
    static void awaitIdle() throws InterruptedException {
        try {
            UI.submit(() -> {}).get(30, TimeUnit.SECONDS);
        } catch (java.util.concurrent.ExecutionException | java.util.concurrent.TimeoutException e) {
            throw new IllegalStateException(e);
        }
    }
}
