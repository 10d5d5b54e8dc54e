package org.hwid.hid;

import java.security.GeneralSecurityException;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Collections;
import java.util.EnumMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.TreeSet;

import javax.crypto.Mac;
import javax.crypto.spec.SecretKeySpec;

/**
 * A machine identity: the keyed hashes of a machine's lasting parts, in a
 * versioned text form, read and compared in pure Java so that a server on
 * any platform can handle what its clients send.
 *
 * <p>The text is {@code "hwid1"} followed, for each part, by {@code "."}, the
 * part's kind letter ({@code n} network address, {@code d} disk serial,
 * {@code m} machine id), {@code "-"} and the part's hash: the first 16 bytes
 * of HMAC-SHA-256 under the application's secret key over the kind letter,
 * one zero byte and the part's bytes, in lower-case base32 without padding
 * (26 characters). The kinds go in that order and the hashes of a kind in
 * ascending order, so one machine gives one text. Every character is one of
 * {@code a-z}, {@code 2-7}, {@code "."} and {@code "-"}: the text needs no
 * escaping in JSON, a URL or an HTTP header. An identity holds at most 32
 * network addresses, 32 disk serials and one machine id.
 *
 * <p>Bad input is rejected with an {@link IllegalArgumentException} whose
 * message says what is wrong and where; the messages are those of the
 * {@code hwid} command-line tool. Instances are immutable.
 */
public final class MachineIdentity {

    /** The kinds of part, in text order. */
    public enum Kind {
        /** A network interface's permanent address. */
        NETWORK_ADDRESS,
        /** A fixed disk's serial number. */
        DISK_SERIAL,
        /** The machine id of {@code /etc/machine-id}, which clones of one image share. */
        MACHINE_ID;

        /** @return the kind's letter in the text */
        public char letter() {
            return IdentityFormat.KIND_LETTERS[ordinal()];
        }

        /** @return the kind's name, as in the messages and reports */
        @Override
        public String toString() {
            return IdentityFormat.KIND_NAMES[ordinal()];
        }
    }

    /** A part of a machine as its reader gives it, before it is hashed. */
    public static final class RawPart {
        private final Kind kind;
        private final byte[] value;

        /**
         * @param kind the part's kind
         * @param value a network address's 6 bytes, or the bytes of a disk
         *     serial or machine id as its reader gives them; not empty
         * @throws NullPointerException if an argument is null
         */
        public RawPart(Kind kind, byte[] value) {
            this.kind = Objects.requireNonNull(kind, "kind");
            this.value = Objects.requireNonNull(value, "value").clone();
        }
    }

    /** How many of one identity's parts another must hold to match it. */
    public static final class Policy {
        /** At least one part. */
        public static final Policy ANY = new Policy(Rule.AT_LEAST, 1, "any");
        /** At least two parts. */
        public static final Policy TWO = new Policy(Rule.AT_LEAST, 2, "two");
        /** More than half of the parts. */
        public static final Policy MOST = new Policy(Rule.MOST, 0, "most");
        /** Every part. */
        public static final Policy ALL = new Policy(Rule.ALL, 0, "all");

        private enum Rule { AT_LEAST, MOST, ALL }

        private final Rule rule;
        private final int count;
        private final String name;

        private Policy(Rule rule, int count, String name) {
            this.rule = rule;
            this.count = count;
            this.name = name;
        }

        /**
         * @param count how many parts the other identity must hold, from 1 to
         *     the most parts an identity holds
         * @return the policy
         * @throws IllegalArgumentException if the count is out of that range
         */
        public static Policy atLeast(int count) {
            if (count < 1 || count > maxParts()) {
                throw new IllegalArgumentException(policyForm());
            }
            return new Policy(Rule.AT_LEAST, count, Integer.toString(count));
        }

