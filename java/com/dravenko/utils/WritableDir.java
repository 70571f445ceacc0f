package com.dravenko.utils;

import java.io.File;

/**
 * The game's writable directory, chosen the same way as on the native side:
 * the host's "--data-dir DIR", otherwise $XDG_DATA_HOME/laptap/, otherwise
 * $HOME/.local/share/laptap/, otherwise laptap-data/ in the current folder.
 * Also settable as the system property "laptap.dataDir".
 */
public final class WritableDir {
    private WritableDir() {}

    public static void choose(String dir) {
        System.setProperty("laptap.dataDir", dir);
    }

    /** The directory, created if missing; the path ends with a separator. */
    public static File path() {
        String dir = System.getProperty("laptap.dataDir");
        if (dir == null || dir.isEmpty()) {
            String xdg = System.getenv("XDG_DATA_HOME");
            // $HOME as the native side reads it, not the account's home (user.home).
            String home = System.getenv("HOME");
            if (xdg != null && xdg.startsWith("/")) {
                dir = xdg + "/laptap";
            } else if (home != null && !home.isEmpty()) {
                dir = home + "/.local/share/laptap";
            } else {
                dir = new File("laptap-data").getAbsolutePath();
            }
        }
        File file = new File(dir);
        if (!file.isDirectory() && !file.mkdirs() && !file.isDirectory()) {
            NativeUtils.log("cannot create the writable directory " + file);
        }
        return file;
    }
}
