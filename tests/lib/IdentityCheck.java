import java.io.FileInputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.atomic.AtomicReference;
import java.util.stream.Stream;

import org.hwid.hid.HidRecord;
import org.hwid.hid.HidUtil;

/**
 * Checks HidUtil.getCryptedHid() inside a real JVM, under load and faults. Every answer must
 * decode, with the jar's own HidRecord and -Dhwid.key, to a well-formed identity record; where
 * -Dhwid.expected.hex gives a record (its bytes in hexadecimal), the modes that say so also
 * require the normal record to be exactly that one.
 *
 * <pre>
 *   identity [CALLS]          CALLS calls (1 by default), all alike, the expected record;
 *                             prints "record: " and the record, and nothing else
 *   threads [THREADS CALLS]   THREADS threads at once (16), CALLS calls each (500), every
 *                             answer the expected record
 *   resources THREADS CALLS   as threads, in five rounds; from the second round on, no
 *                             descriptor of ours left open and resident memory flat
 *   descriptors CALLS         CALLS calls leave as many descriptors open as before them, and
 *                             the record is the expected one
 *   watch SECONDS             calls for SECONDS while something changes the interfaces;
 *                             MAC entries must be an in-order subset of -Dhwid.known.macs
 *   exhausted                 every descriptor in use: the record is empty; afterwards the
 *                             expected record is back and no descriptor is left over
 *   wrong-arch                loading a library of the other ELF class fails with a clear
 *                             UnsatisfiedLinkError
 *   machine-identity          HidUtil.getMachineIdentity under -Dhwid.application.key; prints
 *                             "machine identity: " and the text, which must be
 *                             -Dhwid.expected.identity where that is set
 * </pre>
 *
 * Exits 0 when every check held, 1 otherwise (the reason on stderr, after "FAIL: ").
 */
public final class IdentityCheck {

    private static final int ROUNDS = 5;
    /**
     * Resident growth allowed after the first round; -Dhwid.rss.growth.limit.kb raises it
     * where the process is an emulator whose translated-code cache grows with the JIT's code.
     */
    private static final long RSS_GROWTH_LIMIT_KB = Long.getLong("hwid.rss.growth.limit.kb", 4 * 1024);

    private static String key;

    public static void main(String[] args) throws Exception {
        key = System.getProperty("hwid.key", "");
        if (key.isEmpty())
            fail("-Dhwid.key is not set");
        String mode = args.length > 0 ? args[0] : "";
        switch (mode) {
            case "identity": identity(args.length > 1 ? Integer.parseInt(args[1]) : 1); break;
            case "threads":
                threads(args.length > 2 ? Integer.parseInt(args[1]) : 16,
                        args.length > 2 ? Integer.parseInt(args[2]) : 500, false);
                break;
            case "resources": threads(Integer.parseInt(args[1]), Integer.parseInt(args[2]), true); break;
            case "descriptors": descriptors(Integer.parseInt(args[1])); break;
            case "watch": watch(Integer.parseInt(args[1])); break;
            case "exhausted": exhausted(); break;
            case "wrong-arch": wrongArchitecture(); break;
            case "machine-identity": machineIdentity(); break;
            default:
                fail("usage: IdentityCheck identity [CALLS]|threads [N CALLS]|resources N CALLS|descriptors CALLS"
                        + "|watch SECONDS|exhausted|wrong-arch|machine-identity");
        }
    }

    private static void machineIdentity() {
        String applicationKey = System.getProperty("hwid.application.key", "");
        if (applicationKey.isEmpty())
            fail("-Dhwid.application.key is not set");
        String identity = HidUtil.getMachineIdentity(applicationKey);
        String expected = System.getProperty("hwid.expected.identity");
        if (expected != null && !identity.equals(expected))
            fail("the machine identity is " + identity + ", not " + expected);
        System.out.println("machine identity: " + identity);
    }

    private static void identity(int calls) {
        byte[] first = HidUtil.getCryptedHid();
        String record = checkedRecord(first);
        checkExpected(record);
        for (int i = 1; i < calls; ++i) {
            byte[] answer = HidUtil.getCryptedHid();
            if (!Arrays.equals(answer, first))
                fail("call " + (i + 1) + " gave " + printable(checkedRecord(answer)) + ", the first "
                        + printable(record));
        }
        System.out.println("record: " + record);
    }

