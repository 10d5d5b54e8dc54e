package org.hwid.hid;

/**
 * Machine identity from the native library {@code libhwid.so}.
 *
 * <p>{@link #getCryptedHid()} returns the scrambled identity record of this
 * machine as the ASCII codes of upper-case hexadecimal text. The library is
 * loaded once, when this class is initialised, from {@code java.library.path}.
 */
public final class HidUtil {

    /** Name passed to {@link System#loadLibrary}: the file is {@code libhwid.so}. */
    public static final String LIBRARY_NAME = "hwid";

    static {
        try {
            System.loadLibrary(LIBRARY_NAME);
        } catch (UnsatisfiedLinkError cause) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError(
                    "hwid: cannot load native library '" + LIBRARY_NAME + "' ("
                    + System.mapLibraryName(LIBRARY_NAME) + ") from java.library.path="
                    + System.getProperty("java.library.path")
                    + " for os.arch=" + System.getProperty("os.arch")
                    + ", sun.arch.data.model=" + System.getProperty("sun.arch.data.model")
                    + ": " + cause.getMessage());
            error.initCause(cause);
            throw error;
        }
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
