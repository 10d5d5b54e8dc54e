package org.hwid.register;

import java.time.Instant;
import java.util.Collections;
import java.util.List;

/** A machine on file: its licence, its id, when it was first and last seen, and its parts. Immutable. */
public final class MachineEntry {

    private final String licence;
    private final String machine;
    private final Instant firstSeen;
    private final Instant lastSeen;
    private final List<Part> parts;

    MachineEntry(String licence, String machine, long firstSeen, long lastSeen, List<Part> parts) {
        this.licence = licence;
        this.machine = machine;
        this.firstSeen = Instant.ofEpochMilli(firstSeen);
        this.lastSeen = Instant.ofEpochMilli(lastSeen);
        this.parts = Collections.unmodifiableList(parts);
    }

    /** @return the licence id */
    public String getLicence() {
        return licence;
    }

    /** @return the machine id */
    public String getMachine() {
        return machine;
    }

    /** @return when the machine was first added */
    public Instant getFirstSeen() {
        return firstSeen;
    }

    /** @return when the machine was last added or updated */
    public Instant getLastSeen() {
        return lastSeen;
    }

    /** @return the machine's parts, by kind and then by value */
    public List<Part> getParts() {
        return parts;
    }

    @Override
    public String toString() {
        return licence + "/" + machine;
    }
}
