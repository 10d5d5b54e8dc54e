import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.Callable;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;

/**
 * Loads org.hwid.hid.HidUtil as the packaging tests ask and reports what it
 * got and which file the JVM mapped, for the test scripts to compare.
 *
 * <pre>
 * java -Dhwid.key=KEY -cp JAR:loader-check.jar LoaderCheck identity
 * java -Dhwid.key=KEY -cp loader-check.jar LoaderCheck classloaders N JAR
 * </pre>
 *
 * Prints "record: R" (the identity decoded with the key, bytes outside
 * printable ASCII as \xNN) once per distinct answer, and "library: P" for
 * each libhwid file mapped into this JVM (from /proc/self/maps). The
 * classloaders mode loads HidUtil in N class loaders of their own over JAR,
 * all at once. Exit status 0 when HidUtil answered, 1 with "error: MESSAGE"
 * and "cause: CAUSE" (the error's cause, as toString gives it) when it could
 * not be loaded.
 */
public final class LoaderCheck {

    private LoaderCheck() {
    }

    public static void main(String[] args) throws Exception {
        List<byte[]> answers = new ArrayList<byte[]>();
        try {
            if (args.length == 1 && args[0].equals("identity")) {
                answers.add(callIn(LoaderCheck.class.getClassLoader()));
            } else if (args.length == 3 && args[0].equals("classloaders")) {
                answers.addAll(callInOwnLoaders(Integer.parseInt(args[1]), new URL[] {Paths.get(args[2]).toUri().toURL()}));
            } else {
                System.err.println("usage: LoaderCheck identity | classloaders N JAR");
                System.exit(2);
            }
        } catch (UnsatisfiedLinkError e) {
            System.out.println("error: " + e.getMessage());
            System.out.println("cause: " + e.getCause());
            System.exit(1);
        }
        Set<String> records = new LinkedHashSet<String>();
        for (byte[] answer : answers) {
            records.add(decode(new String(answer, StandardCharsets.US_ASCII), System.getProperty("hwid.key")));
        }
        for (String record : records) {
            System.out.println("record: " + record);
        }
        for (String library : mappedLibraries()) {
            System.out.println("library: " + library);
        }
    }

    private static byte[] callIn(ClassLoader loader) throws Exception {
        Class<?> hidUtil = Class.forName("org.hwid.hid.HidUtil", true, loader);
        try {
            return (byte[]) hidUtil.getMethod("getCryptedHid").invoke(null);
        } catch (InvocationTargetException e) {
            throw unwrapped(e.getCause());
        }
    }

    private static List<byte[]> callInOwnLoaders(int count, final URL[] jar) throws Exception {
        final CountDownLatch start = new CountDownLatch(1);
        ExecutorService threads = Executors.newFixedThreadPool(count);
        List<Future<byte[]>> results = new ArrayList<Future<byte[]>>();
        for (int i = 0; i < count; i++) {
            results.add(threads.submit(new Callable<byte[]>() {
                @Override
                public byte[] call() throws Exception {
                    // No parent but the boot loader: each loader defines HidUtil itself.
                    ClassLoader loader = new URLClassLoader(jar, null);
                    start.await();
                    return callIn(loader);
                }
            }));
        }
        start.countDown();
        List<byte[]> answers = new ArrayList<byte[]>();
        try {
            for (Future<byte[]> result : results) {
                try {
                    answers.add(result.get());
                } catch (ExecutionException e) {
                    throw unwrapped(e.getCause());
                }
            }
        } finally {
            threads.shutdown();
        }
        return answers;
    }

    /** The exception to throw for {@code cause}; an Error (UnsatisfiedLinkError too) is thrown at once. */
    private static Exception unwrapped(Throwable cause) {
        if (cause instanceof Error) {
            throw (Error) cause;
        }
        return (Exception) cause;
    }

    private static String decode(String hex, String key) {
        if (key == null || key.isEmpty()) {
            throw new IllegalArgumentException("-Dhwid.key is not set");
        }
        StringBuilder record = new StringBuilder();
        for (int i = 0; i + 1 < hex.length(); i += 2) {
            int b = Integer.parseInt(hex.substring(i, i + 2), 16) ^ key.charAt((i / 2) % key.length());
            if (b >= 0x20 && b < 0x7f && b != '\\') {
                record.append((char) b);
            } else {
                record.append(String.format("\\x%02X", b));
            }
        }
        return record.toString();
    }

    private static Set<String> mappedLibraries() throws IOException {
        Set<String> libraries = new LinkedHashSet<String>();
        for (String line : Files.readAllLines(Paths.get("/proc/self/maps"), StandardCharsets.UTF_8)) {
            int path = line.indexOf('/');
            if (path >= 0 && line.contains("libhwid")) {
                libraries.add(line.substring(path));
            }
        }
        return libraries;
    }
}
