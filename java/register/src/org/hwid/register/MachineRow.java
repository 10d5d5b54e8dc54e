package org.hwid.register;

/** A row of the machines table. */
final class MachineRow {
    final long id;
    final String licence;
    final String machine;
    final long firstSeen;
    final long lastSeen;

    MachineRow(long id, String licence, String machine, long firstSeen, long lastSeen) {
        this.id = id;
        this.licence = licence;
        this.machine = machine;
        this.firstSeen = firstSeen;
        this.lastSeen = lastSeen;
    }

    /** The key that sorts machines by licence, then machine id: the order writers lock them in. */
    static String key(String licence, String machine) {
        // A line end cannot occur in an id, and sorts before every character that can.
        return licence + '\n' + machine;
    }

    MachineEntry entry(java.util.List<Part> parts) {
        return new MachineEntry(licence, machine, firstSeen, lastSeen, parts);
    }
}
