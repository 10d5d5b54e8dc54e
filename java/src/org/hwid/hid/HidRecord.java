package org.hwid.hid;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Objects;
import java.util.Set;
import java.util.regex.Pattern;

import static org.hwid.hid.RecordFormat.DRIVE_HEADING;
import static org.hwid.hid.RecordFormat.ENTRY_END;
import static org.hwid.hid.RecordFormat.KEY_FORM;
import static org.hwid.hid.RecordFormat.KEY_LENGTH;
import static org.hwid.hid.RecordFormat.KEY_PATTERN;
import static org.hwid.hid.RecordFormat.MAC_DIGITS;
import static org.hwid.hid.RecordFormat.MAC_HEADING;
import static org.hwid.hid.RecordFormat.MAX_DRIVE_ENTRIES;
import static org.hwid.hid.RecordFormat.MAX_IDENTITY_LENGTH;
import static org.hwid.hid.RecordFormat.MAX_MAC_ENTRIES;
import static org.hwid.hid.RecordFormat.MAX_SERIAL_LENGTH;

/**
 * A machine identity decoded from the text that {@link HidUtil#getCryptedHid()}
 * returns, in pure Java, so that a server on any platform can read what its
 * clients send.
 *
 * <p>The identity is the identity record scrambled with a 19-character key
 * and written as upper-case hexadecimal text. The record is
 * {@code "MAC: "}, up to four MAC entries of 12 upper-case hexadecimal digits
 * each closed by {@code ";"}, {@code "HDD: "}, and up to six drive serials of
 * up to 20 bytes each closed by {@code ";"}. Serials are bytes; here each byte
 * is the {@code char} of the same value (ISO 8859-1), spaces kept.
 *
 * <p>Bad input is rejected with an {@link IllegalArgumentException} whose
 * message says what is wrong and where; the messages are those of the
 * {@code hwid} command-line tool. Instances are immutable.
 */
public final class HidRecord {

    /** How many of one identity's parts another must hold to match it. */
    public enum Policy {
        /** At least one part. */
        ANY,
        /** More than half of the parts. */
        MOST,
        /** Every part. */
        ALL
    }

    private static final String HEX_DIGITS = "0123456789ABCDEF";

    private final byte[] record;
    private final List<String> macs;
    private final List<String> serials;

    private HidRecord(byte[] record, List<String> macs, List<String> serials) {
        this.record = record;
        this.macs = Collections.unmodifiableList(macs);
        this.serials = Collections.unmodifiableList(serials);
    }

    /**
     * Decodes an identity given as hexadecimal text.
     *
     * @param hex the identity, upper-case hexadecimal digits only
     * @param key the scramble key the identity was made with
     * @return the decoded record
     * @throws IllegalArgumentException if the key or the identity is not well formed
     * @throws NullPointerException if an argument is null
     */
    public static HidRecord decode(String hex, String key) {
        Objects.requireNonNull(hex, "hex");
        Objects.requireNonNull(key, "key");
        String keyError = checkKey(key);
        if (keyError != null) {
            throw new IllegalArgumentException(keyError);
        }
        checkHex(hex);
        byte[] keyBytes = key.getBytes(StandardCharsets.US_ASCII);
        byte[] plain = new byte[hex.length() / 2];
        for (int i = 0; i < plain.length; i++) {
            int value = HEX_DIGITS.indexOf(hex.charAt(2 * i)) * 16 + HEX_DIGITS.indexOf(hex.charAt(2 * i + 1));
            plain[i] = (byte) (value ^ keyBytes[i % keyBytes.length]);
        }
        return parse(plain);
    }

    /**
     * Decodes an identity given as the ASCII codes of its hexadecimal text, as
     * {@link HidUtil#getCryptedHid()} returns it.
     *
     * @param hex the identity's text as bytes
     * @param key the scramble key the identity was made with
     * @return the decoded record
     * @throws IllegalArgumentException if the key or the identity is not well formed
     * @throws NullPointerException if an argument is null
     */
    public static HidRecord decode(byte[] hex, String key) {
        Objects.requireNonNull(hex, "hex");
        return decode(new String(hex, StandardCharsets.ISO_8859_1), key);
    }

    /** @return the MAC addresses in record order, as {@code AA:BB:CC:DD:EE:FF} */
    public List<String> getMacs() {
        return macs;
    }

    /** @return the drive serials in record order, each byte as the char of its value */
    public List<String> getSerials() {
        return serials;
    }

