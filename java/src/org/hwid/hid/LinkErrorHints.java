package org.hwid.hid;

import java.nio.file.Path;

/**
 * What the dynamic loader's message in an {@link UnsatisfiedLinkError} means
 * to a user, for the messages whose cause a user can act on.
 */
final class LinkErrorHints {

    private LinkErrorHints() {
    }

    /**
     * A hint in brackets, with a leading blank, for {@code e}; "" when its message is not
     * one we know. {@code directory} is the private directory the library was copied to,
     * or null when the library was loaded where it lay.
     */
    static String of(UnsatisfiedLinkError e, Path directory) {
        String message = String.valueOf(e.getMessage());
        if (message.contains("failed to map segment")) {
            return " [hint: " + (directory != null ? directory.getParent() : "its folder")
                    + " is probably on a file system mounted noexec; set -D" + LibraryLoader.TMPDIR_PROPERTY
                    + " to a directory where programs may run]";
        }
        if (message.contains("wrong ELF class")) {
            return " [hint: the library was built for another word size than this "
                    + System.getProperty("sun.arch.data.model") + "-bit JVM; a 32-bit JVM needs the i686 build,"
                    + " a 64-bit JVM the x86_64 or aarch64 build]";
        }
        if (message.contains("`GLIBC_") && message.contains("not found")) {
            return " [hint: this system's GNU C library (glibc) is older than the library needs]";
        }
        if ((message.contains("`GLIBCXX_") || message.contains("`CXXABI_")) && message.contains("not found")) {
            return " [hint: this system's C++ library (libstdc++) is older than the library needs]";
        }
        return "";
    }
}