        /**
         * Reads a policy as the {@code hwid match} tool's {@code --require}
         * takes it: {@code any}, {@code two}, {@code most}, {@code all} or a
         * number of parts.
         *
         * @param name the policy's name
         * @return the policy
         * @throws IllegalArgumentException if the name is none of these
         * @throws NullPointerException if the name is null
         */
        public static Policy parse(String name) {
            Objects.requireNonNull(name, "name");
            for (Policy named : new Policy[] {ANY, TWO, MOST, ALL}) {
                if (named.name.equals(name)) {
                    return named;
                }
            }
            // Digits only, no more than three: a larger count could never be met.
            if (name.isEmpty() || name.length() > 3) {
                throw new IllegalArgumentException(policyForm());
            }
            int count = 0;
            for (int i = 0; i < name.length(); i++) {
                char c = name.charAt(i);
                if (c < '0' || c > '9') {
                    throw new IllegalArgumentException(policyForm());
                }
                count = 10 * count + (c - '0');
            }
            return atLeast(count);
        }

        private static String policyForm() {
            return "a policy is any, two, most, all or a number of parts from 1 to " + maxParts();
        }

        /**
         * The policy's rule, for code that counts parts in common itself,
         * such as a register that looks an identity up among many.
         *
         * @param found how many parts the two identities have in common
         * @param parts how many parts the identity that is looked for has
         * @return whether {@code found} of {@code parts} is enough
         */
        public boolean isMet(int found, int parts) {
            switch (rule) {
                case AT_LEAST:
                    return found >= count;
                case MOST:
                    return 2 * found > parts;
                case ALL:
                    return parts > 0 && found == parts;
                default:
                    throw new AssertionError(rule);
            }
        }

        @Override
        public String toString() {
            return name;
        }
    }

    /**
     * Two identities compared part by part: the parts of the first that the
     * second holds too, those missing from it and those added in it, by kind.
     */
    public static final class Comparison {
        private final Map<Kind, List<String>> equal = new EnumMap<Kind, List<String>>(Kind.class);
        private final Map<Kind, List<String>> missing = new EnumMap<Kind, List<String>>(Kind.class);
        private final Map<Kind, List<String>> added = new EnumMap<Kind, List<String>>(Kind.class);
        private int partsOfFirst;
        private int found;
        private boolean matches;

        /** @return the hashes of this kind in both identities, in text order */
        public List<String> getEqual(Kind kind) {
            return equal.get(kind);
        }

        /** @return the hashes of this kind in the first identity only */
        public List<String> getMissing(Kind kind) {
            return missing.get(kind);
        }

        /** @return the hashes of this kind in the second identity only */
        public List<String> getAdded(Kind kind) {
            return added.get(kind);
        }

        /** @return how many parts the first identity has */
        public int getPartsOfFirst() {
            return partsOfFirst;
        }

        /** @return how many of them the second identity holds */
        public int getFound() {
            return found;
        }

        /** @return whether the second identity holds enough of them for the policy */
        public boolean matches() {
            return matches;
        }
    }

    private static final String HMAC = "HmacSHA256";

    private final String text;
    private final Map<Kind, List<String>> parts;

    private MachineIdentity(String text, Map<Kind, List<String>> parts) {
        this.text = text;
        this.parts = parts;
    }

    /**
     * Decodes and checks a machine identity.
     *
     * @param text the identity's text
     * @return the identity
     * @throws IllegalArgumentException if the text is not a well-formed machine identity
     * @throws NullPointerException if the text is null
     */
    public static MachineIdentity decode(String text) {
        Objects.requireNonNull(text, "text");
        if (text.length() > IdentityFormat.MAX_TEXT_LENGTH) {
            throw new IllegalArgumentException("too long: " + text.length()
                    + " characters, but a machine identity has at most " + IdentityFormat.MAX_TEXT_LENGTH);
        }
        checkPrefix(text);
        return new MachineIdentity(text, parseParts(text));
    }

    /**
     * Builds and checks the identity that holds the given hashes, as a
     * server that stores an identity's parts one by one keeps them: the
     * hashes of each kind in any order, without repeats.
     *
     * @param hashes the hashes of each kind; a kind may be left out
     * @return the identity
     * @throws IllegalArgumentException if a hash is not well formed, repeats
     *     or a kind holds more hashes than an identity does
     * @throws NullPointerException if the map, a list or a hash is null
     */
    public static MachineIdentity fromHashes(Map<Kind, ? extends Collection<String>> hashes) {
        Objects.requireNonNull(hashes, "hashes");
        StringBuilder text = new StringBuilder(IdentityFormat.PREFIX);
        for (Kind kind : Kind.values()) {
            Collection<String> ofKind = hashes.get(kind);
            if (ofKind == null) {
                continue;
            }
            List<String> sorted = new ArrayList<String>(ofKind);
            Collections.sort(sorted);
            for (String hash : sorted) {
                text.append(IdentityFormat.PART_SEPARATOR).append(kind.letter())
                        .append(IdentityFormat.KIND_SEPARATOR).append(Objects.requireNonNull(hash, "hash"));
            }
        }
        return decode(text.toString());
    }

