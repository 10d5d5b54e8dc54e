package org.hwid.register;

import java.util.Collections;
import java.util.EnumMap;
import java.util.List;
import java.util.Map;

/**
 * A machine on file that shares enough parts with the identity looked for,
 * and its report by kind: the parts in both (equal), those on file only
 * (missing from the identity looked for) and those of the identity looked
 * for only (added since). Immutable.
 */
public final class Match {

    private final MachineEntry machine;
    private final int found;
    private final int partsLookedFor;
    private final Map<PartKind, List<Part>> equal;
    private final Map<PartKind, List<Part>> missing;
    private final Map<PartKind, List<Part>> added;

    Match(MachineEntry machine, int found, int partsLookedFor, Map<PartKind, List<Part>> equal,
            Map<PartKind, List<Part>> missing, Map<PartKind, List<Part>> added) {
        this.machine = machine;
        this.found = found;
        this.partsLookedFor = partsLookedFor;
        this.equal = new EnumMap<PartKind, List<Part>>(equal);
        this.missing = new EnumMap<PartKind, List<Part>>(missing);
        this.added = new EnumMap<PartKind, List<Part>>(added);
    }

    /** @return the machine on file */
    public MachineEntry getMachine() {
        return machine;
    }

    /** @return how many parts it shares with the identity looked for */
    public int getFound() {
        return found;
    }

    /** @return how many parts the identity looked for has */
    public int getPartsLookedFor() {
        return partsLookedFor;
    }

    /** @return the parts of this kind in both, by value */
    public List<Part> getEqual(PartKind kind) {
        return listOf(equal, kind);
    }

    /** @return the parts of this kind on file but not in the identity looked for */
    public List<Part> getMissing(PartKind kind) {
        return listOf(missing, kind);
    }

    /** @return the parts of this kind in the identity looked for but not on file */
    public List<Part> getAdded(PartKind kind) {
        return listOf(added, kind);
    }

    private static List<Part> listOf(Map<PartKind, List<Part>> byKind, PartKind kind) {
        List<Part> parts = byKind.get(kind);
        return parts == null ? Collections.<Part>emptyList() : Collections.unmodifiableList(parts);
    }

    @Override
    public String toString() {
        return machine + ": " + found + " of " + partsLookedFor;
    }
}
