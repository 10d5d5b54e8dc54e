package org.hwid.hid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;

import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;
import org.junit.jupiter.api.io.TempDir;

/**
 * PrivateDirectory's own resolution of links against the kernel's (toRealPath)
 * on a tree of links, its verdict on modes this user can set (a link is
 * refused in a directory that others could change), and its drawing
 * of another name where an entry has the one drawn. Bases owned by another
 * user need a second user: the packaging tier's foreign-base test.
 */
class PrivateDirectoryTest {

    @TempDir
    Path tree;

    /** base (relative to the tree) | expected: "made", or the exception class and a part of its message. */
    private static final String[][] CASES = {
        {"real", "made"},
        {"real/sub", "made"},
        {"absolute", "made"},
        {"absolute/sub", "made"},
        {"relative/sub", "made"},
        {"chain/./sub", "made"},
        {"up", "made"},
        {"out-and-back", "made"},
        {"real/sub/../sub", "made"},
        {"sticky", "made"},
        {"group-sticky", "made"},
        {"open", "UnsafeBaseException|open is writable by other users and not sticky (mode 0777)"},
        {"group", "UnsafeBaseException|group is writable by other users and not sticky (mode 0770)"},
        {"link-to-open", "UnsafeBaseException|open is writable by other users and not sticky (mode 0777)"},
        {"open/inner", "UnsafeBaseException|open is writable by other users and not sticky (mode 0777)"},
        {"open/../real", "made"},
        {"sticky/link-to-real", "made"},
        {"open/link-to-real", "UnsafeBaseException|open/link-to-real lies in a directory that another user could change: "},
        {"group/link-to-real", "UnsafeBaseException|group/link-to-real lies in a directory that another user could change: "},
        {"loop", "FileSystemException|too many levels of symbolic links"},
        {"missing", "NoSuchFileException|missing"},
        {"file", "NotDirectoryException|file"},
    };

    @TestFactory
    List<DynamicTest> basesAsTheKernelSeesThem() throws IOException {
        Path realTree = tree.toRealPath();
        mkdir(realTree.resolve("real"), 0700);
        mkdir(realTree.resolve("real/sub"), 0700);
        mkdir(realTree.resolve("sticky"), 01777);
        mkdir(realTree.resolve("group-sticky"), 01770);
        mkdir(realTree.resolve("open"), 0777);
        mkdir(realTree.resolve("open/inner"), 0700);
        mkdir(realTree.resolve("group"), 0770);
        Files.createFile(realTree.resolve("file"));
        link("absolute", realTree.resolve("real").toString());
        link("relative", "real");
        link("chain", "relative");
        link("up", "real/sub/..");
        link("out-and-back", "../" + realTree.getFileName() + "/real/sub");
        link("link-to-open", "open");
        link("loop", "loop-back");
        link("loop-back", "loop");
        for (String directory : new String[] {"sticky", "open", "group"}) {
            link(directory + "/link-to-real", realTree.resolve("real").toString());
        }

        List<DynamicTest> tests = new ArrayList<DynamicTest>();
        for (final String[] entry : CASES) {
            final String base = tree.resolve(entry[0]).toString();
            tests.add(DynamicTest.dynamicTest(entry[0], () -> {
                if (entry[1].equals("made")) {
                    Path made = PrivateDirectory.create(base);
                    try {
                        assertEquals(Paths.get(base).toRealPath(), made.getParent());
                        assertTrue(made.getFileName().toString().startsWith("hwid-"));
                        assertEquals(040700, Files.getAttribute(made, "unix:mode", LinkOption.NOFOLLOW_LINKS));
                    } finally {
                        Files.delete(made);
                    }
                } else {
                    String[] wanted = entry[1].split("\\|");
                    Class<? extends IOException> type = exceptionClass(wanted[0]);
                    IOException e = assertThrows(type, () -> PrivateDirectory.create(base));
                    assertEquals(type, e.getClass());
                    assertTrue(e.getMessage().contains(wanted[1]), e.getMessage());
                }
            }));
        }
        return tests;
    }

    /** Names taken before the call, as directories or as links to nowhere | the draw that must be made. */
    private static final int[][] TAKEN = {
        {0, 1},
        {1, 2},
        {5, 6},
        {99, 100},
        {100, 0},
    };

