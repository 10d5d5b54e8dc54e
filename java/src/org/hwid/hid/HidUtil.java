package org.hwid.hid;

import java.nio.charset.StandardCharsets;

/**
 * Machine identity from the native library {@code libhwid.so}.
 *
 * <p>{@link #getCryptedHid()} returns the scrambled identity record of this
 * machine as the ASCII codes of upper-case hexadecimal text.
 *
 * <p>The library is loaded once per class loader, when this class is
 * initialised. A setting named on purpose is the only way tried:
 * <ul>
 * <li>the system property {@code org.hwid.hid.library.path} names the file to load;
 * <li>the system property {@code org.hwid.hid.tmpdir} names the directory under
 *     which the jar's copy (below) is extracted.
 * </ul>
 * Without either, the first of these that works is used:
 * <ol>
 * <li>{@code libhwid.so} in an absolute directory of {@code java.library.path}
 *     (empty and relative entries, which name the working directory, are skipped);
 * <li>the copy for this JVM inside the jar
 *     ({@code org/hwid/hid/native/linux-x86/}, {@code .../linux-x86_64/} or
 *     {@code .../linux-aarch64/}), checked against the jar's signature when the
 *     jar is signed, written to a new private directory under
 *     {@code java.io.tmpdir}, loaded, and deleted.
 * </ol>
 * If none works, initialisation fails with one {@link UnsatisfiedLinkError}
 * that lists each way tried and why it failed.
 */
public final class HidUtil {

    /** The library's name, as {@link System#mapLibraryName} takes it: the file is {@code libhwid.so}. */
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

    /**
     * Returns this machine's machine identity under the application's secret
     * key: {@code "hwid1"} and, for each part, its kind and its keyed hash, as
     * {@link MachineIdentity} reads it. Its parts are the permanent addresses
     * of the physical network interfaces (virtual interfaces, and random or
     * set addresses, are left out), the serials of the fixed NVMe, SCSI or
     * SATA and virtio disks (loop, RAM, device-mapper, md, zram, removable
     * and USB disks are left out) and the machine id of
     * {@code /etc/machine-id}. Nothing that only root can read is used (the
     * DMI serials, for one), so every user of a machine gets the same
     * identity. A machine without any of these parts gets {@code "hwid1"},
     * which matches nothing.
     *
     * @param applicationKey the application's secret key, 16 to 256 bytes in UTF-8
     * @return the identity's text
     * @throws IllegalArgumentException if the key's length is out of that range
     * @throws NullPointerException if the key is null
     * @throws OutOfMemoryError if the native side cannot obtain memory
     */
    public static String getMachineIdentity(String applicationKey) {
        // The library refuses a bad key with MachineIdentity's message, without
        // the cost of loading that class into a fresh JVM (docs/benchmarking.md).
        return machineIdentity(applicationKey.getBytes(StandardCharsets.UTF_8));
    }

    /**
     * Returns this machine's machine identity under the application key the
     * library was built with (the build setting {@code HWID_APPLICATION_KEY}),
     * as {@link #getMachineIdentity(String)} does under a key of its own.
     *
     * @return the identity's text
     * @throws IllegalStateException if the library was built without a key
     * @throws OutOfMemoryError if the native side cannot obtain memory
     */
    public static String getMachineIdentity() {
        return machineIdentity(null);
    }

    /** The identity under the given key, or under the build's key when it is null. */
    private static native String machineIdentity(byte[] applicationKey);
}
