package org.hwid.hid;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Finds and loads {@code libhwid.so} for {@link HidUtil}, trying in turn an
 * explicit file, {@code java.library.path} and the copy inside this jar.
 *
 * <p>The copy inside the jar is written to a new directory that only this
 * user can enter ({@link PrivateDirectory}), loaded, and deleted at once: no
 * two JVMs or class loaders ever share a file, and nothing is left behind in
 * a shared directory.
 *
 * <p>It runs in every JVM's start-up that uses hwid, so it keeps off what a
 * JVM loads and initialises slowly the first time (SecureRandom, regular
 * expressions, lambdas, the class loader's URL route to resources, NIO
 * channels).
 */
final class LibraryLoader {

    /** An explicit file to load; tried first. */
    private static final String LIBRARY_PATH_PROPERTY = "org.hwid.hid.library.path";

    /** Where the private extraction directory is made; {@code java.io.tmpdir} if unset. */
    private static final String TMPDIR_PROPERTY = "org.hwid.hid.tmpdir";

    /** Folder in the jar that holds one subfolder per platform, such as {@code linux-x86}. */
    private static final String RESOURCE_FOLDER = "/org/hwid/hid/native/";

    private static final String[] SUPPORTED_PLATFORMS = {"linux-x86", "linux-x86_64", "linux-aarch64"};

    private static final String JAR = "the library inside the jar";

    /** One way tried and why it failed. */
    private static final class Attempt {
        final String way;
        final String reason;
        /** What the user can do about it, or "". */
        final String hint;
        /** The error behind the reason, or null. */
        final Throwable error;

        Attempt(String way, String reason, String hint, Throwable error) {
            this.way = way;
            this.reason = reason;
            this.hint = hint;
            this.error = error;
        }

        /**
         * How much the error tells: one with a hint names something the user can act
         * on; one that found no file (the explicit file missing, no library on
         * java.library.path) is what every way that is not used says, so it tells
         * least. -1 when there is no error to tell.
         */
        int telling() {
            if (error == null) {
                return -1;
            }
            if (!hint.isEmpty()) {
                return 2;
            }
            String message = String.valueOf(error.getMessage());
            boolean foundNothing = message.startsWith("Can't load library: ")
                    || message.startsWith("no " + HidUtil.LIBRARY_NAME + " in java.library.path");
            return foundNothing ? 0 : 1;
        }
    }

    private final List<Attempt> attempts = new ArrayList<Attempt>();

    private LibraryLoader() {
    }

    /**
     * Loads the library into the class loader of {@link HidUtil}.
     *
     * @throws UnsatisfiedLinkError listing every way tried and why it failed; its cause is
     *         the error that tells most (the first of those that tell as much), the
     *         others are suppressed in it
     */
    static void load() {
        new LibraryLoader().loadFirstThatWorks();
    }

