package org.hwid.register;

import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.ArrayList;
import java.util.HashMap;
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
 * locks each), then the parts' rows, sorted by kind and value (the upsert or
 * the UPDATE of their counts locks each), and only then the postings, which
 * belong to machines already locked. A part whose count reaches zero is
 * deleted last, under its lock.
 */
final class Changes {

    private static final String ADD_MACHINE = "INSERT INTO machines (licence, machine, first_seen, last_seen)"
            + " VALUES (?, ?, ?, ?) ON CONFLICT (licence, machine) DO UPDATE SET last_seen = excluded.last_seen"
            + " RETURNING id, first_seen, last_seen";
    private static final String IMPORT_MACHINE = "INSERT INTO machines (licence, machine, first_seen, last_seen)"
            + " VALUES (?, ?, ?, ?) ON CONFLICT (licence, machine)"
            + " DO UPDATE SET first_seen = excluded.first_seen, last_seen = excluded.last_seen"
            + " RETURNING id, first_seen, last_seen";
    static final String PARTS_OF_MACHINE = "SELECT p.id, p.kind, p.value FROM machine_part mp"
            + " JOIN parts p ON p.id = mp.part WHERE mp.machine = ?";
    private static final String ADD_PART = "INSERT INTO parts (kind, value, machine_count) VALUES (?, ?, ?)"
            + " ON CONFLICT (kind, value) DO UPDATE SET machine_count = parts.machine_count + excluded.machine_count"
            + " RETURNING id, machine_count";
    private static final String COUNT_PART = "UPDATE parts SET machine_count = machine_count + ? WHERE id = ?"
            + " RETURNING machine_count";
    private static final String DELETE_UNUSED_PART = "DELETE FROM parts WHERE id = ? AND machine_count = 0";
    private static final String ADD_POSTING = "INSERT INTO machine_part (part, machine) VALUES (?, ?)";
    private static final String DELETE_POSTING = "DELETE FROM machine_part WHERE part = ? AND machine = ?";
    private static final String DELETE_MACHINE = "DELETE FROM machines WHERE id = ?";

    /** What one write does to one part: its count's change and the postings it gains and loses. */
    private static final class PartChange {
        long id = -1;
        long count;
        int delta;
        final List<Long> gainedBy = new ArrayList<Long>();
        final List<Long> lostBy = new ArrayList<Long>();
    }

    private final Statements statements;
    private final Dialect dialect;

    Changes(Statements statements, Dialect dialect) {
        this.statements = statements;
        this.dialect = dialect;
    }

    /**
     * Adds or updates the machines: each one's parts become its identity's,
     * its first seen is kept and its last seen set to {@code now} (or, from
     * an import, both set to those it carries). Of two registrations of one
     * machine, the later wins.
     *
     * @return the machines as written, in the order of the registrations
     *     (one entry for a machine given twice, at its last place)
     */
    List<MachineEntry> write(List<Registration> registrations, long now) throws SQLException {
        Map<String, Registration> byMachine = new TreeMap<String, Registration>();
        for (Registration registration : registrations) {
            // The separator cannot occur in an id, so the key sorts by licence, then machine.
            byMachine.put(registration.getLicence() + '\n' + registration.getMachine(), registration);
        }
        TreeMap<Part, PartChange> changes = new TreeMap<Part, PartChange>();
        Map<Registration, MachineEntry> written = new HashMap<Registration, MachineEntry>();
        for (Registration registration : byMachine.values()) {
            PreparedStatement upsert = statements.get(registration.carriesTimes() ? IMPORT_MACHINE : ADD_MACHINE);
            upsert.setString(1, registration.getLicence());
            upsert.setString(2, registration.getMachine());
            upsert.setLong(3, registration.carriesTimes() ? registration.firstSeen() : now);
            upsert.setLong(4, registration.carriesTimes() ? registration.lastSeen() : now);
            long machineId;
            long firstSeen;
            long lastSeen;
            try (ResultSet row = upsert.executeQuery()) {
                row.next();
                machineId = row.getLong(1);
                firstSeen = row.getLong(2);
                lastSeen = row.getLong(3);
            }
            Map<Part, Long> old = partsOf(machineId);
            List<Part> parts = registration.getIdentity().getParts();
            for (Part part : parts) {
                if (old.remove(part) == null) {
                    PartChange change = changeOf(changes, part);
                    change.delta++;
                    change.gainedBy.add(machineId);
                }
            }
            for (Map.Entry<Part, Long> lost : old.entrySet()) {
                PartChange change = changeOf(changes, lost.getKey());
                change.id = lost.getValue();
                change.delta--;
                change.lostBy.add(machineId);
            }
            written.put(registration, new MachineEntry(registration.getLicence(), registration.getMachine(),
                    firstSeen, lastSeen, parts));
        }
        apply(changes);
        List<MachineEntry> result = new ArrayList<MachineEntry>();
        for (Registration registration : registrations) {
            if (byMachine.get(registration.getLicence() + '\n' + registration.getMachine()) == registration) {
                result.add(written.get(registration));
            }
        }
        return result;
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
        TreeMap<Part, PartChange> changes = new TreeMap<Part, PartChange>();
        for (long machineId : machineIds) {
            for (Map.Entry<Part, Long> held : partsOf(machineId).entrySet()) {
                PartChange change = changeOf(changes, held.getKey());
                change.id = held.getValue();
                change.delta--;
                change.lostBy.add(machineId);
            }
        }
        apply(changes);
        if (!machineIds.isEmpty()) {
            PreparedStatement delete = statements.get(DELETE_MACHINE);
            for (long machineId : machineIds) {
                delete.setLong(1, machineId);
                delete.addBatch();
            }
            delete.executeBatch();
        }
        return machineIds.size();
    }

