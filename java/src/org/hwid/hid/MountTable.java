package org.hwid.hid;

import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.IOException;
import java.nio.file.Path;
import java.util.List;

/**
 * Whether the owners and modes that a path's file systems report are the
 * kernel's own, read from this process's {@code /proc/self/mountinfo}.
 *
 * <p>On FUSE, every owner, every mode and the bytes of every open are what the
 * program serving the file system says: one run by another user can show this
 * user as the owner of everything and serve other bytes to the dynamic loader
 * than to the loader's read-back. FUSE records who mounted it
 * ({@code user_id=}); a mount by root or by this user is trusted as they are.
 * On a network file system the server says, and whoever is root on another
 * client can change the files. A base on either is refused.
 *
 * <p>A mount is found by the device number (st_dev) of a directory on the
 * path, which names the file system that holds it even where another is
 * mounted over the same path; the table is parsed as bytes, since a named
 * charset would cost start-up time.
 */
final class MountTable {

    private static final String MOUNTINFO = "/proc/self/mountinfo";

    /** File system types whose owners and modes a server reports. */
    private static final String[] NETWORK_TYPES = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph"};

    private static final byte[] USER_ID = {'u', 's', 'e', 'r', '_', 'i', 'd', '='};

    private MountTable() {
    }

    /**
     * Refuses {@code realPath} when one of {@code devices}, those of its directories
     * (st_dev), is a file system whose owners another user reports.
     */
    static void checkOwnersAreTheKernels(Path realPath, List<Long> devices, int self) throws IOException {
        byte[] table = read();
        for (int i = 0; i < devices.size(); i++) {
            long device = devices.get(i);
            // Most directories of a path share one file system: each is looked up once.
            if (devices.indexOf(device) < i) {
                continue;
            }
            String reason = reportedOwners(table, table.length, device, self);
            if (reason != null) {
                throw new PrivateDirectory.UnsafeBaseException(realPath + " is on " + reason, true);
            }
        }
    }

    /**
     * Why the owners on the file system of {@code device} (Linux's st_dev) are not the
     * kernel's, from the first {@code length} bytes of a mountinfo file, as "a FUSE file
     * system (TYPE at MOUNT-POINT) mounted by ..."; null when they are. Each line reads
     * "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE
     * SUPER-OPTIONS", its paths escaped as octal \ooo.
     */
    static String reportedOwners(byte[] table, int length, long device, int self) {
        long major = PrivateDirectory.major(device);
        long minor = PrivateDirectory.minor(device);
        for (int line = 0; line < length; ) {
            int end = line;
            while (end < length && table[end] != '\n') {
                end++;
            }
            int numbers = field(table, line, end, 2);
            if (numbers >= 0 && isDevice(table, numbers, end, major, minor)) {
                String reason = reportedOwners(table, line, end, self);
                if (reason != null) {
                    return reason;
                }
            }
            line = end + 1;
        }
        return null;
    }

    /** Whether the field at {@code at} reads "MAJOR:MINOR" of these numbers. */
    private static boolean isDevice(byte[] table, int at, int end, long major, long minor) {
        int colon = at;
        while (colon < end && table[colon] != ':') {
            colon++;
        }
        return colon < end && number(table, at, colon) == major
                && number(table, colon + 1, fieldEnd(table, colon + 1, end)) == minor;
    }

