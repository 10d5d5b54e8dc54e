package org.hwid.register;

import java.util.Objects;

/**
 * One machine to add or update in a batch: its licence, its machine id and
 * its identity, checked when made. Instances are immutable.
 */
public final class Registration {

    private final String licence;
    private final String machine;
    private final Identity identity;
    /** The times an import carries, in milliseconds since the epoch; -1 when the register sets them. */
    private final long firstSeen;
    private final long lastSeen;

    /**
     * @param licence the licence id
     * @param machine the machine id, unique within the licence
     * @param identity the machine's identity
     * @throws IllegalArgumentException if an id is not well formed
     * @throws NullPointerException if the identity is null
     */
    public Registration(String licence, String machine, Identity identity) {
        this(licence, machine, identity, -1, -1);
    }

    Registration(String licence, String machine, Identity identity, long firstSeen, long lastSeen) {
        this.licence = Names.check("licence id", licence);
        this.machine = Names.check("machine id", machine);
        this.identity = Objects.requireNonNull(identity, "identity");
        this.firstSeen = firstSeen;
        this.lastSeen = lastSeen;
    }

    /** @return the licence id */
    public String getLicence() {
        return licence;
    }

    /** @return the machine id */
    public String getMachine() {
        return machine;
    }

    /** @return the machine's identity */
    public Identity getIdentity() {
        return identity;
    }

    boolean carriesTimes() {
        return firstSeen >= 0;
    }

    long firstSeen() {
        return firstSeen;
    }

    long lastSeen() {
        return lastSeen;
    }
}