    @TestFactory
    List<DynamicTest> anotherNameWhereOneIsTaken() {
        List<DynamicTest> tests = new ArrayList<DynamicTest>();
        for (final int[] entry : TAKEN) {
            tests.add(DynamicTest.dynamicTest(entry[0] + " taken", () -> {
                Path base = Files.createDirectory(tree.resolve("taken-" + entry[0]));
                long seed = 42 + entry[0];
                List<Path> names = new ArrayList<Path>();
                Random draws = new Random(seed);
                for (int i = 0; i <= entry[0]; i++) {
                    names.add(base.toRealPath().resolve("hwid-" + (draws.nextLong() & Long.MAX_VALUE)));
                }
                for (int i = 0; i < entry[0]; i++) {
                    if (i % 2 == 0) {
                        Files.createDirectory(names.get(i));
                    } else {
                        Files.createSymbolicLink(names.get(i), Paths.get("nowhere"));
                    }
                }
                if (entry[1] == 0) {
                    FileSystemException e = assertThrows(FileSystemException.class,
                            () -> PrivateDirectory.create(base.toString(), new Random(seed)));
                    assertTrue(e.getMessage().contains("each of 100 random names for a private directory was taken"),
                            e.getMessage());
                } else {
                    Path made = PrivateDirectory.create(base.toString(), new Random(seed));
                    assertEquals(names.get(entry[1] - 1), made);
                    assertEquals(040700, Files.getAttribute(made, "unix:mode", LinkOption.NOFOLLOW_LINKS));
                    Files.delete(made);
                }
                // Nothing taken was changed: the directories are empty, the links still dangle.
                for (int i = 0; i < entry[0]; i++) {
                    Path taken = names.get(i);
                    if (i % 2 == 0) {
                        assertEquals(0, taken.toFile().list().length, taken.toString());
                    } else {
                        assertEquals(Paths.get("nowhere"), Files.readSymbolicLink(taken));
                        assertTrue(!Files.exists(taken), taken.toString());
                    }
                }
            }));
        }
        return tests;
    }

    /** A /proc/self/status text ("\\t" and "\\n" as escapes) | the filesystem uid read from it, -1 for none. */
    private static final String[][] STATUS = {
        {"Name:\\tjava\\nUid:\\t1000\\t1001\\t1002\\t1003\\nGid:\\t0\\t0\\t0\\t0\\n", "1003"},
        {"Uid:\\t0\\t0\\t0\\t0", "0"},
        {"Uid:\\t4294967294\\t4294967294\\t4294967294\\t4294967294\\n", "4294967294"},
        {"Name:\\tx\\nUid:\\t1\\t2\\t3\\n", "-1"},
        {"Uid:\\t1\\t2\\t3\\t4\\t5\\n", "-1"},
        {"Uid:\\t1\\t2\\t3\\t\\n", "-1"},
        {"Uid:\\t1\\t2\\t3\\t4x\\n", "-1"},
        {"Uid:\\t1\\t2\\t3\\t12345678901\\n", "-1"},
        {"Uid: 1 2 3 4\\n", "-1"},
        {"NoUid:\\t1\\t2\\t3\\t4\\n", "-1"},
        {"Gid:\\t1\\t2\\t3\\t4\\n", "-1"},
        {"", "-1"},
    };

    @TestFactory
    List<DynamicTest> filesystemUidFromStatus() {
        List<DynamicTest> tests = new ArrayList<DynamicTest>();
        for (final String[] entry : STATUS) {
            tests.add(DynamicTest.dynamicTest(entry[0].isEmpty() ? "(empty)" : entry[0], () -> {
                byte[] text = entry[0].replace("\\t", "\t").replace("\\n", "\n").getBytes("US-ASCII");
                // Bytes past the length given are not read.
                byte[] padded = Arrays.copyOf(text, text.length + 8);
                Arrays.fill(padded, text.length, padded.length, (byte) '7');
                assertEquals(Long.parseLong(entry[1]), PrivateDirectory.filesystemUid(padded, text.length));
            }));
        }
        return tests;
    }

    /** This process's own status names the owner of what it creates. */
    @Test
    void filesystemUidOfThisProcess() throws IOException {
        byte[] status = Files.readAllBytes(Paths.get("/proc/self/status"));
        Path made = Files.createFile(tree.resolve("owned"));
        int owner = (Integer) Files.getAttribute(made, "unix:uid", LinkOption.NOFOLLOW_LINKS);
        assertEquals(owner & 0xffffffffL, PrivateDirectory.filesystemUid(status, status.length));
    }

    private static Class<? extends IOException> exceptionClass(String name) {
        switch (name) {
            case "UnsafeBaseException":
                return PrivateDirectory.UnsafeBaseException.class;
            case "FileSystemException":
                return FileSystemException.class;
            case "NoSuchFileException":
                return NoSuchFileException.class;
            case "NotDirectoryException":
                return NotDirectoryException.class;
            default:
                throw new IllegalArgumentException(name);
        }
    }

    private static void mkdir(Path directory, int mode) throws IOException {
        Files.createDirectory(directory);
        // Set after creation: the umask does not apply, and the sticky bit has no PosixFilePermission.
        Files.setAttribute(directory, "unix:mode", mode);
    }

    private void link(String name, String target) throws IOException {
        Files.createSymbolicLink(tree.resolve(name), Paths.get(target));
    }
}
