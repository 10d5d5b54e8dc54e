package org.hwid.register;

import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.SortedMap;

/**
 * The statements behind the register's writes and finds, in the two forms
 * the databases want: SQLite runs in the process, so one row per statement
 * costs little; PostgreSQL answers over a socket, so each step of a write or
 * a find is one statement over arrays of rows, bound as array parameters.
 * Changes and Lookup hold the one algorithm both forms serve.
 */
abstract class Store {

    static final String PARTS_OF_MACHINE = "SELECT p.id, p.kind, p.value FROM machine_part mp"
            + " JOIN parts p ON p.id = mp.part WHERE mp.machine = ?";

    final Statements statements;

    Store(Statements statements) {
        this.statements = statements;
    }

    static Store of(Dialect dialect, Statements statements) {
        return dialect == Dialect.POSTGRESQL ? new ArrayStore(statements) : new RowStore(statements);
    }

    /**
     * Inserts or updates the machines, locking their rows in the list's order.
     *
     * @param sorted registrations sorted by licence and machine id, one per machine
     * @param keepTimes whether they carry their times (an import), else both become {@code now}
     *     for a new machine and last seen only for one on file
     * @return the rows as written, by {@link MachineRow#key}
     */
    abstract Map<String, MachineRow> upsertMachines(List<Registration> sorted, long now, boolean keepTimes)
            throws SQLException;

    /** @return the parts each machine holds, each with its row's id */
    abstract Map<Long, Map<Part, Long>> partsOf(List<Long> machineIds) throws SQLException;

    /**
     * Adds each change to its part's count, creating the part's row where
     * there is none (then the change is positive), locking the rows in the
     * map's order.
     *
     * @return each part's row id and new count
     */
    abstract Map<Part, long[]> count(SortedMap<Part, Integer> deltas) throws SQLException;

    /** Adds or deletes postings, each a part's row id and a machine's. */
    abstract void postings(List<long[]> deleted, List<long[]> added) throws SQLException;

    /** Deletes the parts' rows that no machine holds any more. */
    abstract void deleteUnusedParts(List<Long> partIds) throws SQLException;

    abstract void deleteMachines(List<Long> machineIds) throws SQLException;

    /**
     * The machines that hold at least one of the {@code probed} rarest of the
     * parts (a part not on file is rarer than any), with their parts.
     */
    abstract List<MachineEntry> candidates(List<Part> parts, int probed) throws SQLException;

    /** A machine's parts, sorted. */
    List<Part> sortedPartsOf(long machineId) throws SQLException {
        PreparedStatement select = statements.get(PARTS_OF_MACHINE);
        select.setLong(1, machineId);
        List<Part> parts = new ArrayList<Part>();
        try (ResultSet rows = select.executeQuery()) {
            while (rows.next()) {
                parts.add(Part.trusted(PartKind.ofCode(rows.getInt(2)), rows.getString(3)));
            }
        }
        Collections.sort(parts);
        return parts;
    }

    /** Groups rows of (machine id, licence, machine, first seen, last seen, kind, value) into machines. */
    static List<MachineEntry> machinesWithParts(ResultSet rows) throws SQLException {
        Map<Long, MachineRow> machines = new HashMap<Long, MachineRow>();
        Map<Long, List<Part>> parts = new HashMap<Long, List<Part>>();
        List<Long> order = new ArrayList<Long>();
        while (rows.next()) {
            long id = rows.getLong(1);
            List<Part> held = parts.get(id);
            if (held == null) {
                machines.put(id, new MachineRow(id, rows.getString(2), rows.getString(3), rows.getLong(4),
                        rows.getLong(5)));
                held = new ArrayList<Part>();
                parts.put(id, held);
                order.add(id);
            }
            held.add(Part.trusted(PartKind.ofCode(rows.getInt(6)), rows.getString(7)));
        }
        List<MachineEntry> entries = new ArrayList<MachineEntry>();
        for (long id : order) {
            List<Part> held = parts.get(id);
            Collections.sort(held);
            entries.add(machines.get(id).entry(held));
        }
        return entries;
    }
}
