package com.dravenko.utils;

import java.awt.Desktop;
import java.awt.Font;
import java.awt.GraphicsEnvironment;
import java.net.URI;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import javax.swing.JFrame;
import javax.swing.JScrollPane;
import javax.swing.JTextArea;
import javax.swing.SwingUtilities;
import javax.swing.WindowConstants;

/**
 * The services the game asks for, called from native code on the game's main
 * thread. Each returns at once; anything that touches the user interface runs on
 * a worker thread of its own. On desktop there is no ad network: the ad requests
 * write one line to the log (standard error) and show nothing.
 */
public final class NativeUtils {
    /** Where "rateNow" sends the player; the system property "laptap.projectPage" overrides it. */
    static final String PROJECT_PAGE = "https://laptap.dravenko.example/";

    private static final ExecutorService UI = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "laptap-services");
        t.setDaemon(true);
        return t;
    });

    private NativeUtils() {}

    /** One line on the Java log. */
    static void log(String line) {
        System.err.println("NativeUtils: " + line);
    }

    public static void rateNow() {
        String page = System.getProperty("laptap.projectPage", PROJECT_PAGE);
        UI.execute(() -> {
            if (!openInBrowser(page)) System.out.println("Rate Lap Tap at " + page);
        });
    }

    public static void showLeaderboards() {
        // Read on the caller's thread, so the view never races a submitScore.
        List<Leaderboard.Entry> all = Leaderboard.read();
        UI.execute(() -> {
            String text = leaderboardText(all);
            if (!showWindow("Lap Tap leaderboard", text)) System.out.print(text);
        });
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

    private static boolean headless() {
        return GraphicsEnvironment.isHeadless();
    }

    private static boolean openInBrowser(String page) {
        if (headless()) return false;
        try {
            if (Desktop.isDesktopSupported() && Desktop.getDesktop().isSupported(Desktop.Action.BROWSE)) {
                Desktop.getDesktop().browse(new URI(page));
                return true;
            }
        } catch (Exception | LinkageError e) {
            log("rateNow: the browser could not be opened (" + e + ")");
        }
        try {
            Process p = new ProcessBuilder("xdg-open", page).redirectErrorStream(true)
                    .redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
            return p.waitFor(10, TimeUnit.SECONDS) && p.exitValue() == 0;
        } catch (Exception e) {
            return false;
        }
    }

    private static boolean showWindow(String title, String text) {
        if (headless()) return false;
        try {
            // Called on the worker thread, so waiting for the UI thread here
            // holds up nobody, and a window that cannot open is seen here.
            SwingUtilities.invokeAndWait(() -> {
                JTextArea area = new JTextArea(text, 14, 40);
                area.setEditable(false);
                area.setFont(new Font(Font.MONOSPACED, Font.PLAIN, 14));
                JFrame frame = new JFrame(title);
                frame.setDefaultCloseOperation(WindowConstants.DISPOSE_ON_CLOSE);
                frame.add(new JScrollPane(area));
                frame.pack();
                frame.setLocationRelativeTo(null);
                frame.setVisible(true);
            });
            return true;
        } catch (java.lang.reflect.InvocationTargetException e) {
            log("showLeaderboards: no window (" + e.getCause() + "); shown on the terminal");
            return false;
        } catch (Exception | LinkageError e) {
            log("showLeaderboards: no window (" + e + "); shown on the terminal");
            return false;
        }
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
