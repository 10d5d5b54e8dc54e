package org.hwid.hid;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * The ways of loading {@code libhwid.so} that {@link LibraryLoader} has not
 * settled at once, tried in turn, and the one {@link UnsatisfiedLinkError}
 * that lists every way tried and why it failed: {@code libhwid.so} on
 * {@code java.library.path}, then the copy inside this jar
 * ({@link JarLibrary}), written to a new directory that only this user can
 * enter ({@link PrivateDirectory}), loaded, and deleted at once.
 *
 * <p>The library is looked for where {@code System.loadLibrary} would, in the
 * JVM's own directory ({@code sun.boot.library.path}) and then on
 * {@code java.library.path}, but only in absolute directories. An empty entry
 * of either path (which an empty entry of {@code LD_LIBRARY_PATH} becomes, or
 * {@code LD_LIBRARY_PATH} set and empty) means the working directory to the
 * JDK, and a relative one a directory under it: whoever started the JVM in a
 * directory of another user's would load that user's library. So such
 * entries are skipped, and named in the reason when nothing is found.
 */
final class LoadAttempts {

    private static final String LIBRARY_PATH_PROPERTY = LibraryLoader.LIBRARY_PATH_PROPERTY;
    private static final String TMPDIR_PROPERTY = LibraryLoader.TMPDIR_PROPERTY;

    private static final String JAR = "the library inside the jar";

    /** How much a failure tells the user, for the choice of the error's cause. */
    private static final int FOUND_NOTHING = 0;
    private static final int FOUND_AND_FAILED = 1;
    private static final int HAS_HINT = 2;

    /** The ways tried so far, one numbered line each ("N. way: reason hint"). */
    private final StringBuilder tried = new StringBuilder();
    private int triedCount;
    /** The errors behind the ways tried, in order. */
    private final List<Throwable> errors = new ArrayList<Throwable>();
    /** The first of the errors that tell most, and how much it tells. */
    private Throwable mostTelling;
    private int mostTellingRank = -1;

    private LoadAttempts() {
    }

    /** Fails with the reason the file that org.hwid.hid.library.path names did not load. */
    static UnsatisfiedLinkError namedFileFailed(String file, UnsatisfiedLinkError e) {
        LoadAttempts attempts = new LoadAttempts();
        String hint = LinkErrorHints.of(e, null);
        if (hint.isEmpty()) {
            hint = " [hint: name a " + System.mapLibraryName(HidUtil.LIBRARY_NAME) + " built for this JVM,"
                    + " or leave -D" + LIBRARY_PATH_PROPERTY + " out to let the loader find one]";
        }
        attempts.failed("-D" + LIBRARY_PATH_PROPERTY + "=" + file, e.getMessage(), hint, e, HAS_HINT);
        return attempts.error("the file that -D" + LIBRARY_PATH_PROPERTY + " names, since it is set");
    }

    /** Loads the jar's copy, extracted under {@code base}, which the user named. */
    static void loadFromJarUnder(String base) {
        LoadAttempts attempts = new LoadAttempts();
        if (!attempts.loadFromJar(base, true)) {
            throw attempts.error("the jar's copy, since -D" + TMPDIR_PROPERTY + " is set");
        }
    }

    /** Loads the first that works of the library on java.library.path and the jar's copy. */
    static void loadFirstThatWorks() {
        LoadAttempts attempts = new LoadAttempts();
        attempts.failed("-D" + LIBRARY_PATH_PROPERTY, "not set", "", null, FOUND_NOTHING);
        if (!attempts.loadFromLibraryPath()
                && !attempts.loadFromJar(System.getProperty("java.io.tmpdir"), false)) {
            throw attempts.error(null);
        }
    }

    /** The error that lists the ways tried; {@code only} names the one way a setting chose, or is null. */
    private UnsatisfiedLinkError error(String only) {
        UnsatisfiedLinkError error = new UnsatisfiedLinkError("hwid: cannot load native library "
                + System.mapLibraryName(HidUtil.LIBRARY_NAME) + " (" + describeJvm() + "); tried"
                + (only == null ? "" : " only " + only) + ":" + tried);
        if (mostTelling != null) {
            error.initCause(mostTelling);
        }
        for (Throwable other : errors) {
            if (other != mostTelling) {
                error.addSuppressed(other);
            }
        }
        return error;
    }

    /**
     * Records a way that failed: {@code hint} says what the user can do about it, or is "".
     * The error with a hint tells most, else the one of the highest {@code rank}; the
     * first that tells most becomes the cause.
     */
    private void failed(String way, String reason, String hint, Throwable error, int rank) {
        tried.append("\n  ").append(++triedCount).append(". ").append(way).append(": ").append(reason).append(hint);
        if (error == null) {
            return;
        }
        errors.add(error);
        if (!hint.isEmpty()) {
            rank = HAS_HINT;
        }
        if (rank > mostTellingRank) {
            mostTelling = error;
            mostTellingRank = rank;
        }
    }