    /** A machine's parts, each with its row's id. */
    private Map<Part, Long> partsOf(long machineId) throws SQLException {
        PreparedStatement select = statements.get(PARTS_OF_MACHINE);
        select.setLong(1, machineId);
        Map<Part, Long> parts = new HashMap<Part, Long>();
        try (ResultSet rows = select.executeQuery()) {
            while (rows.next()) {
                parts.put(Part.trusted(PartKind.ofCode(rows.getInt(2)), rows.getString(3)), rows.getLong(1));
            }
        }
        return parts;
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
        for (Map.Entry<Part, PartChange> entry : changes.entrySet()) {
            Part part = entry.getKey();
            PartChange change = entry.getValue();
            if (!change.gainedBy.isEmpty()) {
                // The part's row may not exist yet; if it does not, no machine
                // loses the part here, so the count it is made with is positive.
                PreparedStatement upsert = statements.get(ADD_PART);
                upsert.setInt(1, part.getKind().code());
                upsert.setString(2, part.getValue());
                upsert.setInt(3, change.delta);
                try (ResultSet row = upsert.executeQuery()) {
                    row.next();
                    change.id = row.getLong(1);
                    change.count = row.getLong(2);
                }
            } else {
                PreparedStatement count = statements.get(COUNT_PART);
                count.setInt(1, change.delta);
                count.setLong(2, change.id);
                try (ResultSet row = count.executeQuery()) {
                    row.next();
                    change.count = row.getLong(1);
                }
            }
        }
        PreparedStatement deletePosting = statements.get(DELETE_POSTING);
        PreparedStatement addPosting = statements.get(ADD_POSTING);
        boolean deletes = false;
        boolean adds = false;
        for (PartChange change : changes.values()) {
            for (long machineId : change.lostBy) {
                deletePosting.setLong(1, change.id);
                deletePosting.setLong(2, machineId);
                deletePosting.addBatch();
                deletes = true;
            }
            for (long machineId : change.gainedBy) {
                addPosting.setLong(1, change.id);
                addPosting.setLong(2, machineId);
                addPosting.addBatch();
                adds = true;
            }
        }
        if (deletes) {
            deletePosting.executeBatch();
        }
        if (adds) {
            addPosting.executeBatch();
        }
        PreparedStatement deletePart = statements.get(DELETE_UNUSED_PART);
        boolean unused = false;
        for (PartChange change : changes.values()) {
            if (change.count == 0) {
                deletePart.setLong(1, change.id);
                deletePart.addBatch();
                unused = true;
            }
        }
        if (unused) {
            deletePart.executeBatch();
        }
    }
}
