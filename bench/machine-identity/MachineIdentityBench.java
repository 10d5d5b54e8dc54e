import java.util.Arrays;

import org.hwid.hid.HidUtil;

/**
 * Times HidUtil.getMachineIdentity(key) call by call in one warmed-up JVM,
 * interleaved with the floor (libmachine_floor_jni.so, named by
 * -Dhwid.bench.floorlib), which reads the same files and makes the same
 * requests and nothing else, so that whatever else runs on the machine
 * touches both alike; or the first call of getMachineIdentity or of
 * HidUtil.getCryptedHid() in a JVM that has just started (HidUtil
 * initialised, so that loading the library is not counted).
 *
 * <pre>
 * MachineIdentityBench time CALLS WARMUP_CALLS
 * MachineIdentityBench first-machine | first-record   (prints the first call's time in ns)
 * MachineIdentityBench once                           (one call, for a trace of its system calls)
 * </pre>
 *
 * Before timing it checks that the identity holds as many parts as the
 * floor found, so that the two did the same work.
 */
public final class MachineIdentityBench {

    /** A key of the vendor's kind: secret in real use, fixed here. */
    private static final String KEY = "the benchmark's application key";

    /** Keeps the results alive so that the JIT cannot drop the calls. */
    private static long sink;

    private MachineIdentityBench() {
    }

    /** The floor's survey; returns how many parts the identity would hold. */
    private static native int floor();

    private static String call() {
        return HidUtil.getMachineIdentity(KEY);
    }

    /** The parts in an identity's text: one separator before each. */
    private static int partsOf(String identity) {
        int parts = 0;
        for (int i = 0; i < identity.length(); ++i) {
            if (identity.charAt(i) == '.') {
                ++parts;
            }
        }
        return parts;
    }

    private static String summary(long[] times) {
        Arrays.sort(times);
        int n = times.length;
        return "median=" + times[n / 2] + " p10=" + times[n / 10] + " p90=" + times[n * 9 / 10] + " calls=" + n;
    }

    private static void time(int calls, int warmup) {
        System.load(System.getProperty("hwid.bench.floorlib"));
        String identity = call();
        int floorParts = floor();
        if (partsOf(identity) != floorParts) {
            throw new IllegalStateException("the identity " + identity + " holds " + partsOf(identity)
                    + " parts, the floor found " + floorParts + ": they did not do the same work");
        }
        for (int i = 0; i < warmup; ++i) {
            sink += call().length() + floor();
        }
        long[] library = new long[calls];
        long[] bare = new long[calls];
        long[] ratio = new long[calls];
        for (int i = 0; i < calls; ++i) {
            long start = System.nanoTime();
            sink += call().length();
            long middle = System.nanoTime();
            sink += floor();
            long end = System.nanoTime();
            library[i] = middle - start;
            bare[i] = end - middle;
            // Per mille, from the pair measured at the same moment.
            ratio[i] = 1000 * library[i] / Math.max(1, bare[i]);
        }
        System.out.println("machine-identity floor ns " + summary(bare) + " parts=" + floorParts);
        System.out.println("machine-identity getMachineIdentity ns " + summary(library) + " parts=" + floorParts);
        System.out.println("machine-identity pair permille " + summary(ratio));
    }

    private static void first(boolean machine) throws ClassNotFoundException {
        Class.forName("org.hwid.hid.HidUtil");
        long start = System.nanoTime();
        sink += machine ? call().length() : HidUtil.getCryptedHid().length;
        long elapsed = System.nanoTime() - start;
        System.out.println(elapsed);
    }

    public static void main(String[] args) throws ClassNotFoundException {
        if (args.length == 1 && args[0].equals("once")) {
            String identity = call();
            sink += identity.length();
            System.out.println(identity);
        } else if (args.length == 1 && (args[0].equals("first-machine") || args[0].equals("first-record"))) {
            first(args[0].equals("first-machine"));
        } else if (args.length == 3 && args[0].equals("time")) {
            time(Integer.parseInt(args[1]), Integer.parseInt(args[2]));
        } else {
            System.err.println("usage: MachineIdentityBench time CALLS WARMUP_CALLS"
                    + " | first-machine | first-record | once");
            System.exit(2);
        }
        if (sink == 0) {
            throw new IllegalStateException("no results");
        }
    }
}
