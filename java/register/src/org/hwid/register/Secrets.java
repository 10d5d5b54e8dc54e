package org.hwid.register;

import java.util.regex.Pattern;

/**
 * Keeps the database's password out of every message: a driver may quote
 * the URL it was given, and a URL may carry a password parameter.
 */
final class Secrets {

    private static final Pattern URL_PASSWORD = Pattern.compile("(?i)(password=)[^&;\\s]*");
    static final String MASK = "***";

    private Secrets() {
    }

    /**
     * @param text a message, or null
     * @param password the password to hide, or null
     * @return the message with the password and any URL's password parameter masked
     */
    static String mask(String text, char[] password) {
        if (text == null) {
            return "";
        }
        String masked = URL_PASSWORD.matcher(text).replaceAll("$1" + MASK);
        if (password != null && password.length > 0) {
            masked = masked.replace(new String(password), MASK);
        }
        return masked;
    }
}
