package org.hwid.hid;

import java.io.FileInputStream;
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
 * The directory the jar's library is copied to before it is loaded: new,
 * with a random name, owned by this user with mode 0700, under a base
 * directory that no other user can change.
 *
 * <p>Whoever can rename entries in the base can move this user's directory
 * away, put one of their own under its name, and swap the library in it
 * between the loader's comparison and {@code System.load}. So the base is
 * first resolved to its real path, then that path and each of its ancestors
 * must be owned by root or by this user, and be writable by nobody else
 * unless sticky (where others may add entries but not rename this user's).
 * Only root and this user can change such a path, so the check still holds
 * when the library is loaded.
 *
 * <p>The directory's name need not be secret: mkdir creates it only where no
 * entry of that name exists, and another name is drawn when one does. A
 * guessed name lets another user (in a sticky base such as /tmp) only make
 * this user draw again. {@link java.util.Random} is enough for that, and
 * costs nothing at start-up, where SecureRandom's providers cost a JVM about
 * 25 ms.
 */
final class PrivateDirectory {

    /**
     * rwx------. A HashSet: an EnumSet's first use reflects on the enum's values(),
     * which costs a JVM a third of a millisecond at start-up.
     */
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

    /**
     * A base directory that another user could change; the message says which component
     * and how. Made through {@link #of}, typed as a plain IOException, so that a JVM
     * loads this class only when a base is refused: verifying a {@code throw new
     * UnsafeBaseException(...)} would load it at every start-up, at a third of a
     * millisecond.
     */
    static final class UnsafeBaseException extends IOException {
        private static final long serialVersionUID = 1L;

        private UnsafeBaseException(String message) {
            super(message);
        }

        static IOException of(String message) {
            return new UnsafeBaseException(message);
        }
    }

    /** Whether {@code e} refused a base that another user could change. */
    static boolean refusedBase(IOException e) {
        return e instanceof UnsafeBaseException;
    }

    private PrivateDirectory() {
    }

    /**
     * Makes a new private directory under {@code base}.
     *
     * @throws UnsafeBaseException when another user could change the base
     * @throws IOException when the base cannot be read or the directory cannot be made as wanted
     */
    static Path create(String base) throws IOException {
        return create(base, new Random());
    }

    /** As {@link #create(String)}, drawing the directory's names from {@code names}. */
    static Path create(String base, Random names) throws IOException {
        int self = filesystemUid();
        Path realBase = realPath(Paths.get(base).toAbsolutePath(), self);
        checkOwnedAndClosed(realBase, self);
        Path directory = makeNewDirectory(realBase, names);
        try {
            // mkdir's mode is masked by the umask: 0377 would leave this user no way in.
            Files.setPosixFilePermissions(directory, OWNER_ONLY_PERMISSIONS);
            Map<String, Object> made = Files.readAttributes(directory, "unix:uid,mode", LinkOption.NOFOLLOW_LINKS);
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
     * The user id that owns what this process creates and that the kernel checks
     * permissions against. Read from the line of /proc/self/status, near its top,
     * that holds "Uid:" and the real, effective, saved and filesystem ids, tab
     * separated: the owner of /proc/self would say root for a process that is not
     * dumpable, such as a java binary given file capabilities. Parsed by hand from
     * the bytes: a JVM's first regular expression costs it milliseconds, and even
     * its first String of a named charset a quarter of one.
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
     * reading each link without following it. A link owned by another user than root
     * or this one is refused even when it points somewhere safe: that user, not this
     * one, then decides where this user's files go, and can point the link elsewhere
     * at any time, at one of this user's directories where nothing should be written.
     */
    private static Path realPath(Path path, int self) throws IOException {
        Deque<String> names = new ArrayDeque<String>();
        addFirst(names, path);
        Path current = path.getRoot();
        int links = 0;
        while (!names.isEmpty()) {
            String name = names.removeFirst();
            if (name.isEmpty() || name.equals(".")) {
                continue;
            }
            if (name.equals("..")) {
                // current holds no links, so its parent is the real one.
                if (current.getParent() != null) {
                    current = current.getParent();
                }
                continue;
            }
            Path next = current.resolve(name);
            Map<String, Object> attributes = Files.readAttributes(next, "unix:uid,mode", LinkOption.NOFOLLOW_LINKS);
            if (((Integer) attributes.get("mode") & TYPE_MASK) != SYMBOLIC_LINK) {
                current = next;
                continue;
            }
            int owner = (Integer) attributes.get("uid");
            if (owner != 0 && owner != self) {
                throw UnsafeBaseException.of("the symbolic link " + next + " is owned by uid " + owner
                        + ", " + notOurs(self));
            }
            if (++links > MAX_LINKS) {
                throw new FileSystemException(path.toString(), null, "too many levels of symbolic links");
            }
            Path target = Files.readSymbolicLink(next);
            if (target.isAbsolute()) {
                current = target.getRoot();
            }
            addFirst(names, target);
        }
        return current;
    }

    /** Checks {@code realBase} and its ancestors, the topmost first, without following links. */
    private static void checkOwnedAndClosed(Path realBase, int self) throws IOException {
        List<Path> components = new ArrayList<Path>();
        for (Path p = realBase; p != null; p = p.getParent()) {
            components.add(p);
        }
        Collections.reverse(components);
        for (Path component : components) {
            Map<String, Object> attributes =
                    Files.readAttributes(component, "unix:uid,mode", LinkOption.NOFOLLOW_LINKS);
            int owner = (Integer) attributes.get("uid");
            int mode = (Integer) attributes.get("mode");
            if ((mode & TYPE_MASK) == SYMBOLIC_LINK) {
                // Resolved a moment ago: someone who can write in its parent replaced it.
                throw UnsafeBaseException.of(component + " became a symbolic link while it was checked");
            }
            if ((mode & TYPE_MASK) != DIRECTORY) {
                throw new NotDirectoryException(component.toString());
            }
            if (owner != 0 && owner != self) {
                throw UnsafeBaseException.of(component + " is owned by uid " + owner + ", " + notOurs(self));
            }
            // The group bits also stand for the mask of any access control list.
            if ((mode & GROUP_OR_OTHERS_WRITE) != 0 && (mode & STICKY) == 0) {
                throw UnsafeBaseException.of(component + " is writable by other users and not sticky (mode "
                        + octal(mode) + ")");
            }
        }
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
