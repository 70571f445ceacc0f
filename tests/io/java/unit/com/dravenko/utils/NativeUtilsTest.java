package com.dravenko.utils;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

/**
 * The desktop services component on its own: the local leaderboard and what the
 * other requests show. Run headless with no arguments; exits non-zero on a fault.
 */
public final class NativeUtilsTest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        if (!ok) {
            ++failures;
            System.err.println("FAILED: " + what);
        }
    }

    private static List<String> lines(Path file) throws IOException {
        return Files.exists(file) ? Files.readAllLines(file) : new ArrayList<>();
    }

    private static List<Long> scores(Path file, String board) throws IOException {
        List<Long> out = new ArrayList<>();
        for (String line : lines(file)) {
            String[] parts = line.split(" ");
            if (parts[0].equals(board)) out.add(Long.parseLong(parts[1]));
        }
        return out;
    }

    public static void main(String[] args) throws Exception {
        Path dir = Files.createTempDirectory("laptap-java-");
        WritableDir.choose(dir.resolve("data").toString());  // created on first use
        Path file = dir.resolve("data").resolve(Leaderboard.FILE_NAME);
        try {
            leaderboardKeepsTheTenBest(file);
            damagedLinesAreSkipped(file);
            requestsShowSomething(file);
        } finally {
            try (Stream<Path> all = Files.walk(dir)) {
                all.sorted(Comparator.reverseOrder()).map(Path::toFile).forEach(File::delete);
            }
        }
        if (failures > 0) {
            System.err.println(failures + " check(s) failed");
            System.exit(1);
        }
        System.out.println("NativeUtilsTest: all checks passed");
    }

    private static void leaderboardKeepsTheTenBest(Path file) throws IOException {
        long[] submitted = {5, 40, 12, 12, 3, 99, 7, 18, 1, 25, 60, -2, 4};
        for (long s : submitted) NativeUtils.submitScore("boardA", s);
        NativeUtils.submitScore("boardB", 1);
        check(scores(file, "boardA").equals(List.of(99L, 60L, 40L, 25L, 18L, 12L, 12L, 7L, 5L, 4L)),
                "boardA keeps its ten best, best first: " + lines(file));
        check(scores(file, "boardB").equals(List.of(1L)), "another board is kept apart");
        for (String line : lines(file)) {
            check(line.matches("[A-Za-z]+ -?\\d+ \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"), "a dated line: " + line);
        }

        List<String> before = lines(file);
        NativeUtils.submitScore("boardA", 4);  // ties the tenth: not better
        check(lines(file).equals(before), "a score that does not make the ten leaves the file alone");
        NativeUtils.submitScore("boardA", Long.MAX_VALUE);
        check(scores(file, "boardA").get(0) == Long.MAX_VALUE, "the largest score tops the board");
        NativeUtils.submitScore("bad board id", 50);
        NativeUtils.submitScore(null, 50);
        check(!lines(file).toString().contains(" 50 "), "unusable identifiers are ignored");
        check(!Files.exists(file.resolveSibling(Leaderboard.FILE_NAME + ".tmp")), "no temporary file is left");
    }

    private static void damagedLinesAreSkipped(Path file) throws IOException {
        byte[] notUtf8 = {(byte) 0xff, (byte) 0xfe, 'x', '\n'};
        Files.writeString(file, "boardC 10 2024-05-01T10:00:00\n\u0000\u0000garbage\nboardC ten 2024-05-01T10:00:00\n");
        Files.write(file, notUtf8, java.nio.file.StandardOpenOption.APPEND);
        Files.writeString(file, "boardC 8 2024-05-0\nboardC 9 2024-05-02T11:00:00\n", java.nio.file.StandardOpenOption.APPEND);
        NativeUtils.submitScore("boardC", 9);
        check(scores(file, "boardC").equals(List.of(10L, 9L, 9L)), "good lines survive damaged ones: " + lines(file));
        List<String> c = lines(file);
        check(c.get(1).endsWith("2024-05-02T11:00:00"), "an earlier equal score keeps its place");
    }

    private static void requestsShowSomething(Path file) throws Exception {
        PrintStream oldOut = System.out;
        PrintStream oldErr = System.err;
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        try {
            System.setOut(new PrintStream(out, true, StandardCharsets.UTF_8));
            System.setErr(new PrintStream(err, true, StandardCharsets.UTF_8));
            NativeUtils.showLeaderboards();
            NativeUtils.rateNow();
            NativeUtils.awaitIdle();
            NativeUtils.showCBInterstitial();
            NativeUtils.cacheCBInterstitial();
            NativeUtils.showCBMoreApps();
            NativeUtils.cacheCBMoreApps();
            NativeUtils.showAd();
            NativeUtils.hideAd();
        } finally {
            System.setOut(oldOut);
            System.setErr(oldErr);
        }
        String shown = out.toString(StandardCharsets.UTF_8);
        check(shown.contains("Leaderboard boardC") && shown.contains(" 1.       10  2024-05-01 10:00:00"),
                "the leaderboard is printed without a display: " + shown);
        String[] logged = err.toString(StandardCharsets.UTF_8).split("\n");
        String[] methods = {"rateNow", "showCBInterstitial", "cacheCBInterstitial", "showCBMoreApps", "cacheCBMoreApps", "showAd",
                "hideAd"};
        check(logged.length == methods.length, "one log line per rate and ad request: " + String.join("|", logged));
        for (int i = 0; i < methods.length && i < logged.length; ++i) {
            check(logged[i].startsWith("NativeUtils: " + methods[i] + ":"), "log line of " + methods[i]);
        }
    }
}