    /**
     * THREADS threads call at once; with sampleResources the calls run in rounds, after each of
     * which the open descriptors and the resident set are sampled.
     */
    private static void threads(int threadCount, int calls, boolean sampleResources) throws Exception {
        final byte[] reference = HidUtil.getCryptedHid();
        checkExpected(checkedRecord(reference));
        // The first look at /proc starts up the JDK's NIO, which keeps a
        // socket pair of its own from then on.
        openDescriptors();
        residentKb();
        final int rounds = sampleResources ? ROUNDS : 1;
        final AtomicReference<String> mismatch = new AtomicReference<>();
        final List<Map<String, OpenFile>> descriptors = new ArrayList<>();
        final long[] resident = new long[rounds];
        final CyclicBarrier roundEnd = new CyclicBarrier(threadCount, () -> {
            if (sampleResources) {
                descriptors.add(openDescriptors());
                resident[descriptors.size() - 1] = residentKb();
            }
        });
        final int callsPerRound = calls / rounds;
        List<Thread> workers = new ArrayList<>();
        for (int t = 0; t < threadCount; ++t) {
            Thread worker = new Thread(() -> {
                try {
                    for (int round = 0; round < rounds; ++round) {
                        for (int i = 0; i < callsPerRound; ++i) {
                            byte[] answer = HidUtil.getCryptedHid();
                            if (!Arrays.equals(answer, reference))
                                mismatch.compareAndSet(null, new String(answer, StandardCharsets.ISO_8859_1));
                        }
                        roundEnd.await();
                    }
                } catch (Exception e) {
                    mismatch.compareAndSet(null, e.toString());
                }
            });
            workers.add(worker);
            worker.start();
        }
        for (Thread worker : workers)
            worker.join();
        if (mismatch.get() != null)
            fail("an answer differed from the first one: " + mismatch.get());
        if (!sampleResources) {
            System.out.printf("%d threads x %d calls: all answers identical%n", threadCount, calls);
            return;
        }
        for (int round = 0; round < ROUNDS; ++round)
            System.out.printf("after %d calls: %d open descriptors, %d kB resident%n",
                    (long) (round + 1) * callsPerRound * threadCount, descriptors.get(round).size(),
                    resident[round]);
        // The first round warms up the JIT and the heap; from then on nothing
        // of ours may stay open or grow. The JVM itself opens its module image
        // again when it pleases, so its own files do not count.
        String javaHome = System.getProperty("java.home");
        for (int round = 1; round < ROUNDS; ++round) {
            for (Map.Entry<String, OpenFile> open : descriptors.get(round).entrySet()) {
                if (!open.getValue().equals(descriptors.get(0).get(open.getKey()))
                        && !open.getValue().path.startsWith(javaHome))
                    fail("descriptor " + open.getKey() + " -> " + open.getValue() + " opened during round "
                            + (round + 1) + " and still open");
            }
        }
        long growth = resident[ROUNDS - 1] - resident[0];
        if (growth > RSS_GROWTH_LIMIT_KB)
            fail("resident memory grew by " + growth + " kB after the first round");
        System.out.printf("%d threads x %d calls: all answers identical, no descriptor of ours left open,"
                + " resident growth %d kB after the first round%n", threadCount, callsPerRound * ROUNDS, growth);
    }

    private static void descriptors(int calls) {
        for (int i = 0; i < 1000; i++)
            HidUtil.getCryptedHid();
        // As in threads: the first listing starts up NIO and its descriptors.
        openDescriptors();
        int before = openDescriptors().size();
        for (int i = 0; i < calls; i++)
            HidUtil.getCryptedHid();
        int after = openDescriptors().size();
        System.out.println("open descriptors before " + before + ", after " + calls + " calls " + after);
        if (before == 0 || before != after)
            fail("open descriptors before " + before + ", after " + calls + " calls " + after);
        checkExpected(checkedRecord(HidUtil.getCryptedHid()));
    }

    private static void watch(int seconds) {
        String[] known = System.getProperty("hwid.known.macs", "").split(",");
        long calls = 0;
        Set<String> seen = new TreeSet<>();
        long end = System.nanoTime() + seconds * 1_000_000_000L;
        while (System.nanoTime() < end) {
            String record = checkedRecord(HidUtil.getCryptedHid());
            String macs = record.substring("MAC: ".length(), record.indexOf("HDD: "));
            int next = 0;
            for (String entry : macs.split(";")) {
                if (entry.isEmpty())
                    continue;
                while (next < known.length && !known[next].equals(entry))
                    ++next;
                if (next == known.length)
                    fail("MAC entry " + entry + " out of order or unknown in '" + record + "'");
                ++next;
            }
            seen.add(macs);
            ++calls;
        }
        System.out.println(calls + " calls in " + seconds + " s, all well-formed; MAC lists seen: " + seen);
        if (seen.size() < 2)
            fail("the interfaces never changed during the run: the test saw nothing move");
    }

