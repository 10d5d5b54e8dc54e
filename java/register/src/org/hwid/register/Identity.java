package org.hwid.register;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Objects;
import java.util.TreeSet;

import org.hwid.hid.HidRecord;
import org.hwid.hid.MachineIdentity;

/**
 * The parts of one machine's identity, as the register stores and looks
 * them up: the hashes of a machine identity ({@code hwid1.…}), the MAC
 * addresses and drive serials of an identity record, or both. An identity
 * holds at least one part, and each part once. Instances are immutable.
 */
public final class Identity {

    private final List<Part> parts;

    private Identity(TreeSet<Part> parts) {
        if (parts.isEmpty()) {
            throw new IllegalArgumentException("the identity has no part: a machine without parts matches nothing");
        }
        this.parts = Collections.unmodifiableList(new ArrayList<Part>(parts));
    }

    /**
     * @param machineIdentity a machine identity
     * @return its parts
     * @throws IllegalArgumentException if it has no part
     * @throws NullPointerException if it is null
     */
    public static Identity of(MachineIdentity machineIdentity) {
        return of(Objects.requireNonNull(machineIdentity, "machineIdentity"), null);
    }

    /**
     * @param record a decoded identity record
     * @return its MAC addresses and drive serials
     * @throws IllegalArgumentException if it has none
     * @throws NullPointerException if it is null
     */
    public static Identity of(HidRecord record) {
        return of(null, Objects.requireNonNull(record, "record"));
    }

    /**
     * @param machineIdentity a machine identity, or null
     * @param record the same machine's decoded identity record, or null
     * @return the parts of both
     * @throws IllegalArgumentException if both are null or neither has a part
     */
    public static Identity of(MachineIdentity machineIdentity, HidRecord record) {
        if (machineIdentity == null && record == null) {
            throw new IllegalArgumentException("no identity given: a machine identity, an identity record or both");
        }
        TreeSet<Part> parts = new TreeSet<Part>();
        if (machineIdentity != null) {
            for (PartKind kind : PartKind.values()) {
                if (kind.isHash()) {
                    for (String hash : machineIdentity.getParts(Part.identityKind(kind))) {
                        parts.add(Part.trusted(kind, hash));
                    }
                }
            }
        }
        if (record != null) {
            for (String mac : record.getMacs()) {
                parts.add(Part.trusted(PartKind.MAC, mac));
            }
            // An empty serial tells no machine from another, so it is no part.
            for (String serial : record.getSerials()) {
                if (!serial.isEmpty()) {
                    parts.add(Part.trusted(PartKind.DRIVE_SERIAL, serial));
                }
            }
        }
        return new Identity(parts);
    }

    /**
     * Reads an identity from the texts a client sends.
     *
     * @param machineIdentity a machine identity's text ({@code hwid1.…}), or null
     * @param recordHex an identity record as {@code getCryptedHid()} gives it, or null
     * @param scrambleKey the key the record was scrambled with; needed with a record only
     * @return the parts of both
     * @throws IllegalArgumentException if a text or the key is malformed, or
     *     neither text is given or has a part
     */
    public static Identity parse(String machineIdentity, String recordHex, String scrambleKey) {
        MachineIdentity decodedIdentity = null;
        HidRecord decodedRecord = null;
        if (machineIdentity != null) {
            try {
                decodedIdentity = MachineIdentity.decode(machineIdentity);
            } catch (IllegalArgumentException e) {
                throw new IllegalArgumentException("bad machine identity: " + e.getMessage(), e);
            }
        }
        if (recordHex != null) {
            if (scrambleKey == null) {
                throw new IllegalArgumentException("an identity record needs the scramble key it was made with");
            }
            try {
                decodedRecord = HidRecord.decode(recordHex, scrambleKey);
            } catch (IllegalArgumentException e) {
                throw new IllegalArgumentException("bad identity record: " + e.getMessage(), e);
            }
        }
        return of(decodedIdentity, decodedRecord);
    }

    /**
     * @param parts checked parts, in any order; repeats count once
     * @return the identity of these parts
     * @throws IllegalArgumentException if there is none
     */
    static Identity ofParts(List<Part> parts) {
        return new Identity(new TreeSet<Part>(parts));
    }

    /** @return the parts, by kind and then by value, each once */
    public List<Part> getParts() {
        return parts;
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof Identity && parts.equals(((Identity) other).parts);
    }

    @Override
    public int hashCode() {
        return parts.hashCode();
    }

    @Override
    public String toString() {
        return parts.toString();
    }
}
