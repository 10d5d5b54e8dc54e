package org.hwid.hid;

import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Deque;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.Set;

/**
 * The directory the jar's library is copied to before it is loaded, and the
 * copy in it: the directory new, with a random name, owned by this user with
 * mode 0700, under a base directory that no other user can change; the copy
 * created exclusively and read back.
 *
 * <p>Whoever can rename entries in the base can move this user's directory
 * away, put one of their own under its name, and swap the library in it
 * between the loader's comparison and {@code System.load}. So the base is
 * resolved to its real path, and each directory on that path must be owned
 * by root or by this user, and be writable by nobody else unless sticky
 * (where others may add entries but not rename this user's). Only root and
 * this user can change such a path, so the check still holds when the
 * library is loaded. A symbolic link met on the way is read only in a
 * directory that passed the same check: elsewhere another user could swap
 * it for one of their own between the look at its owner and the read of its
 * target. And the owners and modes checked must be the kernel's own, not
 * what another user's program reports ({@link MountTable}).
 *
 * <p>The directory's name need not be secret: mkdir creates it only where no
 * entry of that name exists, and another name is drawn when one does. A
 * guessed name lets another user (in a sticky base such as /tmp) only make
 * this user draw again, so {@link java.util.Random} is enough; SecureRandom's
 * providers would cost start-up time.
 */
final class PrivateDirectory {

    /** rwx------, as a HashSet: an EnumSet's first use costs start-up time. */
    static final Set<PosixFilePermission> OWNER_ONLY_PERMISSIONS = Collections.unmodifiableSet(
            new HashSet<PosixFilePermission>(Arrays.asList(PosixFilePermission.OWNER_READ,
                    PosixFilePermission.OWNER_WRITE, PosixFilePermission.OWNER_EXECUTE)));
    static final FileAttribute<Set<PosixFilePermission>> OWNER_ONLY =
            PosixFilePermissions.asFileAttribute(OWNER_ONLY_PERMISSIONS);

    /** Names drawn before giving up: only a base that holds very many of them runs out. */
    private static final int MAX_NAMES_TRIED = 100;

    /** Linux's own limit on links followed while resolving one path. */
    private static final int MAX_LINKS = 40;

    private static final int TYPE_MASK = 0170000;
    private static final int DIRECTORY = 0040000;
    private static final int SYMBOLIC_LINK = 0120000;
    private static final int STICKY = 01000;
    private static final int GROUP_OR_OTHERS_WRITE = 0022;

    /** What the resolution reads of each entry on the way. */
    private static final String ATTRIBUTES = "unix:uid,mode,dev";

    /** A base directory that another user could change, or whose owners another user reports. */
    static final class UnsafeBaseException extends IOException {
        private static final long serialVersionUID = 1L;

        private final boolean ownersReported;

        /**
         * {@code ownersReported}: the base lies on a file system whose owners and modes
         * another user's program or a server reports, rather than one another user can change.
         */
        UnsafeBaseException(String message, boolean ownersReported) {
            super(message);
            this.ownersReported = ownersReported;
        }

        boolean ownersReportedBySomeoneElse() {
            return ownersReported;
        }
    }

    private PrivateDirectory() {
    }

    /**
     * Makes a new private directory under {@code base}.
     *
     * @throws UnsafeBaseException when another user could change the base, or reports its owners
     * @throws IOException when the base cannot be read or the directory cannot be made as wanted
     */
    static Path create(String base) throws IOException {
        return create(base, new Random());
    }

    /** As {@link #create(String)}, drawing the directory's names from {@code names}. */
    static Path create(String base, Random names) throws IOException {
        int self = filesystemUid();
        List<Long> devices = new ArrayList<Long>();
        Path realBase = checkedRealPath(Paths.get(base).toAbsolutePath(), self, devices);
        // FUSE and network file systems have no block device (major number 0). fuseblk
        // has one, but only root may mount it. So where every directory lies on a block
        // device, the mount table need not be read.
        for (long device : devices) {
            if (major(device) == 0) {
                MountTable.checkOwnersAreTheKernels(realBase, devices, self);
                break;
            }
        }
        Path directory = makeNewDirectory(realBase, names);
        try {
            Map<String, Object> made = Files.readAttributes(directory, "unix:uid,mode", LinkOption.NOFOLLOW_LINKS);
            // mkdir's mode is masked by the umask: 0377 would leave this user no way in.
            if (((Integer) made.get("mode") & 07777) != 0700) {
                Files.setPosixFilePermissions(directory, OWNER_ONLY_PERMISSIONS);
                made = Files.readAttributes(directory, "unix:uid,mode", LinkOption.NOFOLLOW_LINKS);
            }
            int owner = (Integer) made.get("uid");
            int mode = (Integer) made.get("mode");
            if ((mode & TYPE_MASK) != DIRECTORY || owner != self || (mode & 07777) != 0700) {
                throw new FileSystemException(directory.toString(), null, "made as uid " + owner + " with mode "
                        + octal(mode) + ", not as this user (uid " + self + ") with mode 0700");
            }
            return directory;
        } catch (IOException e) {
            try {
                Files.deleteIfExists(directory);
            } catch (IOException suppressed) {
                e.addSuppressed(suppressed);
            }
            throw e;
        }
    }

