import java.net.NetworkInterface;
import java.net.SocketException;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;

import org.hwid.hid.HidRecord;
import org.hwid.hid.HidUtil;

/**
 * Times HidUtil.getCryptedHid() against the JDK's own route to the same MAC
 * addresses, NetworkInterface.getByName(name).getHardwareAddress() for eth0,
 * eth1, wlan0, wlan1, in one warmed-up JVM; or counts the heap allocations of
 * one call of each.
 *
 * <pre>
 * IdentityBench time CALLS WARMUP_CALLS
 * IdentityBench allocs CALLS WARMUP_CALLS   (under LD_PRELOAD=liballoc_count.so,
 *                                          -Dhwid.bench.alloclib=that file)
 * IdentityBench once                       (one call and nothing else, for a
 *                                          trace of its system calls)
 * </pre>
 *
 * Before measuring it checks that both routes see all four interfaces and
 * agree on their addresses (the record is unscrambled with -Dhwid.key), so
 * that the two do the same work.
 */
public final class IdentityBench {

    private static final String[] NAMES = { "eth0", "eth1", "wlan0", "wlan1" };

    /** Keeps the results alive so that the JIT cannot drop the calls. */
    private static long sink;

    private IdentityBench() {
    }

    private static native long threadAllocations();

    private static void callLibrary() {
        sink += HidUtil.getCryptedHid().length;
    }

    private static void callJdk() throws SocketException {
        for (String name : NAMES) {
            sink += NetworkInterface.getByName(name).getHardwareAddress().length;
        }
    }

    private static String jdkMacEntries() throws SocketException {
        StringBuilder entries = new StringBuilder();
        for (String name : NAMES) {
            NetworkInterface device = NetworkInterface.getByName(name);
            byte[] address = device == null ? null : device.getHardwareAddress();
            if (address == null) {
                throw new IllegalStateException("the JDK does not see " + name
                        + " with a hardware address: run inside tests/lib/netns-fixture.sh --addressed");
            }
            for (byte b : address) {
                entries.append(String.format("%02X", b & 0xFF));
            }
            entries.append(';');
        }
        return entries.toString();
    }

    private static String libraryRecord(String key) {
        return new String(HidRecord.decode(HidUtil.getCryptedHid(), key).getRecord(), StandardCharsets.ISO_8859_1);
    }

    private static void checkSameWork() throws SocketException {
        String key = System.getProperty("hwid.key");
        if (key == null || key.isEmpty()) {
            throw new IllegalStateException("-Dhwid.key=KEY is required");
        }
        String expected = "MAC: " + jdkMacEntries() + "HDD: ";
        String record = libraryRecord(key);
        if (!record.startsWith(expected)) {
            throw new IllegalStateException("library record " + record
                    + " does not start with the JDK's addresses " + expected);
        }
    }

    private static String summary(long[] times) {
        Arrays.sort(times);
        int n = times.length;
        return "median=" + times[n / 2] + " p10=" + times[n / 10] + " p90=" + times[n * 9 / 10]
                + " calls=" + n;
    }

    private static void time(int calls) throws SocketException {
        long[] library = new long[calls];
        long[] jdk = new long[calls];
        // Interleaved, so that drift on the machine touches both alike.
        for (int i = 0; i < calls; ++i) {
            long start = System.nanoTime();
            callLibrary();
            long middle = System.nanoTime();
            callJdk();
            long end = System.nanoTime();
            library[i] = middle - start;
            jdk[i] = end - middle;
        }
        System.out.println("identity getCryptedHid ns " + summary(library));
        System.out.println("identity jdk ns " + summary(jdk));
    }

    private static void allocs(int calls) throws SocketException {
        long before = threadAllocations();
        for (int i = 0; i < calls; ++i) {
            callLibrary();
        }
        long library = threadAllocations() - before;
        before = threadAllocations();
        for (int i = 0; i < calls; ++i) {
            callJdk();
        }
        long jdk = threadAllocations() - before;
        System.out.printf("identity getCryptedHid allocs per_call=%.2f calls=%d%n", (double) library / calls, calls);
        System.out.printf("identity jdk allocs per_call=%.2f calls=%d%n", (double) jdk / calls, calls);
    }

    public static void main(String[] args) throws SocketException {
        if (args.length == 1 && args[0].equals("once")) {
            callLibrary();
            return;
        }
        if (args.length != 3 || !(args[0].equals("time") || args[0].equals("allocs"))) {
            System.err.println("usage: IdentityBench time|allocs CALLS WARMUP_CALLS | once");
            System.exit(2);
        }
        int calls = Integer.parseInt(args[1]);
        int warmup = Integer.parseInt(args[2]);
        if (args[0].equals("allocs")) {
            System.load(System.getProperty("hwid.bench.alloclib"));
        }
        checkSameWork();
        for (int i = 0; i < warmup; ++i) {
            callLibrary();
            callJdk();
        }
        if (args[0].equals("time")) {
            time(calls);
        } else {
            allocs(calls);
        }
        if (sink == 0) {
            throw new IllegalStateException("no results");
        }
    }
}