    /** @return a copy of the plain identity record */
    public byte[] getRecord() {
        return record.clone();
    }

    /**
     * Tells whether {@code other} holds enough of this identity's parts, its
     * MAC addresses and serials, each compared as a set. An identity without
     * any part matches nothing.
     *
     * @param other the identity to look for this one's parts in
     * @param policy how many of this identity's parts {@code other} must hold
     * @return whether it does
     * @throws NullPointerException if an argument is null
     */
    public boolean matches(HidRecord other, Policy policy) {
        Objects.requireNonNull(other, "other");
        Objects.requireNonNull(policy, "policy");
        Set<String> ownMacs = new LinkedHashSet<String>(macs);
        Set<String> ownSerials = new LinkedHashSet<String>(serials);
        int parts = ownMacs.size() + ownSerials.size();
        ownMacs.retainAll(other.macs);
        ownSerials.retainAll(other.serials);
        int found = ownMacs.size() + ownSerials.size();
        switch (policy) {
            case ANY:
                return found >= 1;
            case MOST:
                return 2 * found > parts;
            case ALL:
                return parts > 0 && found == parts;
            default:
                throw new AssertionError(policy);
        }
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof HidRecord && Arrays.equals(record, ((HidRecord) other).record);
    }

    @Override
    public int hashCode() {
        return Arrays.hashCode(record);
    }

    @Override
    public String toString() {
        return "HidRecord[macs=" + macs + ", serials=" + serials + "]";
    }

    private static String checkKey(String key) {
        if (key.length() != KEY_LENGTH || !Pattern.matches(KEY_PATTERN, key)) {
            return "bad key: a key is " + KEY_FORM;
        }
        return null;
    }

    private static boolean isHexDigit(char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    }

    private static void checkHex(String hex) {
        if (hex.isEmpty()) {
            throw new IllegalArgumentException("empty input: an identity is hexadecimal text");
        }
        for (int i = 0; i < hex.length(); i++) {
            char c = hex.charAt(i);
            if (!isHexDigit(c)) {
                String message = "the character at position " + (i + 1)
                        + " is not an upper-case hexadecimal digit";
                if (c >= 'a' && c <= 'f') {
                    message += " (lower-case digits are not accepted)";
                }
                throw new IllegalArgumentException(message);
            }
        }
        if (hex.length() % 2 != 0) {
            throw new IllegalArgumentException("odd length: " + hex.length()
                    + " hexadecimal digits, but every byte takes two");
        }
        if (hex.length() > MAX_IDENTITY_LENGTH) {
            throw new IllegalArgumentException("too long: " + hex.length()
                    + " hexadecimal digits, but an identity has at most " + MAX_IDENTITY_LENGTH);
        }
    }

    private static IllegalArgumentException truncated(byte[] plain, String section) {
        return new IllegalArgumentException("truncated: the record ends after " + plain.length
                + " bytes, inside the " + section);
    }

    private static IllegalArgumentException byteDoesNotFit(int at, String section) {
        return new IllegalArgumentException("does not decode to an identity record: record byte "
                + (at + 1) + " does not fit the " + section + " (wrong key?)");
    }

    private static boolean isHexDigit(byte b) {
        return isHexDigit((char) (b & 0xFF));
    }

    private static boolean startsWith(byte[] plain, int from, String text, int length) {
        for (int i = 0; i < length; i++) {
            if (from + i >= plain.length || plain[from + i] != (byte) text.charAt(i)) {
                return false;
            }
        }
        return true;
    }

