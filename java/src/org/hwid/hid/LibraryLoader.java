package org.hwid.hid;

import java.nio.file.Paths;

/**
 * Loads {@code libhwid.so} for {@link HidUtil}. A setting named on purpose is
 * the only way tried: the file that {@code org.hwid.hid.library.path} names,
 * or the jar's copy extracted under {@code org.hwid.hid.tmpdir}. Without
 * either, the first that works of {@code libhwid.so} on
 * {@code java.library.path} and the jar's copy ({@link LoadAttempts}).
 *
 * <p>The named file is loaded here and the other ways live in
 * {@link LoadAttempts}, so that a JVM that names the file loads none of their
 * classes.
 */
final class LibraryLoader {

    /** An explicit file to load, and then the only way tried. */
    static final String LIBRARY_PATH_PROPERTY = "org.hwid.hid.library.path";

    /** Where the jar's copy is extracted, and then the only way tried; {@code java.io.tmpdir} if unset. */
    static final String TMPDIR_PROPERTY = "org.hwid.hid.tmpdir";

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
            try {
                System.load(Paths.get(file).toAbsolutePath().toString());
            } catch (UnsatisfiedLinkError e) {
                throw LoadAttempts.namedFileFailed(file, e);
            }
            return;
        }
        String base = setting(TMPDIR_PROPERTY);
        if (base != null) {
            LoadAttempts.loadFromJarUnder(base);
        } else {
            LoadAttempts.loadFirstThatWorks();
        }
    }

    /** A system property's value; null when it is unset or empty. */
    private static String setting(String name) {
        String value = System.getProperty(name);
        return value == null || value.isEmpty() ? null : value;
    }
}
