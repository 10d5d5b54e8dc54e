package org.hwid.hid;

import java.io.File;

/**
 * Finds the library where {@code System.loadLibrary} would, in the JVM's own
 * directory ({@code sun.boot.library.path}) and then on
 * {@code java.library.path}, but only in absolute directories.
 *
 * <p>An empty entry of either path (which an empty entry of
 * {@code LD_LIBRARY_PATH} becomes, or {@code LD_LIBRARY_PATH} set and empty)
 * means the working directory to the JDK, and a relative one a directory
 * under it. Whoever started the JVM in a directory of another user's would
 * then load that user's library; so such entries are skipped, and named in
 * the reason when nothing is found.
 */
final class LibraryPathSearch {

    private final String fileName;
    private final StringBuilder skipped = new StringBuilder();

    LibraryPathSearch(String fileName) {
        this.fileName = fileName;
    }

    /** The first file of that name in an absolute directory of the two paths; null if none has one. */
    File find() {
        File found = findIn(System.getProperty("sun.boot.library.path"));
        return found != null ? found : findIn(System.getProperty("java.library.path"));
    }

    /** Why {@link #find} found nothing: the directories searched and the entries skipped. */
    String nothingFound() {
        String reason = "no " + fileName + " in java.library.path: " + System.getProperty("java.library.path");
        if (skipped.length() == 0) {
            return reason;
        }
        return reason + " (skipped " + skipped + ": an empty or relative entry names the working directory"
                + " or one under it)";
    }

    private File findIn(String path) {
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
}
