package org.hwid.register;

import java.util.ArrayList;
import java.util.List;

/**
 * Identities for the register's tests, written as short words: n1, d2, m3
 * are the machine identity's network, disk and machine-id hashes number 1,
 * 2, 3; mac4 is the MAC address 52:54:00:00:00:04; s:WD1 is the drive
 * serial "WD1".
 */
final class Parts {

    private static final String BASE32 = "abcdefghijklmnopqrstuvwxyz234567";

    private Parts() {
    }

    /** A well-formed hash of the machine identity, one for each number. */
    static String hash(int number) {
        StringBuilder digits = new StringBuilder();
        for (int rest = number, i = 0; i < 25; i++, rest /= 32) {
            digits.append(BASE32.charAt(rest % 32));
        }
        // The last character carries 3 bits of the hash and 2 unused ones, which must be zero.
        return digits.reverse().append('a').toString();
    }

    /** @return the number whose hash() this is */
    static long number(String hash) {
        long number = 0;
        for (int i = 0; i < 25; i++) {
            number = number * 32 + BASE32.indexOf(hash.charAt(i));
        }
        return number;
    }

    static Part part(String word) {
        if (word.startsWith("s:")) {
            return Part.of(PartKind.DRIVE_SERIAL, word.substring(2));
        }
        if (word.startsWith("mac")) {
            return Part.of(PartKind.MAC, String.format("52:54:00:00:00:%02X", Integer.parseInt(word.substring(3))));
        }
        int number = Integer.parseInt(word.substring(1));
        switch (word.charAt(0)) {
            case 'n':
                return Part.of(PartKind.NETWORK_ADDRESS, hash(number));
            case 'd':
                return Part.of(PartKind.DISK_SERIAL, hash(number));
            case 'm':
                return Part.of(PartKind.MACHINE_ID, hash(number));
            default:
                throw new IllegalArgumentException("no test part " + word);
        }
    }

    /** @return the identity of the words, separated by spaces */
    static Identity identity(String words) {
        List<Part> parts = new ArrayList<Part>();
        for (String word : words.trim().split(" +")) {
            parts.add(part(word));
        }
        return Identity.ofParts(parts);
    }
}