    /**
     * A new directory under {@code base} named {@code hwid-} and a number from
     * {@code names}, with mode 0700 less the umask. mkdir fails on an entry of that
     * name, a dangling link included, so the directory is never one that existed.
     */
    private static Path makeNewDirectory(Path base, Random names) throws IOException {
        for (int tried = 1; ; tried++) {
            Path directory = base.resolve("hwid-" + (names.nextLong() & Long.MAX_VALUE));
            try {
                return Files.createDirectory(directory, OWNER_ONLY);
            } catch (FileAlreadyExistsException e) {
                if (tried == MAX_NAMES_TRIED) {
                    throw new FileSystemException(base.toString(), null, "each of " + tried
                            + " random names for a private directory was taken, the last " + directory);
                }
            }
        }
    }

    /**
     * Writes {@code content} to {@code file}, a new file in a private directory, owner-only.
     * Through java.io: a JVM's first NIO channel costs start-up time.
     */
    static void writeNewFile(Path file, byte[] content) throws IOException {
        File created = file.toFile();
        // O_CREAT|O_EXCL: never a file that was there before, nor a link.
        if (!created.createNewFile()) {
            throw new FileAlreadyExistsException(file.toString());
        }
        // Made 0666 less the umask, which may leave this user no right to write it.
        Files.setPosixFilePermissions(file, OWNER_ONLY_PERMISSIONS);
        // Appending, it writes into the file just made and never truncates one.
        FileOutputStream out = new FileOutputStream(created, true);
        try {
            out.write(content);
        } finally {
            out.close();
        }
    }

    /**
     * Whether {@code file} holds {@code content}: the same length and CRC-32. The copy
     * is in a directory that only this user can enter, so this catches a write gone
     * wrong, not another user.
     */
    static boolean fileHolds(Path file, byte[] content) throws IOException {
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
        return length == content.length
                && JarLibrary.crc32(read, length) == JarLibrary.crc32(content, content.length);
    }

    /**
     * The user id that owns what this process creates and that the kernel checks
     * permissions against. Read from the line of /proc/self/status, near its top,
     * that holds "Uid:" and the real, effective, saved and filesystem ids, tab
     * separated: the owner of /proc/self would say root for a process that is not
     * dumpable, such as a java binary given file capabilities. Parsed by hand from
     * the bytes: a regular expression or a named charset would cost start-up time.
     */
    private static int filesystemUid() throws IOException {
        String status = "/proc/self/status";
        byte[] text = new byte[4096];
        int length = 0;
        FileInputStream in = new FileInputStream(status);
        try {
            for (int n; length < text.length && (n = in.read(text, length, text.length - length)) > 0; ) {
                length += n;
            }
        } finally {
            in.close();
        }
        long uid = filesystemUid(text, length);
        if (uid < 0) {
            throw new FileSystemException(status, null, "no readable Uid line");
        }
        // As the unix:uid attribute gives it: uid_t's 32 bits in an int.
        return (int) uid;
    }

    /**
     * The fourth id of the line "Uid:\tR\tE\tS\tF" in the first {@code length} bytes
     * of {@code status}; -1 unless that line holds exactly four ids of one to ten
     * decimal digits each.
     */
    static long filesystemUid(byte[] status, int length) {
        byte[] key = {'U', 'i', 'd', ':'};
        for (int line = 0; line < length; ) {
            int end = line;
            while (end < length && status[end] != '\n') {
                end++;
            }
            if (end - line > key.length && startsWith(status, line, key)) {
                return fourthId(status, line + key.length, end);
            }
            line = end + 1;
        }
        return -1;
    }

    private static boolean startsWith(byte[] text, int at, byte[] prefix) {
        for (int i = 0; i < prefix.length; i++) {
            if (text[at + i] != prefix[i]) {
                return false;
            }
        }
        return true;
    }

    /** The last of four tab-led decimal ids that fill {@code text[from, end)}; -1 otherwise. */
    private static long fourthId(byte[] text, int from, int end) {
        long id = -1;
        int at = from;
        for (int field = 0; field < 4; field++) {
            if (at >= end || text[at] != '\t') {
                return -1;
            }
            at++;
            int digits = 0;
            id = 0;
            for (; at < end && text[at] >= '0' && text[at] <= '9'; at++, digits++) {
                id = id * 10 + (text[at] - '0');
            }
            if (digits == 0 || digits > 10) {
                return -1;
            }
        }
        return at == end ? id : -1;
    }

