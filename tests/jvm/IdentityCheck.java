import java.io.File;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.ArrayList;
import java.util.List;

import org.hwid.hid.HidRecord;
import org.hwid.hid.HidUtil;

/**
 * Checks HidUtil.getCryptedHid() inside a real JVM, decoding its answers with
 * the jar's own HidRecord.
 *
 * <p>System properties: {@code hwid.key}, the build's scramble key, and
 * {@code hwid.expected.hex}, the expected plain record in hexadecimal.
 * Modes: {@code identity} (one call decodes to the record), {@code threads}
 * (16 threads calling at once all get it), {@code descriptors} (10,000 calls
 * leave the open descriptors as they were), {@code wrong-arch} (loading a
 * library of the other ELF class fails with a clear UnsatisfiedLinkError).
 * Exit status 0 when the check holds, 1 otherwise.
 */
public final class IdentityCheck {
    public static void main(String[] args) throws Exception {
        String mode = args.length > 0 ? args[0] : "identity";
        boolean ok;
        switch (mode) {
            case "identity": ok = checkIdentity(HidUtil.getCryptedHid()); break;
            case "threads": ok = checkThreads(16, 500); break;
            case "descriptors": ok = checkDescriptors(10000); break;
            case "wrong-arch": ok = checkWrongArchitecture(); break;
            default: throw new IllegalArgumentException("unknown mode " + mode);
        }
        System.out.println((ok ? "PASS " : "FAIL ") + mode);
        System.exit(ok ? 0 : 1);
    }

    private static boolean checkIdentity(byte[] identity) {
        byte[] record;
        try {
            record = HidRecord.decode(identity, System.getProperty("hwid.key")).getRecord();
        } catch (IllegalArgumentException e) {
            System.out.println(e.getMessage() + ": " + new String(identity, StandardCharsets.ISO_8859_1));
            return false;
        }
        byte[] expected = fromHex(System.getProperty("hwid.expected.hex"));
        if (!Arrays.equals(record, expected)) {
            System.out.println("record:   " + printable(record));
            System.out.println("expected: " + printable(expected));
            return false;
        }
        return true;
    }

    private static boolean checkThreads(int threads, final int calls) throws Exception {
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        List<Future<byte[]>> answers = new ArrayList<Future<byte[]>>();
        for (int t = 0; t < threads; t++) {
            answers.add(pool.submit(new Callable<byte[]>() {
                public byte[] call() {
                    byte[] first = HidUtil.getCryptedHid();
                    for (int i = 1; i < calls; i++) {
                        if (!Arrays.equals(first, HidUtil.getCryptedHid()))
                            return null;
                    }
                    return first;
                }
            }));
        }
        pool.shutdown();
        boolean ok = true;
        for (Future<byte[]> answer : answers) {
            byte[] identity = answer.get();
            ok &= identity != null && checkIdentity(identity);
        }
        return ok;
    }

    private static boolean checkDescriptors(int calls) {
        for (int i = 0; i < 1000; i++)
            HidUtil.getCryptedHid();
        int before = openDescriptors();
        for (int i = 0; i < calls; i++)
            HidUtil.getCryptedHid();
        int after = openDescriptors();
        System.out.println("open descriptors before " + before + ", after " + calls + " calls " + after);
        return before > 0 && before == after && checkIdentity(HidUtil.getCryptedHid());
    }

    private static boolean checkWrongArchitecture() {
        try {
            HidUtil.getCryptedHid();
            System.out.println("a library of the other architecture loaded");
            return false;
        } catch (UnsatisfiedLinkError error) {
            String message = String.valueOf(error.getMessage());
            System.out.println("UnsatisfiedLinkError: " + message);
            return message.contains("hwid: cannot load native library")
                    && message.contains("os.arch=" + System.getProperty("os.arch"))
                    && message.contains("wrong ELF class")
                    && error.getCause() instanceof UnsatisfiedLinkError;
        }
    }

    private static int openDescriptors() {
        String[] entries = new File("/proc/self/fd").list();
        return entries == null ? -1 : entries.length;
    }

    private static byte[] fromHex(String hex) {
        byte[] bytes = new byte[hex.length() / 2];
        for (int i = 0; i < bytes.length; i++)
            bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        return bytes;
    }

    private static String printable(byte[] bytes) {
        StringBuilder text = new StringBuilder("\"");
        for (byte b : bytes) {
            int c = b & 0xFF;
            if (c >= 0x20 && c < 0x7F && c != '\\')
                text.append((char) c);
            else
                text.append(String.format("\\x%02X", c));
        }
        return text.append('"').toString();
    }
}
