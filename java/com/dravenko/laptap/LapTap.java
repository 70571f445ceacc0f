package com.dravenko.laptap;

import com.dravenko.utils.WritableDir;

import java.lang.reflect.Proxy;

/**
 * The desktop host: loads the game's native library, hands it the command-line
 * arguments and runs it on this thread. The game reaches the services in
 * {@link com.dravenko.utils.NativeUtils} through JNI while it runs.
 *
 * The library is "liblaptap.so" on java.library.path, or the file named by the
 * system property "laptap.library".
 *
 * SIGINT and SIGTERM are the game's quit, never the VM's exit: a VM that ran
 * its exit on a thread of its own would tear the process down under the
 * game's thread. While the game runs it holds the signals itself; before (and
 * after) this host's handler asks the game to quit, or ends the VM if the
 * game has not been loaded yet.
 *
 * A signal that comes before this host's handler is in place (while the VM
 * starts) is the VM's own: its default handler begins the VM's exit on a
 * thread of its own, which may still be under way when main goes on. The host
 * then never starts the game once that exit has begun, and an exit that
 * begins while the game runs (that one, or any System.exit on another thread)
 * asks the game to quit as SIGTERM does and waits for its run to end, so the
 * game always ends through its own quit, its data saved whole. The process
 * then ends with the exit's status, not the game's.
 */
public final class LapTap {
    private LapTap() {}

    private static native int run(String[] args);

    private static native void quit(int signal);

    private static final int SIGTERM = 15;

    // Guarded by LapTap.class.
    private static boolean loaded;
    private static int signalBeforeLoad;
    private static boolean running;     // the game is inside run()
    private static boolean vmExiting;   // the VM's exit has begun

    public static void main(String[] args) {
        catchQuitSignals();
        try {
            Runtime.getRuntime().addShutdownHook(new Thread(LapTap::onVmExit, "LapTap exit"));
        } catch (IllegalStateException e) {
            return;  // the VM's exit has begun already: the game never starts
        }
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
        int signal;
        synchronized (LapTap.class) {
            loaded = true;
            signal = signalBeforeLoad;
            running = signal == 0 && !vmExiting;
        }
        if (!running) {
            // Asked to quit before there was a game: it never starts.
            if (signal != 0) System.exit(128 + signal);
            return;
        }
        int code = run(args);
        System.out.flush();
        synchronized (LapTap.class) {
            running = false;
            LapTap.class.notifyAll();
        }
        // Under the VM's exit this waits for it, which ends the process with
        // its own status; never under the lock, which its hook takes.
        System.exit(code);
    }

    // The VM's shutdown hook: the exit that runs it ends the process once every
    // hook has returned, so a game under way is asked to quit and waited for.
    private static void onVmExit() {
        synchronized (LapTap.class) {
            vmExiting = true;
            if (running) quit(SIGTERM);
            while (running) {
                try {
                    LapTap.class.wait();
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    return;
                }
            }
        }
    }

    private static void onQuitSignal(int signal) {
        synchronized (LapTap.class) {
            if (loaded) {
                quit(signal);
            } else if (signalBeforeLoad == 0) {
                signalBeforeLoad = signal;
            } else {
                Runtime.getRuntime().halt(128 + signal);  // a second signal: at once
            }
        }
    }

    // sun.misc.Signal, through reflection: it is the one way to replace the
    // VM's handlers, and javac warns of it without a way to say we know. A VM
    // started with -Xrs refuses; the signals then keep their default action
    // until the game takes them (nothing of the game has been written by then).
    private static void catchQuitSignals() {
        try {
            Class<?> signalClass = Class.forName("sun.misc.Signal");
            Class<?> handlerClass = Class.forName("sun.misc.SignalHandler");
            Object handler = Proxy.newProxyInstance(handlerClass.getClassLoader(), new Class<?>[] {handlerClass},
                    (proxy, method, methodArgs) -> {
                        switch (method.getName()) {
                            case "handle":
                                Object number = signalClass.getMethod("getNumber").invoke(methodArgs[0]);
                                onQuitSignal((Integer) number);
                                return null;
                            case "hashCode":
                                return System.identityHashCode(proxy);
                            case "equals":
                                return proxy == methodArgs[0];
                            default:
                                return "LapTap quit signal handler";
                        }
                    });
            for (String name : new String[] {"INT", "TERM"}) {
                Object signal = signalClass.getConstructor(String.class).newInstance(name);
                signalClass.getMethod("handle", signalClass, handlerClass).invoke(null, signal, handler);
            }
        } catch (ReflectiveOperationException | RuntimeException e) {
            // Left to their defaults (see above).
        }
    }
}