    /**
     * {@code path} with every symbolic link resolved, as the kernel would resolve it,
     * each directory on the way checked as it is entered, and each link read without
     * following it.
     *
     * <p>A directory that another user could change refuses the base once it is an
     * ancestor of the result (one left again through ".." does not), and at once when
     * a link is met in it. A link owned by another user than root or this one is
     * refused even when it points somewhere safe: that user, not this one, then
     * decides where this user's files go, and can point the link elsewhere at any
     * time, at one of this user's directories where nothing should be written.
     *
     * <p>Adds to {@code devices} the device of each directory of the result, for the
     * mount table.
     */
    private static Path checkedRealPath(Path path, int self, List<Long> devices) throws IOException {
        Deque<String> names = new ArrayDeque<String>();
        addFirst(names, path);
        // The directories of the path resolved so far, the root first, and for each
        // the reason another user could change it, or null, and its device.
        List<Path> resolved = new ArrayList<Path>();
        List<String> unsafe = new ArrayList<String>();
        List<Long> deviceOf = new ArrayList<Long>();
        enter(resolved, unsafe, deviceOf, path.getRoot(), self);
        int links = 0;
        while (!names.isEmpty()) {
            String name = names.removeFirst();
            Path current = resolved.get(resolved.size() - 1);
            if (name.isEmpty() || name.equals(".")) {
                continue;
            }
            if (name.equals("..")) {
                // current holds no links, so its parent is the real one.
                if (resolved.size() > 1) {
                    resolved.remove(resolved.size() - 1);
                    unsafe.remove(unsafe.size() - 1);
                    deviceOf.remove(deviceOf.size() - 1);
                }
                continue;
            }
            Path next = current.resolve(name);
            Map<String, Object> attributes = Files.readAttributes(next, ATTRIBUTES, LinkOption.NOFOLLOW_LINKS);
            int mode = (Integer) attributes.get("mode");
            if ((mode & TYPE_MASK) != SYMBOLIC_LINK) {
                if ((mode & TYPE_MASK) != DIRECTORY) {
                    throw new NotDirectoryException(next.toString());
                }
                resolved.add(next);
                unsafe.add(unsafeReason(next, (Integer) attributes.get("uid"), mode, self));
                deviceOf.add((Long) attributes.get("dev"));
                continue;
            }
            String parentUnsafe = unsafe.get(unsafe.size() - 1);
            if (parentUnsafe != null) {
                throw new UnsafeBaseException("the symbolic link " + next + " lies in a directory that another"
                        + " user could change: " + parentUnsafe, false);
            }
            int owner = (Integer) attributes.get("uid");
            if (owner != 0 && owner != self) {
                throw new UnsafeBaseException("the symbolic link " + next + " is owned by uid " + owner
                        + ", " + notOurs(self), false);
            }
            if (++links > MAX_LINKS) {
                throw new FileSystemException(path.toString(), null, "too many levels of symbolic links");
            }
            Path target = Files.readSymbolicLink(next);
            if (target.isAbsolute()) {
                resolved.clear();
                unsafe.clear();
                deviceOf.clear();
                enter(resolved, unsafe, deviceOf, target.getRoot(), self);
            }
            addFirst(names, target);
        }
        // The topmost directory that another user could change names the fault.
        for (String reason : unsafe) {
            if (reason != null) {
                throw new UnsafeBaseException(reason, false);
            }
        }
        devices.addAll(deviceOf);
        return resolved.get(resolved.size() - 1);
    }

    /** Adds the root {@code root} to an empty resolution, with its verdict and device. */
    private static void enter(List<Path> resolved, List<String> unsafe, List<Long> deviceOf, Path root, int self)
            throws IOException {
        Map<String, Object> attributes = Files.readAttributes(root, ATTRIBUTES, LinkOption.NOFOLLOW_LINKS);
        resolved.add(root);
        unsafe.add(unsafeReason(root, (Integer) attributes.get("uid"), (Integer) attributes.get("mode"), self));
        deviceOf.add((Long) attributes.get("dev"));
    }

    /** Why another user could change the directory {@code directory}; null if none could. */
    private static String unsafeReason(Path directory, int owner, int mode, int self) {
        if (owner != 0 && owner != self) {
            return directory + " is owned by uid " + owner + ", " + notOurs(self);
        }
        // The group bits also stand for the mask of any access control list.
        if ((mode & GROUP_OR_OTHERS_WRITE) != 0 && (mode & STICKY) == 0) {
            return directory + " is writable by other users and not sticky (mode " + octal(mode) + ")";
        }
        return null;
    }

    /** The major number of a Linux dev_t, as glibc's major() gives it. */
    static long major(long device) {
        return ((device >>> 8) & 0xfff) | ((device >>> 32) & ~0xfffL);
    }

    /** The minor number of a Linux dev_t, as glibc's minor() gives it. */
    static long minor(long device) {
        return (device & 0xff) | ((device >>> 12) & ~0xffL);
    }

    private static void addFirst(Deque<String> names, Path path) {
        for (int i = path.getNameCount() - 1; i >= 0; i--) {
            names.addFirst(path.getName(i).toString());
        }
    }

    private static String notOurs(int self) {
        return "neither root nor this user (uid " + self + ")";
    }

    private static String octal(int mode) {
        return String.format("%04o", mode & 07777);
    }
}
