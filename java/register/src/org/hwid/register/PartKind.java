package org.hwid.register;

import java.util.Objects;

/**
 * The kinds of part a register stores: the three hashed kinds of the machine
 * identity and the two plain kinds of the identity record. Each has a fixed
 * code, the one the database stores, and a name, the one reports and JSON
 * lines give.
 */
public enum PartKind {
    /** A network interface's permanent address, as the machine identity's hash. */
    NETWORK_ADDRESS(1, "network"),
    /** A fixed disk's serial number, as the machine identity's hash. */
    DISK_SERIAL(2, "disk"),
    /** The machine id of {@code /etc/machine-id}, as the machine identity's hash. */
    MACHINE_ID(3, "machine-id"),
    /** A MAC address of the identity record, as {@code AA:BB:CC:DD:EE:FF}. */
    MAC(4, "mac"),
    /** A drive serial of the identity record, each byte as the char of its value. */
    DRIVE_SERIAL(5, "serial");

    private final int code;
    private final String name;

    PartKind(int code, String name) {
        this.code = code;
        this.name = name;
    }

    /** @return the code the database stores for this kind */
    public int code() {
        return code;
    }

    /** @return whether the machine identity gives this kind, as a hash */
    public boolean isHash() {
        return this == NETWORK_ADDRESS || this == DISK_SERIAL || this == MACHINE_ID;
    }

    /**
     * @param name a kind's name, as {@link #toString()} gives it
     * @return the kind
     * @throws IllegalArgumentException if no kind has that name
     * @throws NullPointerException if the name is null
     */
    public static PartKind named(String name) {
        Objects.requireNonNull(name, "name");
        for (PartKind kind : values()) {
            if (kind.name.equals(name)) {
                return kind;
            }
        }
        throw new IllegalArgumentException("no kind of part is called \"" + name
                + "\": the kinds are network, disk, machine-id, mac and serial");
    }

    /** The kind of a stored code; a code no kind has means the database was written by something else. */
    static PartKind ofCode(int code) {
        for (PartKind kind : values()) {
            if (kind.code == code) {
                return kind;
            }
        }
        throw new IllegalStateException("the register holds a part of unknown kind " + code);
    }

    /** @return the kind's name: network, disk, machine-id, mac or serial */
    @Override
    public String toString() {
        return name;
    }
}
