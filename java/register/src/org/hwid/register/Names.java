package org.hwid.register;

/**
 * The form of licence ids and machine ids: 1 to 128 characters, each an
 * ASCII letter or digit or one of {@code - _ . : @ / +}. The form keeps
 * them printable as they are in reports and file names, and the same in
 * every database's collation.
 */
final class Names {

    static final int MAX_LENGTH = 128;
    private static final String PUNCTUATION = "-_.:@/+";

    private Names() {
    }

    /**
     * @param what "licence id" or "machine id", for the message
     * @param name the id to check
     * @return the id
     * @throws IllegalArgumentException if it is not in the form
     */
    static String check(String what, String name) {
        if (name == null) {
            throw new IllegalArgumentException("no " + what + " given");
        }
        if (name.isEmpty() || name.length() > MAX_LENGTH) {
            throw new IllegalArgumentException("bad " + what + ": it has " + name.length()
                    + " characters, but an id has 1 to " + MAX_LENGTH);
        }
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            boolean allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    || PUNCTUATION.indexOf(c) >= 0;
            if (!allowed) {
                throw new IllegalArgumentException("bad " + what + " \"" + Report.escape(name) + "\": character "
                        + (i + 1) + " is not a letter, a digit or one of " + PUNCTUATION);
            }
        }
        return name;
    }
}
