package org.hwid.register;

import java.util.Collections;
import java.util.EnumMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.regex.Pattern;

import org.hwid.hid.MachineIdentity;

/**
 * One part of a machine: its kind and its value, checked for the kind's
 * form. Parts order by kind, then by value. Instances are immutable.
 */
public final class Part implements Comparable<Part> {

    private static final Pattern MAC_FORM = Pattern.compile("[0-9A-F]{2}(:[0-9A-F]{2}){5}");
    /** The identity record's longest drive serial, in bytes (one char each). */
    static final int MAX_SERIAL_LENGTH = 20;

    private final PartKind kind;
    private final String value;

    private Part(PartKind kind, String value) {
        this.kind = kind;
        this.value = value;
    }

    /**
     * @param kind the part's kind
     * @param value the part's value in its kind's form: a hash of the machine
     *     identity, a MAC address as {@code AA:BB:CC:DD:EE:FF}, or a drive
     *     serial of 1 to 20 chars from U+0001 to U+00FF
     * @return the part
     * @throws IllegalArgumentException if the value is not in its kind's form
     * @throws NullPointerException if an argument is null
     */
    public static Part of(PartKind kind, String value) {
        Objects.requireNonNull(kind, "kind");
        Objects.requireNonNull(value, "value");
        switch (kind) {
            case NETWORK_ADDRESS:
            case DISK_SERIAL:
            case MACHINE_ID:
                checkHash(kind, value);
                break;
            case MAC:
                if (!MAC_FORM.matcher(value).matches()) {
                    throw new IllegalArgumentException("bad mac part \"" + Report.escape(value)
                            + "\": a MAC address is six pairs of upper-case hexadecimal digits joined by \":\"");
                }
                break;
            case DRIVE_SERIAL:
                checkSerial(value);
                break;
            default:
                throw new AssertionError(kind);
        }
        return new Part(kind, value);
    }

    /** Made from values the decoders or the database already checked. */
    static Part trusted(PartKind kind, String value) {
        return new Part(kind, value);
    }

    /** @return the part's kind */
    public PartKind getKind() {
        return kind;
    }

    /** @return the part's value */
    public String getValue() {
        return value;
    }

    @Override
    public int compareTo(Part other) {
        int byKind = kind.compareTo(other.kind);
        return byKind != 0 ? byKind : value.compareTo(other.value);
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof Part && kind == ((Part) other).kind && value.equals(((Part) other).value);
    }

    @Override
    public int hashCode() {
        return 31 * kind.hashCode() + value.hashCode();
    }

    /** @return the kind and the value, as {@code kind:value} */
    @Override
    public String toString() {
        return kind + ":" + value;
    }

    static MachineIdentity.Kind identityKind(PartKind kind) {
        switch (kind) {
            case NETWORK_ADDRESS:
                return MachineIdentity.Kind.NETWORK_ADDRESS;
            case DISK_SERIAL:
                return MachineIdentity.Kind.DISK_SERIAL;
            case MACHINE_ID:
                return MachineIdentity.Kind.MACHINE_ID;
            default:
                throw new IllegalArgumentException(kind + " is not a kind of the machine identity");
        }
    }

    // The machine identity's decoder is the one judge of a hash's form.
    private static void checkHash(PartKind kind, String value) {
        Map<MachineIdentity.Kind, List<String>> one =
                new EnumMap<MachineIdentity.Kind, List<String>>(MachineIdentity.Kind.class);
        one.put(identityKind(kind), Collections.singletonList(value));
        try {
            MachineIdentity.fromHashes(one);
        } catch (IllegalArgumentException e) {
            throw new IllegalArgumentException("bad " + kind + " part \"" + Report.escape(value) + "\": "
                    + e.getMessage().replaceFirst("^part 1 \\([^)]*\\): ", ""), e);
        }
    }

    private static void checkSerial(String value) {
        if (value.isEmpty() || value.length() > MAX_SERIAL_LENGTH) {
            throw new IllegalArgumentException("bad serial part \"" + Report.escape(value)
                    + "\": a drive serial has 1 to " + MAX_SERIAL_LENGTH + " characters");
        }
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (c == 0 || c > 0xFF) {
                throw new IllegalArgumentException("bad serial part \"" + Report.escape(value) + "\": character "
                        + (i + 1) + " is not a byte of a drive serial (U+0001 to U+00FF)");
            }
        }
    }
}
