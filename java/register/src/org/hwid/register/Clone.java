package org.hwid.register;

import java.util.Collections;
import java.util.List;

/** A part that machines of more than one licence hold, with those machines. Immutable. */
public final class Clone {

    private final Part part;
    private final List<MachineEntry> machines;

    Clone(Part part, List<MachineEntry> machines) {
        this.part = part;
        this.machines = Collections.unmodifiableList(machines);
    }

    /** @return the shared part */
    public Part getPart() {
        return part;
    }

    /** @return the machines that hold it, by licence and machine id */
    public List<MachineEntry> getMachines() {
        return machines;
    }

    @Override
    public String toString() {
        return part + " " + machines;
    }
}
