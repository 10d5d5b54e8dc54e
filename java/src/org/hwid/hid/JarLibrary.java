package org.hwid.hid;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.security.CodeSigner;
import java.security.CodeSource;
import java.util.Arrays;
import java.util.Locale;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipException;
import java.util.zip.ZipFile;

/**
 * The library for this JVM inside the jar that holds {@link HidUtil}: which
 * entry it is, chosen from {@code os.arch}, and its bytes, checked against the
 * size and CRC-32 that the jar records for them and, when the jar is signed,
 * against the signature that {@link HidUtil} was loaded under.
 */
final class JarLibrary {

    /** Folder in the jar that holds one subfolder per platform, such as {@code linux-x86}. */
    private static final String RESOURCE_FOLDER = "/org/hwid/hid/native/";

    private static final String[] SUPPORTED_PLATFORMS = {"linux-x86", "linux-x86_64", "linux-aarch64"};

    /** The entry's name with a leading slash, as a class resource; null when unsupported. */
    private final String resource;
    /** Why this JVM has no library in the jar; null when it has one. */
    private final String unsupported;

    private JarLibrary(String resource, String unsupported) {
        this.resource = resource;
        this.unsupported = unsupported;
    }

    /** The entry for this JVM's platform, or the reason that there is none. */
    static JarLibrary forThisJvm() {
        String osName = System.getProperty("os.name");
        String osArch = System.getProperty("os.arch");
        String dataModel = System.getProperty("sun.arch.data.model");
        if (!"Linux".equals(osName) || osArch == null) {
            return unsupported(osName, osArch);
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
                return unsupported(osName, osArch);
        }
        // A JVM whose word size contradicts os.arch (an x32 JVM, or os.arch set by hand)
        // could load neither library.
        if (dataModel != null && !dataModel.equals(bits) && !dataModel.equals("unknown")) {
            return new JarLibrary(null, "unsupported platform: os.arch=" + osArch + " is " + bits
                    + "-bit but sun.arch.data.model=" + dataModel + " (os.name=" + osName + ")");
        }
        return new JarLibrary(RESOURCE_FOLDER + platform + "/" + System.mapLibraryName(HidUtil.LIBRARY_NAME), null);
    }

    private static JarLibrary unsupported(String osName, String osArch) {
        return new JarLibrary(null, "unsupported platform os.name=" + osName + ", os.arch=" + osArch
                + " (the jar holds " + Arrays.toString(SUPPORTED_PLATFORMS) + ")");
    }

    String resource() {
        return resource;
    }

    String unsupported() {
        return unsupported;
    }

    /**
     * The entry's bytes from the jar that holds {@link HidUtil}, else from its class
     * loader; null if neither has it. The jar is read directly because the class
     * loader's route first searches the JDK's modules, which costs a JVM milliseconds.
     *
     * @throws ZipException when the bytes do not match the jar's record of them
     * @throws SecurityException when the jar is signed and the entry is not signed as
     *         {@link HidUtil} is, or its bytes do not match their signed digest
     */
    byte[] read() throws IOException {
        CodeSource source = HidUtil.class.getProtectionDomain().getCodeSource();
        File jar = jarOf(source);
        if (jar == null) {
            InputStream in = HidUtil.class.getResourceAsStream(resource);
            return in == null ? null : readAll(in, -1);
        }
        CodeSigner[] signers = source.getCodeSigners();
        // A verifying JarFile only where there is a signature to check: reading a jar as
        // a plain zip file skips parsing its manifest again.
        ZipFile file = signers == null ? new ZipFile(jar) : new JarFile(jar, true);
        try {
            ZipEntry entry = file.getEntry(resource.substring(1));
            if (entry == null) {
                return null;
            }
            // A verifying jar checks the digest as the stream reaches its end.
            byte[] library = readAll(file.getInputStream(entry), entry.getSize());
            if ((entry.getSize() >= 0 && library.length != entry.getSize())
                    || (entry.getCrc() >= 0 && crc32(library, library.length) != entry.getCrc())) {
                throw new ZipException(file.getName() + " is damaged: " + resource + " does not match"
                        + " the size and CRC-32 that the jar records for it");
            }
            if (signers != null && !signedByAll(((JarEntry) entry).getCodeSigners(), signers)) {
                throw new SecurityException(file.getName() + " is signed, but " + resource
                        + " is not signed by the signers of " + HidUtil.class.getName());
            }
            return library;
        } finally {
            file.close();
        }
    }

    /** Whether {@code entrySigners} holds every one of {@code wanted}. */
    private static boolean signedByAll(CodeSigner[] entrySigners, CodeSigner[] wanted) {
        if (entrySigners == null) {
            return false;
        }
        for (CodeSigner signer : wanted) {
            if (!Arrays.asList(entrySigners).contains(signer)) {
                return false;
            }
        }
        return true;
    }

    static long crc32(byte[] bytes, int length) {
        CRC32 crc = new CRC32();
        crc.update(bytes, 0, length);
        return crc.getValue();
    }

    /**
     * The jar file of {@code source}; null for a class folder or a jar that is no plain
     * file. The location's path is percent-decoded by hand: a JVM's first
     * {@link java.net.URI} costs start-up time.
     */
    private static File jarOf(CodeSource source) {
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
}
