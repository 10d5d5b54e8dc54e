package org.hwid.register;

import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * The register's writes, inside a transaction the caller holds: adding or
 * updating machines and removing them, with the parts' counts kept exact.
 *
 * <p>Every write takes its row locks in one order, so that writers on
 * PostgreSQL never wait for each other in a circle: first the machines' rows,
 * sorted by licence and machine id (the upsert or the SELECT … FOR UPDATE
 * locks each), then the parts' rows, sorted by kind and value (the upsert of
 * their counts locks each), and only then the postings, which belong to
 * machines already locked. A part whose count reaches zero is deleted last,
 * under its lock.
 */
final class Changes {

    /** What one write does to one part: its count's change and the postings it gains and loses. */
    private static final class PartChange {
        int delta;
        long id = -1;
        final List<Long> gainedBy = new ArrayList<Long>();
        final List<Long> lostBy = new ArrayList<Long>();
    }

    private final Statements statements;
    private final Dialect dialect;
    private final Store store;

    Changes(Statements statements, Dialect dialect) {
        this.statements = statements;
        this.dialect = dialect;
        this.store = Store.of(dialect, statements);
    }

    /**
     * Adds or updates the machines: each one's parts become its identity's,
     * its first seen is kept and its last seen set to {@code now} (or, from
     * an import, both set to those it carries). Of two registrations of one
     * machine, the later wins.
     *
     * @return the machines as written, one for each machine, by licence and machine id
     */
    List<MachineEntry> write(List<Registration> registrations, long now) throws SQLException {
        TreeMap<String, Registration> byMachine = new TreeMap<String, Registration>();
        boolean keepTimes = false;
        for (Registration registration : registrations) {
            byMachine.put(MachineRow.key(registration.getLicence(), registration.getMachine()), registration);
            keepTimes = registration.carriesTimes();
        }
        if (byMachine.isEmpty()) {
            return new ArrayList<MachineEntry>();
        }
        List<Registration> sorted = new ArrayList<Registration>(byMachine.values());
        Map<String, MachineRow> rows = store.upsertMachines(sorted, now, keepTimes);
        List<Long> machineIds = new ArrayList<Long>();
        for (MachineRow row : rows.values()) {
            machineIds.add(row.id);
        }
        Map<Long, Map<Part, Long>> held = store.partsOf(machineIds);
        TreeMap<Part, PartChange> changes = new TreeMap<Part, PartChange>();
        List<MachineEntry> written = new ArrayList<MachineEntry>();
        for (Map.Entry<String, Registration> entry : byMachine.entrySet()) {
            MachineRow row = rows.get(entry.getKey());
            Map<Part, Long> old = held.get(row.id);
            List<Part> parts = entry.getValue().getIdentity().getParts();
            for (Part part : parts) {
                if (old.remove(part) == null) {
                    PartChange change = changeOf(changes, part);
                    change.delta++;
                    change.gainedBy.add(row.id);
                }
            }
            lose(changes, row.id, old);
            written.add(row.entry(parts));
        }
        apply(changes);
        return written;
    }

    /**
     * Removes a machine, or every machine of a licence when {@code machine} is null.
     *
     * @return how many machines were removed
     */
    int remove(String licence, String machine) throws SQLException {
        PreparedStatement select;
        if (machine == null) {
            select = statements.get("SELECT id FROM machines WHERE licence = ? ORDER BY machine" + dialect.lockRows());
            select.setString(1, licence);
        } else {
            select = statements.get("SELECT id FROM machines WHERE licence = ? AND machine = ?" + dialect.lockRows());
            select.setString(1, licence);
            select.setString(2, machine);
        }
        List<Long> machineIds = new ArrayList<Long>();
        try (ResultSet rows = select.executeQuery()) {
            while (rows.next()) {
                machineIds.add(rows.getLong(1));
            }
        }
        if (machineIds.isEmpty()) {
            return 0;
        }
        TreeMap<Part, PartChange> changes = new TreeMap<Part, PartChange>();
        for (Map.Entry<Long, Map<Part, Long>> held : store.partsOf(machineIds).entrySet()) {
            lose(changes, held.getKey(), held.getValue());
        }
        apply(changes);
        store.deleteMachines(machineIds);
        return machineIds.size();
    }

    private static void lose(Map<Part, PartChange> changes, long machineId, Map<Part, Long> lost) {
        for (Map.Entry<Part, Long> part : lost.entrySet()) {
            PartChange change = changeOf(changes, part.getKey());
            change.id = part.getValue();
            change.delta--;
            change.lostBy.add(machineId);
        }
    }

    private static PartChange changeOf(Map<Part, PartChange> changes, Part part) {
        PartChange change = changes.get(part);
        if (change == null) {
            change = new PartChange();
            changes.put(part, change);
        }
        return change;
    }

    /** Counts, postings and unused parts, the parts' rows locked in the map's order. */
    private void apply(TreeMap<Part, PartChange> changes) throws SQLException {
        TreeMap<Part, Integer> deltas = new TreeMap<Part, Integer>();
        for (Map.Entry<Part, PartChange> change : changes.entrySet()) {
            // A part gained by one machine and lost by another needs no count, but
            // its id, which the count's statement gives, for the new posting.
            if (change.getValue().delta != 0 || !change.getValue().gainedBy.isEmpty()) {
                deltas.put(change.getKey(), change.getValue().delta);
            }
        }
        Map<Part, long[]> counted = store.count(deltas);
        List<long[]> deleted = new ArrayList<long[]>();
        List<long[]> added = new ArrayList<long[]>();
        List<Long> unused = new ArrayList<Long>();
        for (Map.Entry<Part, PartChange> entry : changes.entrySet()) {
            PartChange change = entry.getValue();
            long[] idAndCount = counted.get(entry.getKey());
            long id = idAndCount != null ? idAndCount[0] : change.id;
            for (long machineId : change.lostBy) {
                deleted.add(new long[] {id, machineId});
            }
            for (long machineId : change.gainedBy) {
                added.add(new long[] {id, machineId});
            }
            if (idAndCount != null && idAndCount[1] == 0) {
                unused.add(id);
            }
        }
        store.postings(deleted, added);
        store.deleteUnusedParts(unused);
    }
}