    /**
     * Composes the identity of the given parts under an application key, as
     * the library does on a machine: for a server that knows a machine's
     * parts, or to check a key. Equal parts of a kind count once; of a kind
     * with more parts than an identity holds, those whose hashes sort first
     * are kept.
     *
     * @param applicationKey the application's secret key, 16 to 256 bytes
     * @param rawParts the parts, in any order
     * @return the identity
     * @throws IllegalArgumentException if the key or a part is not well formed
     * @throws NullPointerException if an argument or a part is null
     */
    public static MachineIdentity compose(byte[] applicationKey, List<RawPart> rawParts) {
        Objects.requireNonNull(applicationKey, "applicationKey");
        Objects.requireNonNull(rawParts, "rawParts");
        checkKey(applicationKey);
        Map<Kind, TreeSet<String>> hashes = new EnumMap<Kind, TreeSet<String>>(Kind.class);
        for (Kind kind : Kind.values()) {
            hashes.put(kind, new TreeSet<String>());
        }
        for (int i = 0; i < rawParts.size(); i++) {
            RawPart part = Objects.requireNonNull(rawParts.get(i), "rawParts");
            String where = "part " + (i + 1) + " (" + part.kind + ")";
            if (part.kind == Kind.NETWORK_ADDRESS && part.value.length != 6) {
                throw new IllegalArgumentException(where + ": " + part.value.length + " bytes, but an address has 6");
            }
            if (part.value.length == 0) {
                throw new IllegalArgumentException(where + ": empty");
            }
            byte[] message = new byte[2 + part.value.length];
            message[0] = (byte) part.kind.letter();
            System.arraycopy(part.value, 0, message, 2, part.value.length);
            hashes.get(part.kind).add(encodeBase32(hmacSha256(applicationKey, message), IdentityFormat.HASH_BYTES));
        }
        StringBuilder text = new StringBuilder(IdentityFormat.PREFIX);
        for (Kind kind : Kind.values()) {
            int kept = 0;
            for (String hash : hashes.get(kind)) {
                if (kept++ == IdentityFormat.KIND_MAX_PARTS[kind.ordinal()]) {
                    break;
                }
                text.append(IdentityFormat.PART_SEPARATOR).append(kind.letter())
                        .append(IdentityFormat.KIND_SEPARATOR).append(hash);
            }
        }
        return decode(text.toString());
    }

    /**
     * @param kind a kind of part
     * @return the hashes of the parts of this kind, in text order
     */
    public List<String> getParts(Kind kind) {
        return parts.get(Objects.requireNonNull(kind, "kind"));
    }

    /**
     * Compares this identity (the one on file, say) with another (the one a
     * machine sends now) part by part. An identity without any part matches
     * nothing.
     *
     * @param other the identity to look for this one's parts in
     * @param policy how many of this identity's parts {@code other} must hold
     * @return the parts in both, missing from {@code other} and added in it, and the verdict
     * @throws NullPointerException if an argument is null
     */
    public Comparison compare(MachineIdentity other, Policy policy) {
        Objects.requireNonNull(other, "other");
        Objects.requireNonNull(policy, "policy");
        Comparison result = new Comparison();
        for (Kind kind : Kind.values()) {
            List<String> equal = new ArrayList<String>();
            List<String> missing = new ArrayList<String>();
            List<String> added = new ArrayList<String>(other.parts.get(kind));
            for (String hash : parts.get(kind)) {
                (added.remove(hash) ? equal : missing).add(hash);
            }
            result.equal.put(kind, Collections.unmodifiableList(equal));
            result.missing.put(kind, Collections.unmodifiableList(missing));
            result.added.put(kind, Collections.unmodifiableList(added));
            result.partsOfFirst += parts.get(kind).size();
            result.found += equal.size();
        }
        result.matches = policy.isMet(result.found, result.partsOfFirst);
        return result;
    }

