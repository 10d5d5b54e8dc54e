package org.hwid.hid;

/**
 * Machine identity from the native library {@code libhwid.so}.
 *
 * <p>{@link #getCryptedHid()} returns the scrambled identity record of this
 * machine as the ASCII codes of upper-case hexadecimal text.
 *
 * <p>The library is loaded once per class loader, when this class is
 * initialised. The first of these that works is used:
 * <ol>
 * <li>the file named by the system property {@code org.hwid.hid.library.path};
 * <li>{@code libhwid.so} on {@code java.library.path};
 * <li>the copy for this JVM inside the jar
 *     ({@code org/hwid/hid/native/linux-x86/}, {@code .../linux-x86_64/} or
 *     {@code .../linux-aarch64/}),
 *     written to a new private directory under the system property
 *     {@code org.hwid.hid.tmpdir} (default {@code java.io.tmpdir}), loaded,
 *     and deleted.
 * </ol>
 * If none works, initialisation fails with one {@link UnsatisfiedLinkError}
 * that lists each way tried and why it failed.
 */
public final class HidUtil {

    /** Name passed to {@link System#loadLibrary}: the file is {@code libhwid.so}. */
    static final String LIBRARY_NAME = "hwid";

    static {
        LibraryLoader.load();
    }

    private HidUtil() {
    }

    /**
     * Returns this machine's identity: the identity record scrambled with the
     * build's key, as hexadecimal text in ASCII bytes (two per record byte).
     * Interfaces and drives that cannot be queried are left out silently.
     *
     * @return a new array on every call
     * @throws OutOfMemoryError if the native side cannot obtain memory
     */
    public static native byte[] getCryptedHid();
}
