package org.hwid.hid;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * Loads {@code libhwid.so} for {@link HidUtil} and, when that fails, reports
 * every way it tried in one {@link UnsatisfiedLinkError}.
 *
 * <p>A setting named on purpose is the only way tried: the file that
 * {@code org.hwid.hid.library.path} names, or the jar's copy extracted under
 * {@code org.hwid.hid.tmpdir}. Without either, the loader tries
 * {@code libhwid.so} on {@code java.library.path} ({@link LibraryPathSearch}),
 * then the copy inside this jar ({@link JarLibrary}), written to a new
 * directory that only this user can enter ({@link PrivateDirectory}), loaded,
 * and deleted at once.
 */
final class LibraryLoader {

    /** An explicit file to load, and then the only way tried. */
    static final String LIBRARY_PATH_PROPERTY = "org.hwid.hid.library.path";

    /** Where the jar's copy is extracted, and then the only way tried; {@code java.io.tmpdir} if unset. */
    static final String TMPDIR_PROPERTY = "org.hwid.hid.tmpdir";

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

    private LibraryLoader() {
    }

    /**
     * Loads the library into the class loader of {@link HidUtil}.
     *
     * @throws UnsatisfiedLinkError listing every way tried and why it failed; its cause is
     *         the error that tells most (the first of those that tell as much), the
     *         others are suppressed in it
     */
    static void load() {
        String file = setting(LIBRARY_PATH_PROPERTY);
        if (file != null) {
            // System.load insists on an absolute path; a relative one means the working directory.
            String absolute = Paths.get(file).toAbsolutePath().toString();
            try {
                System.load(absolute);
            } catch (UnsatisfiedLinkError e) {
                LibraryLoader loader = new LibraryLoader();
                String hint = LinkErrorHints.of(e, null);
                if (hint.isEmpty()) {
                    hint = " [hint: name a " + System.mapLibraryName(HidUtil.LIBRARY_NAME) + " built for this JVM,"
                            + " or leave -D" + LIBRARY_PATH_PROPERTY + " out to let the loader find one]";
                }
                loader.failed("-D" + LIBRARY_PATH_PROPERTY + "=" + file, e.getMessage(), hint, e, HAS_HINT);
                throw loader.error("the file that -D" + LIBRARY_PATH_PROPERTY + " names, since it is set");
            }
            return;
        }
        LibraryLoader loader = new LibraryLoader();
        String base = setting(TMPDIR_PROPERTY);
        if (base != null) {
            if (loader.loadFromJar(base, true)) {
                return;
            }
            throw loader.error("the jar's copy, since -D" + TMPDIR_PROPERTY + " is set");
        }
        loader.failed("-D" + LIBRARY_PATH_PROPERTY, "not set", "", null, FOUND_NOTHING);
        if (loader.loadFromLibraryPath() || loader.loadFromJar(System.getProperty("java.io.tmpdir"), false)) {
            return;
        }
        throw loader.error(null);
    }

    /** A system property's value; null when it is unset or empty. */
    private static String setting(String name) {
        String value = System.getProperty(name);
        return value == null || value.isEmpty() ? null : value;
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
     * Records a way that failed: {@code hint} says what the user can do about it, or is "";
     * {@code rank} says how much the error tells, which picks the cause.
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
        LibraryPathSearch search = new LibraryPathSearch(System.mapLibraryName(HidUtil.LIBRARY_NAME));
        File found = search.find();
        if (found == null) {
            String reason = search.nothingFound();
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