    /**
     * @param other the identity to look for this one's parts in
     * @param policy how many of this identity's parts {@code other} must hold
     * @return whether it holds them
     * @throws NullPointerException if an argument is null
     */
    public boolean matches(MachineIdentity other, Policy policy) {
        return compare(other, policy).matches();
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof MachineIdentity && text.equals(((MachineIdentity) other).text);
    }

    @Override
    public int hashCode() {
        return text.hashCode();
    }

    /** @return the identity's text */
    @Override
    public String toString() {
        return text;
    }

    /** Refuses a key whose length is out of the format's range, as the native side does. */
    static void checkKey(byte[] applicationKey) {
        if (applicationKey.length < IdentityFormat.MIN_KEY_BYTES || applicationKey.length > IdentityFormat.MAX_KEY_BYTES) {
            throw new IllegalArgumentException("bad application key: " + applicationKey.length
                    + " bytes, but a key has " + IdentityFormat.MIN_KEY_BYTES + " to " + IdentityFormat.MAX_KEY_BYTES);
        }
    }

    /** HMAC-SHA-256 from the JDK, which every Java platform must provide. */
    static byte[] hmacSha256(byte[] key, byte[] message) {
        try {
            Mac mac = Mac.getInstance(HMAC);
            mac.init(new SecretKeySpec(key, HMAC));
            return mac.doFinal(message);
        } catch (GeneralSecurityException e) {
            throw new IllegalStateException("the JDK has no usable " + HMAC, e);
        }
    }

    /** Base32 in the format's alphabet, without padding, of the first {@code length} bytes. */
    private static String encodeBase32(byte[] bytes, int length) {
        StringBuilder text = new StringBuilder();
        int buffer = 0;
        int bits = 0;
        for (int i = 0; i < length; i++) {
            buffer = (buffer << 8) | (bytes[i] & 0xFF);
            bits += 8;
            while (bits >= 5) {
                bits -= 5;
                text.append(IdentityFormat.BASE32_ALPHABET.charAt((buffer >> bits) & 31));
            }
        }
        if (bits > 0) {
            text.append(IdentityFormat.BASE32_ALPHABET.charAt((buffer << (5 - bits)) & 31));
        }
        return text.toString();
    }

    private static int maxParts() {
        int total = 0;
        for (int max : IdentityFormat.KIND_MAX_PARTS) {
            total += max;
        }
        return total;
    }

    private static void checkPrefix(String text) {
        String prefix = IdentityFormat.PREFIX;
        if (text.isEmpty()) {
            throw new IllegalArgumentException("empty input: a machine identity starts with \"" + prefix + "\"");
        }
        if (text.startsWith(prefix)
                && (text.length() == prefix.length() || text.charAt(prefix.length()) == IdentityFormat.PART_SEPARATOR)) {
            return;
        }
        // The form's name and a number other than this one's: a version of
        // the form that this decoder does not read.
        int nameLength = IdentityFormat.NAME.length();
        int end = nameLength;
        while (end < text.length() && text.charAt(end) >= '0' && text.charAt(end) <= '9') {
            end++;
        }
        if (text.startsWith(IdentityFormat.NAME) && end > nameLength
                && (end == text.length() || text.charAt(end) == IdentityFormat.PART_SEPARATOR)) {
            throw new IllegalArgumentException("version " + text.substring(nameLength, end)
                    + " of the machine identity is not known here: this decoder reads version "
                    + IdentityFormat.VERSION);
        }
        throw new IllegalArgumentException("not a machine identity: it does not start with \"" + prefix + "\"");
    }

    private static String partName(int number, Kind kind) {
        return "part " + number + (kind == null ? "" : " (" + kind + ")");
    }

    private static Kind kindOf(char letter) {
        for (Kind kind : Kind.values()) {
            if (kind.letter() == letter) {
                return kind;
            }
        }
        return null;
    }

    /** The kind letters as "n, d or m" ({@code last} " or ") or "n, d, m" ({@code last} ", "). */
    private static String kindList(String last) {
        StringBuilder list = new StringBuilder();
        Kind[] kinds = Kind.values();
        for (int k = 0; k < kinds.length; k++) {
            list.append(k == 0 ? "" : k + 1 == kinds.length ? last : ", ").append(kinds[k].letter());
        }
        return list.toString();
    }