    private void loadFirstThatWorks() {
        if (loadExplicitFile() || loadFromLibraryPath() || loadFromJar()) {
            return;
        }
        StringBuilder message = new StringBuilder("hwid: cannot load native library "
                + System.mapLibraryName(HidUtil.LIBRARY_NAME) + " (" + describeJvm() + "); tried:");
        Attempt mostTelling = attempts.get(0);
        for (int i = 0; i < attempts.size(); i++) {
            Attempt attempt = attempts.get(i);
            message.append("\n  ").append(i + 1).append(". ").append(attempt.way).append(": ")
                    .append(attempt.reason).append(attempt.hint);
            if (attempt.telling() > mostTelling.telling()) {
                mostTelling = attempt;
            }
        }
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message.toString());
        if (mostTelling.error != null) {
            error.initCause(mostTelling.error);
        }
        for (Attempt attempt : attempts) {
            if (attempt.error != null && attempt != mostTelling) {
                error.addSuppressed(attempt.error);
            }
        }
        throw error;
    }

    private void failed(String way, String reason, String hint, Throwable error) {
        attempts.add(new Attempt(way, reason, hint, error));
    }

    private boolean loadExplicitFile() {
        String path = System.getProperty(LIBRARY_PATH_PROPERTY);
        if (path == null || path.isEmpty()) {
            failed("-D" + LIBRARY_PATH_PROPERTY, "not set", "", null);
            return false;
        }
        // System.load insists on an absolute path; a relative one means the working directory.
        String file = Paths.get(path).toAbsolutePath().toString();
        try {
            System.load(file);
            return true;
        } catch (UnsatisfiedLinkError e) {
            failed("-D" + LIBRARY_PATH_PROPERTY + "=" + path, e.getMessage(), hint(e, null), e);
            return false;
        }
    }

    private boolean loadFromLibraryPath() {
        try {
            System.loadLibrary(HidUtil.LIBRARY_NAME);
            return true;
        } catch (UnsatisfiedLinkError e) {
            // The JDK's message names java.library.path, or the file it found there.
            failed("System.loadLibrary(\"" + HidUtil.LIBRARY_NAME + "\")", e.getMessage(), hint(e, null), e);
            return false;
        }
    }

    private boolean loadFromJar() {
        String platform = platform();
        if (platform == null) {
            return false;
        }
        String fileName = System.mapLibraryName(HidUtil.LIBRARY_NAME);
        String resource = RESOURCE_FOLDER + platform + "/" + fileName;
        byte[] library;
        try {
            library = readResource(resource);
        } catch (IOException e) {
            failed(JAR, "cannot read " + resource + ": " + e, "", e);
            return false;
        }
        if (library == null) {
            failed(JAR, "there is no " + resource + " beside " + HidUtil.class.getName()
                    + " (a jar built for other platforms, or a bare class folder)", "", null);
            return false;
        }

        String base = System.getProperty(TMPDIR_PROPERTY);
        if (base == null || base.isEmpty()) {
            base = System.getProperty("java.io.tmpdir");
        }
        Path directory = null;
        Path file = null;
        try {
            directory = PrivateDirectory.create(base);
            file = directory.resolve(fileName);
            writeNewFile(file, library);
            if (!hasContent(file, library)) {
                failed(JAR, "the copy written to " + file + " differs from " + resource, "", null);
                return false;
            }
            System.load(file.toString());
            return true;
        } catch (PrivateDirectory.UnsafeBaseException e) {
            failed(JAR, "refused the base directory " + base + ": " + e.getMessage(),
                    " [hint: other users could replace the library before it is loaded; use a directory of"
                    + " your own (-D" + TMPDIR_PROPERTY + "=DIR) or -D" + LIBRARY_PATH_PROPERTY + "=FILE]", e);
            return false;
        } catch (IOException e) {
            failed(JAR, "cannot copy " + resource + " to a private directory under " + base + ": " + e,
                    " (set -D" + TMPDIR_PROPERTY + " to a writable directory)", e);
            return false;
        } catch (UnsatisfiedLinkError e) {
            failed(JAR + ", copied to " + file, e.getMessage(), hint(e, directory), e);
            return false;
        } finally {
            // Once mapped, the library needs no file; a failed copy needs none either.
            deleteQuietly(file);
            deleteQuietly(directory);
        }
    }

    /**
     * The jar's folder for this JVM, {@code linux-x86}, {@code linux-x86_64} or
     * {@code linux-aarch64}; null, with the reason recorded, when the jar holds nothing for
     * this JVM.
     */
    private String platform() {
        String osName = System.getProperty("os.name");
        String osArch = System.getProperty("os.arch");
        String dataModel = System.getProperty("sun.arch.data.model");
        String unsupported = "unsupported platform os.name=" + osName + ", os.arch=" + osArch
                + " (the jar holds " + Arrays.toString(SUPPORTED_PLATFORMS) + ")";
        if (!"Linux".equals(osName) || osArch == null) {
            failed(JAR, unsupported, "", null);
            return null;
        }
        String platform;
        String bits;
        switch (osArch.toLowerCase(Locale.ROOT)) {
            case "x86":
            case "i386":
            case "i486":
            case "i586":
            case "i686":
            case "pentium":
                platform = "linux-x86";
                bits = "32";
                break;
            case "amd64":
            case "x86_64":
                platform = "linux-x86_64";
                bits = "64";
                break;
            case "aarch64":
            case "arm64":
                platform = "linux-aarch64";
                bits = "64";
                break;
            default:
                failed(JAR, unsupported, "", null);
                return null;
        }
        // A JVM whose word size contradicts os.arch (an x32 JVM, or os.arch set by hand)
        // could load neither library.
        if (dataModel != null && !dataModel.equals(bits) && !dataModel.equals("unknown")) {
            failed(JAR, "unsupported platform: os.arch=" + osArch + " is " + bits
                    + "-bit but sun.arch.data.model=" + dataModel + " (os.name=" + osName + ")", "", null);
            return null;
        }
        return platform;
    }

    /**
     * The resource from the jar that holds {@link HidUtil}, else from its class loader;
     * null if neither has it. The jar is read directly because the class loader's route,
     * through URLs, first searches the JDK's modules, and costs a JVM 4 to 5 ms.
     */
    private static byte[] readResource(String resource) throws IOException {
        File jar = jarOfHidUtil();
        if (jar != null) {
            JarFile file = new JarFile(jar);
            try {
                JarEntry entry = file.getJarEntry(resource.substring(1));
                if (entry != null) {
                    return readAll(file.getInputStream(entry));
                }
            } finally {
                file.close();
            }
        }
        InputStream in = HidUtil.class.getResourceAsStream(resource);
        return in == null ? null : readAll(in);
    }

    /** The jar file HidUtil was loaded from; null for a class folder or a jar that is no plain file. */
    private static File jarOfHidUtil() {
        CodeSource source = HidUtil.class.getProtectionDomain().getCodeSource();
        URL location = source == null ? null : source.getLocation();
        if (location == null || !"file".equals(location.getProtocol())) {
            return null;
        }
        try {
            File file = new File(location.toURI());
            return file.isFile() ? file : null;
        } catch (URISyntaxException | IllegalArgumentException e) {
            return null;
        }
    }

    /** Reads {@code in} to its end and closes it. */
    private static byte[] readAll(InputStream in) throws IOException {
        try {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            byte[] buffer = new byte[16384];
            for (int n; (n = in.read(buffer)) != -1; ) {
                bytes.write(buffer, 0, n);
            }
            return bytes.toByteArray();
        } finally {
            in.close();
        }
    }

    /** Whether {@code file} holds exactly {@code content}, compared byte for byte. */
    private static boolean hasContent(Path file, byte[] content) throws IOException {
        // One byte more than wanted shows a longer file.
        byte[] read = new byte[content.length + 1];
        int length = 0;
        FileInputStream in = new FileInputStream(file.toFile());
        try {
            for (int n; length < read.length && (n = in.read(read, length, read.length - length)) > 0; ) {
                length += n;
            }
        } finally {
            in.close();
        }
        return length == content.length && Arrays.equals(content, Arrays.copyOf(read, length));
    }

    /**
     * Writes {@code content} to {@code file}, which must not exist. Through java.io: the
     * first NIO channel of a JVM costs it 2 to 3 ms (its classes and two native libraries).
     */
    private static void writeNewFile(Path file, byte[] content) throws IOException {
        File created = file.toFile();
        // O_CREAT|O_EXCL: never a file that was there before, nor a link.
        if (!created.createNewFile()) {
            throw new FileAlreadyExistsException(file.toString());
        }
        // Made 0666 less the umask, which may leave this user no right to write it.
        Files.setPosixFilePermissions(file, PrivateDirectory.OWNER_ONLY_PERMISSIONS);
        // Appending, it writes into the file just made and never truncates one.
        FileOutputStream out = new FileOutputStream(created, true);
        try {
            out.write(content);
        } finally {
            out.close();
        }
    }

    /** What the dynamic loader's message means, where it is one we know. */
    private static String hint(UnsatisfiedLinkError e, Path directory) {
        String message = String.valueOf(e.getMessage());
        if (message.contains("failed to map segment")) {
            return " [hint: " + (directory != null ? directory.getParent() : "its folder")
                    + " is probably on a file system mounted noexec; set -D" + TMPDIR_PROPERTY
                    + " to a directory where programs may run]";
        }
        if (message.contains("wrong ELF class")) {
            return " [hint: the library was built for another word size than this "
                    + System.getProperty("sun.arch.data.model") + "-bit JVM; a 32-bit JVM needs the i686 build,"
                    + " a 64-bit JVM the x86_64 or aarch64 build]";
        }
        if (message.contains("`GLIBC_") && message.contains("not found")) {
            return " [hint: this system's GNU C library (glibc) is older than the library needs]";
        }
        if ((message.contains("`GLIBCXX_") || message.contains("`CXXABI_")) && message.contains("not found")) {
            return " [hint: this system's C++ library (libstdc++) is older than the library needs]";
        }
        return "";
    }

    private static String describeJvm() {
        return "os.name=" + System.getProperty("os.name") + ", os.arch=" + System.getProperty("os.arch")
                + ", sun.arch.data.model=" + System.getProperty("sun.arch.data.model")
                + ", java.vm.name=" + System.getProperty("java.vm.name");
    }

    private static void deleteQuietly(Path path) {
        if (path == null) {
            return;
        }
        try {
            Files.deleteIfExists(path);
        } catch (IOException e) {
            path.toFile().deleteOnExit();
        }
    }
}
