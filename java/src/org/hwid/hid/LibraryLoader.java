package org.hwid.hid;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipException;
import java.util.zip.ZipFile;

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

    /**
     * The ways tried so far, one numbered line each ("N. way: reason hint"), for the
     * error that lists them all. Kept as text and a few fields rather than as objects
     * of a class of their own: each class of this jar costs a JVM's start-up a third
     * of a millisecond to load, and the jar's way, tried last, pays for every way
     * before it.
     */
    private final StringBuilder tried = new StringBuilder();
    private int triedCount;
    /** The errors behind the ways tried, in order. */
    private final List<Throwable> errors = new ArrayList<Throwable>();
    /** The first of the errors that tell most, and how much it tells ({@link #telling}). */
    private Throwable mostTelling;
    private int mostTellingRank = -1;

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
        UnsatisfiedLinkError error = new UnsatisfiedLinkError("hwid: cannot load native library "
                + System.mapLibraryName(HidUtil.LIBRARY_NAME) + " (" + describeJvm() + "); tried:" + tried);
        if (mostTelling != null) {
            error.initCause(mostTelling);
        }
        for (Throwable other : errors) {
            if (other != mostTelling) {
                error.addSuppressed(other);
            }
        }
        throw error;
    }

    /** Records a way that failed: {@code hint} says what the user can do about it, or is "". */
    private void failed(String way, String reason, String hint, Throwable error) {
        tried.append("\n  ").append(++triedCount).append(". ").append(way).append(": ").append(reason).append(hint);
        if (error == null) {
            return;
        }
        errors.add(error);
        int rank = telling(hint, error);
        if (rank > mostTellingRank) {
            mostTelling = error;
            mostTellingRank = rank;
        }
    }

    /**
     * How much an error tells: one with a hint names something the user can act on;
     * one that found no file (the explicit file missing, no library on
     * java.library.path) is what every way that is not used says, so it tells least.
     */
    private static int telling(String hint, Throwable error) {
        if (!hint.isEmpty()) {
            return 2;
        }
        String message = String.valueOf(error.getMessage());
        boolean foundNothing = message.startsWith("Can't load library: ")
                || message.startsWith("no " + HidUtil.LIBRARY_NAME + " in java.library.path");
        return foundNothing ? 0 : 1;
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
        } catch (IOException e) {
            // One handler for both: a handler of UnsafeBaseException's own would have the
            // verifier load that class at every start-up.
            if (PrivateDirectory.refusedBase(e)) {
                failed(JAR, "refused the base directory " + base + ": " + e.getMessage(),
                        " [hint: other users could replace the library before it is loaded; use a directory of"
                        + " your own (-D" + TMPDIR_PROPERTY + "=DIR) or -D" + LIBRARY_PATH_PROPERTY + "=FILE]", e);
            } else {
                failed(JAR, "cannot copy " + resource + " to a private directory under " + base + ": " + e,
                        " (set -D" + TMPDIR_PROPERTY + " to a writable directory)", e);
            }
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
     * through URLs, first searches the JDK's modules, and costs a JVM 4 to 5 ms; and as
     * a plain zip file, since a jar file's first entry read parses its manifest again.
     */
    private static byte[] readResource(String resource) throws IOException {
        File jar = jarOfHidUtil();
        if (jar != null) {
            ZipFile file = new ZipFile(jar);
            try {
                ZipEntry entry = file.getEntry(resource.substring(1));
                if (entry != null) {
                    byte[] library = readAll(file.getInputStream(entry), entry.getSize());
                    // Reading a zip entry checks nothing; the jar's own record of it does.
                    if ((entry.getSize() >= 0 && library.length != entry.getSize())
                            || (entry.getCrc() >= 0 && crc32(library, library.length) != entry.getCrc())) {
                        throw new ZipException(file.getName() + " is damaged: " + resource + " does not match"
                                + " the size and CRC-32 that the jar records for it");
                    }
                    return library;
                }
            } finally {
                file.close();
            }
        }
        InputStream in = HidUtil.class.getResourceAsStream(resource);
        return in == null ? null : readAll(in, -1);
    }

    /**
     * The jar file HidUtil was loaded from; null for a class folder or a jar that is no
     * plain file. The location's path is percent-decoded by hand: a JVM's first
     * {@link java.net.URI} costs it a third of a millisecond.
     */
    private static File jarOfHidUtil() {
        CodeSource source = HidUtil.class.getProtectionDomain().getCodeSource();
        URL location = source == null ? null : source.getLocation();
        if (location == null || !"file".equals(location.getProtocol()) || !location.getAuthority().isEmpty()
                || location.getQuery() != null || location.getRef() != null) {
            return null;
        }
        String path = percentDecoded(location.getPath());
        if (path == null) {
            return null;
        }
        File file = new File(path);
        return file.isFile() ? file : null;
    }

    /**
     * {@code text} with each %XX replaced by the byte it stands for, read as UTF-8, as
     * a file URL's path is encoded; null if a % is not followed by two hexadecimal digits.
     */
    private static String percentDecoded(String text) {
        if (text.indexOf('%') < 0) {
            return text;
        }
        byte[] encoded = text.getBytes(StandardCharsets.UTF_8);
        byte[] decoded = new byte[encoded.length];
        int length = 0;
        for (int i = 0; i < encoded.length; i++) {
            if (encoded[i] != '%') {
                decoded[length++] = encoded[i];
                continue;
            }
            int high = i + 2 < encoded.length ? Character.digit(encoded[i + 1], 16) : -1;
            int low = high >= 0 ? Character.digit(encoded[i + 2], 16) : -1;
            if (low < 0) {
                return null;
            }
            decoded[length++] = (byte) (high << 4 | low);
            i += 2;
        }
        return new String(decoded, 0, length, StandardCharsets.UTF_8);
    }

    /** Reads {@code in} to its end and closes it; {@code size} is its length if known, else -1. */
    private static byte[] readAll(InputStream in, long size) throws IOException {
        try {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream(size >= 0 && size < (1 << 24) ? (int) size : 16384);
            byte[] buffer = new byte[16384];
            for (int n; (n = in.read(buffer)) != -1; ) {
                bytes.write(buffer, 0, n);
            }
            return bytes.toByteArray();
        } finally {
            in.close();
        }
    }

    /**
     * Whether {@code file} holds {@code content}: the same length and CRC-32. The copy is
     * in a directory that only this user can enter, so this catches a write gone wrong,
     * not another user; and byte for byte, in a JVM that has yet to compile anything,
     * the comparison cost a millisecond, where the CRC is one native pass.
     */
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
        return length == content.length && crc32(read, length) == crc32(content, content.length);
    }

    private static long crc32(byte[] bytes, int length) {
        CRC32 crc = new CRC32();
        crc.update(bytes, 0, length);
        return crc.getValue();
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