    private static Map<Kind, List<String>> parseParts(String text) {
        Map<Kind, List<String>> parts = new EnumMap<Kind, List<String>>(Kind.class);
        for (Kind kind : Kind.values()) {
            parts.put(kind, new ArrayList<String>());
        }
        // The bits of the last character that the hash does not fill.
        int unusedBits = 5 * IdentityFormat.HASH_CHARACTERS - 8 * IdentityFormat.HASH_BYTES;
        int pos = IdentityFormat.PREFIX.length();
        Kind lastKind = Kind.values()[0];
        for (int number = 1; pos < text.length(); number++) {
            // text.charAt(pos) is the part separator: the prefix and every
            // hash are checked to be followed by one or by the end.
            int start = pos + 1;
            if (start == text.length()) {
                throw new IllegalArgumentException(partName(number, null) + ": the text ends after its separator");
            }
            Kind kind = kindOf(text.charAt(start));
            if (kind == null) {
                throw new IllegalArgumentException(partName(number, null) + ": character " + (start + 1)
                        + " is not a kind of part (" + kindList(" or ") + ")");
            }
            if (start + 1 == text.length() || text.charAt(start + 1) != IdentityFormat.KIND_SEPARATOR) {
                throw new IllegalArgumentException(partName(number, kind) + ": character " + (start + 2)
                        + " is not the \"" + IdentityFormat.KIND_SEPARATOR + "\" after the kind");
            }
            int hashStart = start + 2;
            int end = hashStart;
            while (end < text.length() && text.charAt(end) != IdentityFormat.PART_SEPARATOR) {
                char c = text.charAt(end);
                if (IdentityFormat.BASE32_ALPHABET.indexOf(c) < 0) {
                    String message = partName(number, kind) + ": character " + (end + 1)
                            + " is not a base32 digit (a-z, 2-7)";
                    if (c >= 'A' && c <= 'Z' && IdentityFormat.BASE32_ALPHABET.indexOf(c - 'A' + 'a') >= 0) {
                        message += ": upper case is not accepted";
                    }
                    throw new IllegalArgumentException(message);
                }
                end++;
            }
            if (end - hashStart != IdentityFormat.HASH_CHARACTERS) {
                throw new IllegalArgumentException(partName(number, kind) + ": its hash has " + (end - hashStart)
                        + " characters, but a hash has " + IdentityFormat.HASH_CHARACTERS);
            }
            if (IdentityFormat.BASE32_ALPHABET.indexOf(text.charAt(end - 1)) % (1 << unusedBits) != 0) {
                throw new IllegalArgumentException(partName(number, kind)
                        + ": the last character of its hash sets bits beyond the " + 8 * IdentityFormat.HASH_BYTES
                        + " of the hash");
            }

            if (kind.compareTo(lastKind) < 0) {
                throw new IllegalArgumentException(partName(number, kind) + " comes after a " + lastKind
                        + ": the kinds go in the order " + kindList(", "));
            }
            List<String> ofKind = parts.get(kind);
            String hash = text.substring(hashStart, end);
            String previous = ofKind.isEmpty() ? null : ofKind.get(ofKind.size() - 1);
            if (hash.equals(previous)) {
                throw new IllegalArgumentException(partName(number, kind) + " repeats the part before it");
            }
            if (previous != null && hash.compareTo(previous) < 0) {
                throw new IllegalArgumentException(partName(number, kind)
                        + " sorts before the part before it: the parts of a kind go in ascending order");
            }
            if (ofKind.size() == IdentityFormat.KIND_MAX_PARTS[kind.ordinal()]) {
                throw new IllegalArgumentException(partName(number, kind)
                        + ": too many of this kind, an identity holds at most "
                        + IdentityFormat.KIND_MAX_PARTS[kind.ordinal()]);
            }
            ofKind.add(hash);
            lastKind = kind;
            pos = end;
        }
        for (Kind kind : Kind.values()) {
            parts.put(kind, Collections.unmodifiableList(parts.get(kind)));
        }
        return parts;
    }
}
