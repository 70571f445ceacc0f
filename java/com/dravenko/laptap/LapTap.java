package com.dravenko.laptap;

import com.dravenko.utils.WritableDir;

/**
 * The desktop host: loads the game's native library, hands it the command-line
 * arguments and runs it on this thread. The game reaches the services in
 * {@link com.dravenko.utils.NativeUtils} through JNI while it runs.
 *
 * The library is "liblaptap.so" on java.library.path, or the file named by the
 * system property "laptap.library".
 */
public final class LapTap {
    private LapTap() {}

    private static native int run(String[] args);

    public static void main(String[] args) {
        // The services keep their files in the game's writable directory.
        for (int i = 0; i + 1 < args.length; ++i) {
            if (args[i].equals("--data-dir")) WritableDir.choose(args[i + 1]);
        }
        String library = System.getProperty("laptap.library");
        try {
            if (library != null && !library.isEmpty()) {
                System.load(library);
            } else {
                System.loadLibrary("laptap");
            }
        } catch (UnsatisfiedLinkError e) {
            System.err.println("laptap: cannot load the game library: " + e.getMessage());
            System.exit(1);
            return;
        }
        int code = run(args);
        System.out.flush();
        System.exit(code);
    }
}