    private boolean loadFromLibraryPath() {
        String way = "java.library.path";
        String fileName = System.mapLibraryName(HidUtil.LIBRARY_NAME);
        StringBuilder skipped = new StringBuilder();
        File found = findIn(System.getProperty("sun.boot.library.path"), fileName, skipped);
        if (found == null) {
            found = findIn(System.getProperty("java.library.path"), fileName, skipped);
        }
        if (found == null) {
            String reason = "no " + fileName + " in java.library.path: " + System.getProperty("java.library.path")
                    + (skipped.length() == 0 ? "" : " (skipped " + skipped + ": an empty or relative entry names"
                            + " the working directory or one under it)");
            failed(way, reason, "", new UnsatisfiedLinkError(reason), FOUND_NOTHING);
            return false;
        }
        try {
            System.load(found.getPath());
            return true;
        } catch (UnsatisfiedLinkError e) {
            failed(way, e.getMessage(), LinkErrorHints.of(e, null), e, FOUND_AND_FAILED);
            return false;
        }
    }

    /**
     * The first file named {@code fileName} in an absolute directory of {@code path};
     * null if none has one. Adds each entry skipped, quoted, to {@code skipped}.
     */
    private static File findIn(String path, String fileName, StringBuilder skipped) {
        if (path == null) {
            return null;
        }
        int start = 0;
        while (start <= path.length()) {
            int end = path.indexOf(File.pathSeparatorChar, start);
            if (end < 0) {
                end = path.length();
            }
            String directory = path.substring(start, end);
            start = end + 1;
            if (!directory.startsWith("/")) {
                skipped.append(skipped.length() == 0 ? "" : ", ").append('"').append(directory).append('"');
                continue;
            }
            File file = new File(directory, fileName);
            if (file.isFile()) {
                return file;
            }
        }
        return null;
    }

    /** The jar's copy, extracted under {@code base}; {@code named} when the user set that base. */
    private boolean loadFromJar(String base, boolean named) {
        String way = named ? JAR + ", extracted under -D" + TMPDIR_PROPERTY + "=" + base : JAR;
        JarLibrary jar = JarLibrary.forThisJvm();
        if (jar.unsupported() != null) {
            failed(way, jar.unsupported(), "", null, FOUND_NOTHING);
            return false;
        }
        byte[] library;
        try {
            library = jar.read();
        } catch (IOException e) {
            failed(way, "cannot read " + jar.resource() + ": " + e, "", e, FOUND_AND_FAILED);
            return false;
        } catch (SecurityException e) {
            failed(way, "refused " + jar.resource() + ": " + e.getMessage(), " [hint: the jar was changed after"
                    + " it was signed; use the jar as its publisher signed it]", e, HAS_HINT);
            return false;
        }
        if (library == null) {
            failed(way, "there is no " + jar.resource() + " beside " + HidUtil.class.getName()
                    + " (a jar built for other platforms, or a bare class folder)", "", null, FOUND_NOTHING);
            return false;
        }

        Path directory = null;
        Path file = null;
        try {
            directory = PrivateDirectory.create(base);
            file = directory.resolve(System.mapLibraryName(HidUtil.LIBRARY_NAME));
            PrivateDirectory.writeNewFile(file, library);
            if (!PrivateDirectory.fileHolds(file, library)) {
                failed(way, "the copy written to " + file + " differs from " + jar.resource(), "", null,
                        FOUND_AND_FAILED);
                return false;
            }
            System.load(file.toString());
            return true;
        } catch (PrivateDirectory.UnsafeBaseException e) {
            String hint = e.ownersReportedBySomeoneElse()
                    ? " [hint: on this file system the owners and modes are what another user's program or a server"
                        + " reports, so their checks prove nothing; use a directory on a local file system (-D"
                        + TMPDIR_PROPERTY + "=DIR) or -D" + LIBRARY_PATH_PROPERTY + "=FILE]"
                    : " [hint: other users could replace the library before it is loaded; use a directory of your"
                        + " own (-D" + TMPDIR_PROPERTY + "=DIR) or -D" + LIBRARY_PATH_PROPERTY + "=FILE]";
            failed(way, "refused the base directory " + base + ": " + e.getMessage(), hint, e, HAS_HINT);
            return false;
        } catch (IOException e) {
            failed(way, "cannot copy " + jar.resource() + " to a private directory under " + base + ": " + e,
                    " (set -D" + TMPDIR_PROPERTY + " to a writable directory)", e, HAS_HINT);
            return false;
        } catch (UnsatisfiedLinkError e) {
            failed(way + ", copied to " + file, e.getMessage(), LinkErrorHints.of(e, directory), e,
                    FOUND_AND_FAILED);
            return false;
        } finally {
            // Once mapped, the library needs no file; a failed copy needs none either.
            deleteQuietly(file);
            deleteQuietly(directory);
        }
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