    private static HidRecord parse(byte[] plain) {
        int size = plain.length;
        if (!startsWith(plain, 0, MAC_HEADING, MAC_HEADING.length())) {
            if (size < MAC_HEADING.length() && startsWith(plain, 0, MAC_HEADING, size)) {
                throw truncated(plain, "MAC list");
            }
            throw new IllegalArgumentException("does not decode to an identity record: wrong key?");
        }

        List<String> macs = new ArrayList<String>();
        int pos = MAC_HEADING.length();
        for (;;) {
            if (pos == size) {
                throw truncated(plain, "MAC list");
            }
            if (plain[pos] == (byte) DRIVE_HEADING.charAt(0)) {
                break;
            }
            if (macs.size() == MAX_MAC_ENTRIES) {
                throw byteDoesNotFit(pos, "MAC list");
            }
            for (int k = 0; k <= MAC_DIGITS; k++) {
                if (pos + k == size) {
                    throw truncated(plain, "MAC list");
                }
                if (k < MAC_DIGITS ? !isHexDigit(plain[pos + k]) : plain[pos + k] != ENTRY_END) {
                    throw byteDoesNotFit(pos + k, "MAC list");
                }
            }
            StringBuilder mac = new StringBuilder();
            for (int i = 0; i < MAC_DIGITS; i += 2) {
                if (i != 0) {
                    mac.append(':');
                }
                mac.append((char) plain[pos + i]).append((char) plain[pos + i + 1]);
            }
            macs.add(mac.toString());
            pos += MAC_DIGITS + 1;
        }

        for (int k = 0; k < DRIVE_HEADING.length(); k++, pos++) {
            if (pos == size) {
                throw truncated(plain, "drive list");
            }
            if (plain[pos] != (byte) DRIVE_HEADING.charAt(k)) {
                throw byteDoesNotFit(pos, "drive list");
            }
        }
        return new HidRecord(plain.clone(), macs, parseDriveList(plain, pos));
    }

    // Every serial is closed by the entry end, but a serial may itself hold
    // that byte, so the list is read as pieces between entry ends that are
    // grouped into at most MAX_DRIVE_ENTRIES entries of at most
    // MAX_SERIAL_LENGTH bytes. Exactly one such grouping must exist.
    private static List<String> parseDriveList(byte[] plain, int start) {
        List<int[]> pieces = new ArrayList<int[]>(); // start, length
        int pieceStart = start;
        // Packing as many pieces into each entry as fit reaches farther into
        // the list than any other grouping, so the first byte this packing
        // cannot place in the entries allowed is the first byte that no
        // grouping can hold, and the byte that the error names. entryStart is
        // where the entry being packed starts, packed the number of entries
        // before it.
        int entryStart = start;
        int packed = 0;
        for (int i = start; i < plain.length; i++) {
            if (plain[i] == 0) {
                throw byteDoesNotFit(i, "drive list");
            }
            if (i - entryStart == MAX_SERIAL_LENGTH && plain[i] != ENTRY_END) {
                // A byte past the longest serial: the entry ends at the last
                // entry end before it.
                if (pieceStart == entryStart) {
                    throw byteDoesNotFit(i, "drive list"); // no serial is that long
                }
                entryStart = pieceStart;
                packed++;
            }
            if (packed == MAX_DRIVE_ENTRIES) {
                throw byteDoesNotFit(i, "drive list"); // one entry too many
            }
            if (plain[i] == ENTRY_END) {
                pieces.add(new int[] {pieceStart, i - pieceStart});
                pieceStart = i + 1;
                if (i - entryStart == MAX_SERIAL_LENGTH) {
                    entryStart = i + 1;
                    packed++;
                }
            }
        }
        if (pieceStart < plain.length) {
            throw truncated(plain, "drive list");
        }

        // ways[i][e]: groupings of the pieces from i on when e entries are
        // already taken, counted up to 2 (enough to tell one from several).
        int count = pieces.size();
        int[][] ways = new int[count + 1][MAX_DRIVE_ENTRIES + 1];
        Arrays.fill(ways[count], 1);
        for (int i = count - 1; i >= 0; i--) {
            for (int e = 0; e <= MAX_DRIVE_ENTRIES; e++) {
                int total = 0;
                int length = 0;
                for (int j = i; e < MAX_DRIVE_ENTRIES && j < count; j++) {
                    length += pieces.get(j)[1] + (j == i ? 0 : 1);
                    if (length > MAX_SERIAL_LENGTH) {
                        break;
                    }
                    total += ways[j + 1][e + 1];
                }
                ways[i][e] = Math.min(total, 2);
            }
        }
        // The packing above is one grouping, so ways[0][0] is at least 1.
        if (ways[0][0] > 1) {
            throw new IllegalArgumentException("ambiguous drive list: its entries can be split at"
                    + " \";\" in more than one way (a serial holds \";\")");
        }

        List<String> serials = new ArrayList<String>();
        for (int i = 0, e = 0; i < count; e++) {
            int length = 0;
            for (int j = i;; j++) {
                length += pieces.get(j)[1] + (j == i ? 0 : 1);
                if (length <= MAX_SERIAL_LENGTH && ways[j + 1][e + 1] != 0) {
                    serials.add(new String(plain, pieces.get(i)[0], length, StandardCharsets.ISO_8859_1));
                    i = j + 1;
                    break;
                }
            }
        }
        return serials;
    }
}