    /** The verdict on one line, {@code table[line, end)}. */
    private static String reportedOwners(byte[] table, int line, int end, int self) {
        int mountPointAt = field(table, line, end, 4);
        // The optional fields end with a lone "-".
        int at = mountPointAt < 0 ? -1 : field(table, mountPointAt, end, 2);
        while (at >= 0 && !(table[at] == '-' && (at + 1 == end || table[at + 1] == ' '))) {
            at = field(table, at, end, 1);
        }
        int typeAt = at < 0 ? -1 : field(table, at, end, 1);
        if (typeAt < 0) {
            return null;
        }
        String type = new String(table, typeAt, fieldEnd(table, typeAt, end) - typeAt);
        if (type.equals("fuse") || type.equals("fuseblk") || type.startsWith("fuse.")) {
            int optionsAt = field(table, typeAt, end, 2);
            long mountedBy = optionsAt < 0 ? -1 : userId(table, optionsAt, fieldEnd(table, optionsAt, end));
            if (mountedBy == 0 || mountedBy == (self & 0xffffffffL)) {
                return null;
            }
            return "a FUSE file system" + where(type, table, mountPointAt, end) + " mounted by " + (mountedBy < 0 ? "an unknown user" : "uid " + mountedBy)
                    + ", neither root nor this user (uid " + self + "), whose program reports its owners and modes";
        }
        for (String network : NETWORK_TYPES) {
            if (type.equals(network)) {
                return "a network file system" + where(type, table, mountPointAt, end)
                        + " whose server reports its owners and modes";
            }
        }
        return null;
    }

    private static String where(String type, byte[] table, int mountPointAt, int end) {
        return " (" + type + " at " + unescaped(table, mountPointAt, end) + ")";
    }

    /** Where the field {@code skip} fields after the one at {@code at} starts; -1 past the line's end. */
    private static int field(byte[] table, int at, int end, int skip) {
        for (int i = 0; i < skip; i++) {
            at = fieldEnd(table, at, end) + 1;
            if (at >= end) {
                return -1;
            }
        }
        return at;
    }

    private static int fieldEnd(byte[] table, int at, int end) {
        while (at < end && table[at] != ' ') {
            at++;
        }
        return at;
    }

    /** The decimal number in {@code table[at, end)}; -1 unless it is one of 1 to 10 digits. */
    private static long number(byte[] table, int at, int end) {
        if (at == end || end - at > 10) {
            return -1;
        }
        long value = 0;
        for (int i = at; i < end; i++) {
            if (table[i] < '0' || table[i] > '9') {
                return -1;
            }
            value = value * 10 + (table[i] - '0');
        }
        return value;
    }

    /** The number after {@code user_id=} among the comma-separated options in [at, end); -1 if none. */
    private static long userId(byte[] table, int at, int end) {
        while (at < end) {
            int optionEnd = at;
            while (optionEnd < end && table[optionEnd] != ',') {
                optionEnd++;
            }
            if (startsWith(table, at, optionEnd, USER_ID)) {
                return number(table, at + USER_ID.length, optionEnd);
            }
            at = optionEnd + 1;
        }
        return -1;
    }

    private static boolean startsWith(byte[] table, int at, int end, byte[] prefix) {
        if (end - at < prefix.length) {
            return false;
        }
        for (int i = 0; i < prefix.length; i++) {
            if (table[at + i] != prefix[i]) {
                return false;
            }
        }
        return true;
    }

    /** The field at {@code at} with each \ooo replaced by the byte it stands for. */
    private static String unescaped(byte[] table, int at, int end) {
        int fieldEnd = fieldEnd(table, at, end);
        byte[] out = new byte[fieldEnd - at];
        int length = 0;
        for (int i = at; i < fieldEnd; i++) {
            if (table[i] == '\\' && i + 3 < fieldEnd && isOctalDigit(table[i + 1]) && isOctalDigit(table[i + 2])
                    && isOctalDigit(table[i + 3])) {
                out[length++] = (byte) ((table[i + 1] - '0') << 6 | (table[i + 2] - '0') << 3 | (table[i + 3] - '0'));
                i += 3;
            } else {
                out[length++] = table[i];
            }
        }
        return new String(out, 0, length);
    }

    private static boolean isOctalDigit(byte b) {
        return b >= '0' && b <= '7';
    }

    /** The whole mount table. */
    private static byte[] read() throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream(8192);
        byte[] buffer = new byte[8192];
        FileInputStream in = new FileInputStream(MOUNTINFO);
        try {
            for (int n; (n = in.read(buffer)) != -1; ) {
                bytes.write(buffer, 0, n);
            }
        } finally {
            in.close();
        }
        return bytes.toByteArray();
    }
}
