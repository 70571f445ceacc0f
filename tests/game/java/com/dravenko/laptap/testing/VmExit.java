package com.dravenko.laptap.testing;

/**
 * A Java agent that begins the VM's own exit, on a thread of its own, at the
 * instants of the desktop host's launch where a signal taken by the VM's
 * default handler would begin it, and can make that exit slow, as a loaded
 * machine does. The host runs unchanged under it:
 *
 *   java -javaagent:vm-exit.jar=OPTIONS -jar laptap.jar ...
 *
 * OPTIONS, comma-separated:
 *   hold=MS          the VM's exit waits MS ms before it ends the process
 *   signal=INT|TERM  the signal is raised before the host's main runs, while
 *                    the VM's default handler still has it; main starts once
 *                    the exit it began is under way
 *   exitInRun=CODE[:MS]  System.exit(CODE) on a thread of its own once the
 *                    host's main thread is inside the game's run (MS ms later)
 */
public final class VmExit {
    private VmExit() {}

    public static void premain(String options) throws Exception {
        for (String option : options == null ? new String[0] : options.split(",")) {
            String[] pair = option.split("=", 2);
            String value = pair.length > 1 ? pair[1] : "";
            switch (pair[0]) {
                case "hold":
                    holdExit(Long.parseLong(value));
                    break;
                case "signal":
                    raise(value);
                    awaitExitUnderWay();
                    break;
                case "exitInRun": {
                    String[] codeAfter = value.split(":", 2);
                    exitInRun(Integer.parseInt(codeAfter[0]), codeAfter.length > 1 ? Long.parseLong(codeAfter[1]) : 0,
                              Thread.currentThread());
                    break;
                }
                default:
                    throw new IllegalArgumentException("vm-exit: unknown option " + option);
            }
        }
    }

    // An exit under way already (a signal that came while the VM loaded the
    // agent) goes on unheld.
    private static void holdExit(long millis) {
        Thread hold = new Thread(() -> {
            try {
                Thread.sleep(millis);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }, "vm-exit hold");
        try {
            Runtime.getRuntime().addShutdownHook(hold);
        } catch (IllegalStateException e) {
            // see above
        }
    }

    // sun.misc.Signal through reflection, as javac cannot be told we know it
    // is internal.
    private static void raise(String name) throws ReflectiveOperationException {
        Class<?> signalClass = Class.forName("sun.misc.Signal");
        Object signal = signalClass.getConstructor(String.class).newInstance(name);
        signalClass.getMethod("raise", signalClass).invoke(null, signal);
    }

    // The VM refuses new shutdown hooks once its exit runs them.
    private static void awaitExitUnderWay() throws InterruptedException {
        long until = System.nanoTime() + 10_000_000_000L;
        while (System.nanoTime() < until) {
            Thread probe = new Thread(() -> {});
            try {
                Runtime.getRuntime().addShutdownHook(probe);
                Runtime.getRuntime().removeShutdownHook(probe);
            } catch (IllegalStateException e) {
                return;  // from either call: the exit may begin between them
            }
            Thread.sleep(1);
        }
        System.err.println("vm-exit: the signal began no exit");
        Runtime.getRuntime().halt(3);
    }

    private static void exitInRun(int code, long after, Thread main) {
        Thread exit = new Thread(() -> {
            try {
                while (!inRun(main)) {
                    if (!main.isAlive()) return;
                    Thread.sleep(1);
                }
                Thread.sleep(after);
            } catch (InterruptedException e) {
                return;
            }
            System.exit(code);
        }, "vm-exit exitInRun");
        exit.setDaemon(true);
        exit.start();
    }

    private static boolean inRun(Thread main) {
        for (StackTraceElement frame : main.getStackTrace()) {
            if (frame.getClassName().equals("com.dravenko.laptap.LapTap") && frame.getMethodName().equals("run")
                    && frame.isNativeMethod()) {
                return true;
            }
        }
        return false;
    }
}
