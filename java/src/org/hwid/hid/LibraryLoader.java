package org.hwid.hid;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.SeekableByteChannel;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.List;
import java.util.Locale;

/**
 * Finds and loads {@code libhwid.so} for {@link HidUtil}, trying in turn an
 * explicit file, {@code java.library.path} and the copy inside this jar.
 *
 * <p>The copy inside the jar is written to a new directory that only this
 * user can enter ({@link PrivateDirectory}), loaded, and deleted at once: no
 * two JVMs or class loaders ever share a file, and nothing is left behind in
 * a shared directory.
 */
final class LibraryLoader {

    /** An explicit file to load; tried first. */
    private static final String LIBRARY_PATH_PROPERTY = "org.hwid.hid.library.path";

    /** Where the private extraction directory is made; {@code java.io.tmpdir} if unset. */
    private static final String TMPDIR_PROPERTY = "org.hwid.hid.tmpdir";

    /** Folder in the jar that holds one subfolder per platform, such as {@code linux-x86}. */
    private static final String RESOURCE_FOLDER = "/org/hwid/hid/native/";

    private static final String[] SUPPORTED_PLATFORMS = {"linux-x86", "linux-x86_64"};

    /** One line per way tried, and the errors behind them. */
    private final List<String> failures = new ArrayList<String>();
    private final List<Throwable> causes = new ArrayList<Throwable>();

    private LibraryLoader() {
    }

    /**
     * Loads the library into the class loader of {@link HidUtil}.
     *
     * @throws UnsatisfiedLinkError listing every way tried and why it failed; its cause is
     *         the first error met, the others are suppressed in it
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
        for (int i = 0; i < failures.size(); i++) {
            message.append("\n  ").append(i + 1).append(". ").append(failures.get(i));
        }
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message.toString());
        for (Throwable cause : causes) {
            if (error.getCause() == null) {
                error.initCause(cause);
            } else {
                error.addSuppressed(cause);
            }
        }
        throw error;
    }

    private void failed(String failure, Throwable cause) {
        failures.add(failure);
        if (cause != null) {
            causes.add(cause);
        }
    }

    private boolean loadExplicitFile() {
        String path = System.getProperty(LIBRARY_PATH_PROPERTY);
        if (path == null || path.isEmpty()) {
            failed("-D" + LIBRARY_PATH_PROPERTY + ": not set", null);
            return false;
        }
        // System.load insists on an absolute path; a relative one means the working directory.
        String file = Paths.get(path).toAbsolutePath().toString();
        try {
            System.load(file);
            return true;
        } catch (UnsatisfiedLinkError e) {
            failed("-D" + LIBRARY_PATH_PROPERTY + "=" + path + ": " + e.getMessage() + hint(e, null), e);
            return false;
        }
    }

    private boolean loadFromLibraryPath() {
        try {
            System.loadLibrary(HidUtil.LIBRARY_NAME);
            return true;
        } catch (UnsatisfiedLinkError e) {
            // The JDK's message names java.library.path, or the file it found there.
            failed("System.loadLibrary(\"" + HidUtil.LIBRARY_NAME + "\"): " + e.getMessage() + hint(e, null), e);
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
            failed("the library inside the jar: cannot read " + resource + ": " + e, e);
            return false;
        }
        if (library == null) {
            failed("the library inside the jar: there is no " + resource + " beside "
                    + HidUtil.class.getName() + " (a jar built for other platforms, or a bare class folder)", null);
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
            if (!Arrays.equals(library, Files.readAllBytes(file))) {
                failed("the library inside the jar: the copy written to " + file + " differs from " + resource,
                        null);
                return false;
            }
            System.load(file.toString());
            return true;
        } catch (PrivateDirectory.UnsafeBaseException e) {
            failed("the library inside the jar: refused the base directory " + base + ": " + e.getMessage()
                    + " [hint: other users could replace the library before it is loaded; use a directory of"
                    + " your own (-D" + TMPDIR_PROPERTY + "=DIR) or -D" + LIBRARY_PATH_PROPERTY + "=FILE]", e);
            return false;
        } catch (IOException e) {
            failed("the library inside the jar: cannot copy " + resource + " to a private directory under "
                    + base + ": " + e + " (set -D" + TMPDIR_PROPERTY + " to a writable directory)", e);
            return false;
        } catch (UnsatisfiedLinkError e) {
            failed("the library inside the jar, copied to " + file + ": " + e.getMessage()
                    + hint(e, directory), e);
            return false;
        } finally {
            // Once mapped, the library needs no file; a failed copy needs none either.
            deleteQuietly(file);
            deleteQuietly(directory);
        }
    }

    /**
     * The jar's folder for this JVM, {@code linux-x86} or {@code linux-x86_64}; null, with the
     * reason recorded, when the jar holds nothing for this JVM.
     */
    private String platform() {
        String osName = System.getProperty("os.name");
        String osArch = System.getProperty("os.arch");
        String dataModel = System.getProperty("sun.arch.data.model");
        String unsupported = "the library inside the jar: unsupported platform os.name=" + osName
                + ", os.arch=" + osArch + " (the jar holds " + Arrays.toString(SUPPORTED_PLATFORMS) + ")";
        if (!"Linux".equals(osName) || osArch == null) {
            failed(unsupported, null);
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
            default:
                failed(unsupported, null);
                return null;
        }
        // A JVM whose word size contradicts os.arch (an x32 JVM, or os.arch set by hand)
        // could load neither library.
        if (dataModel != null && !dataModel.equals(bits) && !dataModel.equals("unknown")) {
            failed("the library inside the jar: unsupported platform: os.arch=" + osArch + " is " + bits
                    + "-bit but sun.arch.data.model=" + dataModel + " (os.name=" + osName + ")", null);
            return null;
        }
        return platform;
    }

    private static byte[] readResource(String resource) throws IOException {
        InputStream in = HidUtil.class.getResourceAsStream(resource);
        if (in == null) {
            return null;
        }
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

    private static void writeNewFile(Path file, byte[] content) throws IOException {
        SeekableByteChannel channel = Files.newByteChannel(file,
                EnumSet.of(StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE), PrivateDirectory.OWNER_ONLY);
        try {
            ByteBuffer buffer = ByteBuffer.wrap(content);
            while (buffer.hasRemaining()) {
                channel.write(buffer);
            }
        } finally {
            channel.close();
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
                    + " a 64-bit JVM the x86_64 build]";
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
