package com.dravenko.utils;

import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.time.temporal.ChronoUnit;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Pattern;

/**
 * The local leaderboard: the ten best scores of each board with the moment they
 * were made, in "leaderboard.txt" in the writable directory. One entry per line,
 * "BOARD SCORE DATE" (DATE as 2024-05-01T18:30:05), best first. Lines that do not
 * read are skipped, and the file is only ever replaced whole and durably.
 */
final class Leaderboard {
    static final int SIZE = 10;
    static final String FILE_NAME = "leaderboard.txt";
    private static final long MAX_FILE_BYTES = 1 << 20;
    private static final Pattern BOARD = Pattern.compile("[A-Za-z0-9_.-]{1,64}");
    private static final Pattern DATE = Pattern.compile("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d");

    record Entry(String board, long score, String date) {}

    private Leaderboard() {}

    static Path file() {
        return new File(WritableDir.path(), FILE_NAME).toPath().toAbsolutePath();
    }

    /** Every entry of the file, in file order. */
    static synchronized List<Entry> read() {
        List<Entry> entries = new ArrayList<>();
        Path path = file();
        List<String> lines;
        try {
            if (Files.size(path) > MAX_FILE_BYTES) {
                NativeUtils.log(path + " is larger than " + MAX_FILE_BYTES + " bytes; not read, replaced at the next score");
                return entries;
            }
            // Decoded leniently: a damaged byte spoils its line, not the file.
            lines = List.of(new String(Files.readAllBytes(path), StandardCharsets.UTF_8).split("\n"));
        } catch (NoSuchFileException e) {
            return entries;
        } catch (IOException e) {
            NativeUtils.log("cannot read " + path + ": " + e.getMessage());
            return entries;
        }
        int bad = 0;
        for (String line : lines) {
            if (line.isEmpty()) continue;
            String[] parts = line.split(" ");
            try {
                if (parts.length != 3 || !BOARD.matcher(parts[0]).matches() || !DATE.matcher(parts[2]).matches()) {
                    throw new NumberFormatException();
                }
                entries.add(new Entry(parts[0], Long.parseLong(parts[1]), parts[2]));
            } catch (NumberFormatException e) {
                ++bad;
            }
        }
        if (bad > 0) NativeUtils.log(path + ": " + bad + " damaged line(s) skipped");
        return entries;
    }

    /** The board's entries, best first. */
    static List<Entry> board(List<Entry> all, String board) {
        List<Entry> out = new ArrayList<>();
        for (Entry e : all) {
            if (e.board().equals(board)) out.add(e);
        }
        // A stable sort: among equal scores the earlier one keeps its place.
        out.sort((a, b) -> Long.compare(b.score(), a.score()));
        return out.size() > SIZE ? new ArrayList<>(out.subList(0, SIZE)) : out;
    }

    /** Enters `score` on `board` if it is among the ten best; true if the file changed. */
    static synchronized boolean submit(String board, long score) {
        if (board == null || !BOARD.matcher(board).matches()) {
            NativeUtils.log("submitScore: unusable leaderboard identifier \"" + board + "\"; ignored");
            return false;
        }
        List<Entry> all = read();
        List<Entry> mine = board(all, board);
        if (mine.size() == SIZE && mine.get(SIZE - 1).score() >= score) return false;
        String date = LocalDateTime.now().truncatedTo(ChronoUnit.SECONDS).format(DateTimeFormatter.ISO_LOCAL_DATE_TIME);
        mine.add(new Entry(board, score, date));
        mine = board(mine, board);

        StringBuilder text = new StringBuilder();
        for (Entry e : all) {
            if (!e.board().equals(board)) text.append(line(e));
        }
        for (Entry e : mine) text.append(line(e));
        try {
            writeDurably(file(), text.toString());
            return true;
        } catch (IOException e) {
            NativeUtils.log("could not write " + file() + " (" + e.getMessage() + "); the old file is kept");
            return false;
        }
    }

    private static String line(Entry e) {
        return e.board() + " " + e.score() + " " + e.date() + "\n";
    }

    /** Temporary file, synced, renamed over the target, directory synced. */
    static void writeDurably(Path target, String text) throws IOException {
        Path temp = target.resolveSibling(target.getFileName() + ".tmp");
        try (FileChannel out = FileChannel.open(temp, StandardOpenOption.CREATE, StandardOpenOption.WRITE,
                StandardOpenOption.TRUNCATE_EXISTING)) {
            ByteBuffer bytes = ByteBuffer.wrap(text.getBytes(StandardCharsets.UTF_8));
            while (bytes.hasRemaining()) out.write(bytes);
            out.force(true);
        } catch (IOException e) {
            Files.deleteIfExists(temp);
            throw e;
        }
        try {
            Files.move(temp, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
        } catch (IOException e) {
            Files.deleteIfExists(temp);
            throw e;
        }
        try (FileChannel dir = FileChannel.open(target.getParent(), StandardOpenOption.READ)) {
            dir.force(true);
        }
    }
}