    private static void exhausted() throws IOException {
        String normal = checkedRecord(HidUtil.getCryptedHid());
        checkExpected(normal);
        Map<String, OpenFile> before = openDescriptors();
        List<FileInputStream> held = new ArrayList<>();
        try {
            for (;;)
                held.add(new FileInputStream("/dev/null"));
        } catch (IOException e) {
            if (!e.getMessage().contains("Too many open files"))
                throw e;
        }
        String starved;
        try {
            starved = checkedRecord(HidUtil.getCryptedHid());
        } finally {
            for (FileInputStream stream : held)
                stream.close();
        }
        System.out.println(held.size() + " descriptors taken; record then: " + starved);
        if (!starved.equals("MAC: HDD: "))
            fail("with no descriptor free the record is '" + starved + "', expected 'MAC: HDD: '");
        String after = checkedRecord(HidUtil.getCryptedHid());
        if (!after.equals(normal))
            fail("after the descriptors came back the record is '" + after + "', before it was '" + normal + "'");
        Map<String, OpenFile> open = openDescriptors();
        if (!open.equals(before))
            fail("descriptors open before: " + before + ", after: " + open);
        System.out.println("afterwards: record back to '" + after + "', " + open.size() + " descriptors as before");
    }

    private static void wrongArchitecture() {
        try {
            HidUtil.getCryptedHid();
            fail("a library of the other architecture loaded");
        } catch (UnsatisfiedLinkError error) {
            String message = String.valueOf(error.getMessage());
            System.out.println("UnsatisfiedLinkError: " + message);
            if (!message.contains("hwid: cannot load native library")
                    || !message.contains("os.arch=" + System.getProperty("os.arch"))
                    || !message.contains("wrong ELF class")
                    || !(error.getCause() instanceof UnsatisfiedLinkError))
                fail("the UnsatisfiedLinkError does not name the library, os.arch and the wrong ELF class,"
                        + " with the JVM's own error as its cause");
        }
    }

    /** The record must be the one -Dhwid.expected.hex gives, if it gives one. */
    private static void checkExpected(String record) {
        String expectedHex = System.getProperty("hwid.expected.hex");
        if (expectedHex == null)
            return;
        String expected = new String(fromHex(expectedHex), StandardCharsets.ISO_8859_1);
        if (!expected.equals(record))
            fail("record " + printable(record) + ", expected " + printable(expected));
    }

    /** The plain record behind an answer, after checking its form. */
    private static String checkedRecord(byte[] answer) {
        if (answer == null)
            fail("the answer is null");
        try {
            return new String(HidRecord.decode(answer, key).getRecord(), StandardCharsets.ISO_8859_1);
        } catch (IllegalArgumentException e) {
            fail("malformed answer '" + new String(answer, StandardCharsets.ISO_8859_1) + "': " + e.getMessage());
            return null;
        }
    }

    /**
     * What a descriptor refers to: equal when it is the same file, by device and inode, so that
     * a file renamed or removed while it stays open (ctest's log, which every test inherits) is
     * still the file it was. The path is only for the messages.
     */
    private static final class OpenFile {
        final String path;
        final Object device;
        final Object inode;

        OpenFile(String path, Object device, Object inode) {
            this.path = path;
            this.device = device;
            this.inode = inode;
        }

        @Override
        public boolean equals(Object other) {
            return other instanceof OpenFile && device.equals(((OpenFile) other).device)
                    && inode.equals(((OpenFile) other).inode);
        }

        @Override
        public int hashCode() {
            return device.hashCode() * 31 + inode.hashCode();
        }

        @Override
        public String toString() {
            return path;
        }
    }

    /** Open descriptors of this process, number to what it refers to, without the listing's own. */
    private static Map<String, OpenFile> openDescriptors() {
        Map<String, OpenFile> open = new TreeMap<>();
        try (Stream<Path> entries = Files.list(Paths.get("/proc/self/fd"))) {
            entries.forEach(entry -> {
                try {
                    String path = Files.readSymbolicLink(entry).toString();
                    Map<String, Object> identity = Files.readAttributes(entry, "unix:dev,ino");
                    open.put(entry.getFileName().toString(), new OpenFile(path, identity.get("dev"), identity.get("ino")));
                } catch (IOException e) {
                    // Closed between listing and reading: the listing's own descriptor.
                }
            });
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
        open.values().removeIf(file -> file.path.startsWith("/proc/") && file.path.endsWith("/fd"));
        return open;
    }

    private static long residentKb() {
        try {
            for (String line : Files.readAllLines(Paths.get("/proc/self/status")))
                if (line.startsWith("VmRSS:"))
                    return Long.parseLong(line.replaceAll("[^0-9]", ""));
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
        throw new IllegalStateException("no VmRSS in /proc/self/status");
    }

    private static byte[] fromHex(String hex) {
        byte[] bytes = new byte[hex.length() / 2];
        for (int i = 0; i < bytes.length; i++)
            bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        return bytes;
    }

    /** A record as a quoted Java-style text, bytes outside printable ASCII as \xHH. */
    private static String printable(String record) {
        StringBuilder text = new StringBuilder("\"");
        for (char c : record.toCharArray()) {
            if (c >= 0x20 && c < 0x7F && c != '\\')
                text.append(c);
            else
                text.append(String.format("\\x%02X", (int) c));
        }
        return text.append('"').toString();
    }

    private static void fail(String reason) {
        System.err.println("FAIL: " + reason);
        System.exit(1);
    }
}
