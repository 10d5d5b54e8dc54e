package org.hwid.register;

import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Comparator;
import java.util.HashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.SortedMap;

/** The store for SQLite: one row per statement, each statement prepared once per connection. */
final class RowStore extends Store {

    private static final String ADD_MACHINE = "INSERT INTO machines (licence, machine, first_seen, last_seen)"
            + " VALUES (?, ?, ?, ?) ON CONFLICT (licence, machine) DO UPDATE SET last_seen = excluded.last_seen"
            + " RETURNING id, first_seen, last_seen";
    private static final String IMPORT_MACHINE = "INSERT INTO machines (licence, machine, first_seen, last_seen)"
            + " VALUES (?, ?, ?, ?) ON CONFLICT (licence, machine)"
            + " DO UPDATE SET first_seen = excluded.first_seen, last_seen = excluded.last_seen"
            + " RETURNING id, first_seen, last_seen";
    private static final String COUNT_PART = "INSERT INTO parts (kind, value, machine_count) VALUES (?, ?, ?)"
            + " ON CONFLICT (kind, value) DO UPDATE SET machine_count = parts.machine_count + excluded.machine_count"
            + " RETURNING id, machine_count";
    private static final String DELETE_POSTING = "DELETE FROM machine_part WHERE part = ? AND machine = ?";
    private static final String ADD_POSTING = "INSERT INTO machine_part (part, machine) VALUES (?, ?)";
    private static final String DELETE_UNUSED_PART = "DELETE FROM parts WHERE id = ? AND machine_count = 0";
    private static final String DELETE_MACHINE = "DELETE FROM machines WHERE id = ?";
    private static final String PART = "SELECT id, machine_count FROM parts WHERE kind = ? AND value = ?";
    private static final String POSTINGS = "SELECT machine FROM machine_part WHERE part = ?";
    private static final String MACHINE = "SELECT licence, machine, first_seen, last_seen FROM machines WHERE id = ?";

    RowStore(Statements statements) {
        super(statements);
    }

    @Override
    Map<String, MachineRow> upsertMachines(List<Registration> sorted, long now, boolean keepTimes)
            throws SQLException {
        PreparedStatement upsert = statements.get(keepTimes ? IMPORT_MACHINE : ADD_MACHINE);
        Map<String, MachineRow> rows = new HashMap<String, MachineRow>();
        for (Registration registration : sorted) {
            upsert.setString(1, registration.getLicence());
            upsert.setString(2, registration.getMachine());
            upsert.setLong(3, keepTimes ? registration.firstSeen() : now);
            upsert.setLong(4, keepTimes ? registration.lastSeen() : now);
            try (ResultSet row = upsert.executeQuery()) {
                row.next();
                rows.put(MachineRow.key(registration.getLicence(), registration.getMachine()),
                        new MachineRow(row.getLong(1), registration.getLicence(), registration.getMachine(),
                                row.getLong(2), row.getLong(3)));
            }
        }
        return rows;
    }

    @Override
    Map<Long, Map<Part, Long>> partsOf(List<Long> machineIds) throws SQLException {
        PreparedStatement select = statements.get(PARTS_OF_MACHINE);
        Map<Long, Map<Part, Long>> held = new HashMap<Long, Map<Part, Long>>();
        for (long machineId : machineIds) {
            select.setLong(1, machineId);
            Map<Part, Long> parts = new HashMap<Part, Long>();
            try (ResultSet rows = select.executeQuery()) {
                while (rows.next()) {
                    parts.put(Part.trusted(PartKind.ofCode(rows.getInt(2)), rows.getString(3)), rows.getLong(1));
                }
            }
            held.put(machineId, parts);
        }
        return held;
    }

    @Override
    Map<Part, long[]> count(SortedMap<Part, Integer> deltas) throws SQLException {
        PreparedStatement upsert = statements.get(COUNT_PART);
        Map<Part, long[]> counted = new HashMap<Part, long[]>();
        for (Map.Entry<Part, Integer> delta : deltas.entrySet()) {
            upsert.setInt(1, delta.getKey().getKind().code());
            upsert.setString(2, delta.getKey().getValue());
            upsert.setInt(3, delta.getValue());
            try (ResultSet row = upsert.executeQuery()) {
                row.next();
                counted.put(delta.getKey(), new long[] {row.getLong(1), row.getLong(2)});
            }
        }
        return counted;
    }

    @Override
    void postings(List<long[]> deleted, List<long[]> added) throws SQLException {
        batch(DELETE_POSTING, deleted);
        batch(ADD_POSTING, added);
    }

    @Override
    void deleteUnusedParts(List<Long> partIds) throws SQLException {
        batchOfIds(DELETE_UNUSED_PART, partIds);
    }

    @Override
    void deleteMachines(List<Long> machineIds) throws SQLException {
        batchOfIds(DELETE_MACHINE, machineIds);
    }

    @Override
    List<MachineEntry> candidates(List<Part> parts, int probed) throws SQLException {
        PreparedStatement select = statements.get(PART);
        List<long[]> known = new ArrayList<long[]>(); // id, count
        for (Part part : parts) {
            select.setInt(1, part.getKind().code());
            select.setString(2, part.getValue());
            try (ResultSet row = select.executeQuery()) {
                if (row.next()) {
                    known.add(new long[] {row.getLong(1), row.getLong(2)});
                }
            }
        }
        Collections.sort(known, new Comparator<long[]>() {
            @Override
            public int compare(long[] a, long[] b) {
                return Long.compare(a[1], b[1]);
            }
        });
        // The parts not on file are the rarest of all, and hold no machine.
        int probedKnown = probed - (parts.size() - known.size());
        Set<Long> candidates = new LinkedHashSet<Long>();
        PreparedStatement postings = statements.get(POSTINGS);
        for (int i = 0; i < probedKnown; i++) {
            postings.setLong(1, known.get(i)[0]);
            try (ResultSet rows = postings.executeQuery()) {
                while (rows.next()) {
                    candidates.add(rows.getLong(1));
                }
            }
        }
        List<MachineEntry> machines = new ArrayList<MachineEntry>();
        PreparedStatement machine = statements.get(MACHINE);
        for (long id : candidates) {
            machine.setLong(1, id);
            try (ResultSet row = machine.executeQuery()) {
                row.next();
                machines.add(new MachineRow(id, row.getString(1), row.getString(2), row.getLong(3), row.getLong(4))
                        .entry(sortedPartsOf(id)));
            }
        }
        return machines;
    }

    private void batch(String sql, List<long[]> pairs) throws SQLException {
        if (pairs.isEmpty()) {
            return;
        }
        PreparedStatement statement = statements.get(sql);
        for (long[] pair : pairs) {
            statement.setLong(1, pair[0]);
            statement.setLong(2, pair[1]);
            statement.addBatch();
        }
        statement.executeBatch();
    }

    private void batchOfIds(String sql, List<Long> ids) throws SQLException {
        if (ids.isEmpty()) {
            return;
        }
        PreparedStatement statement = statements.get(sql);
        for (long id : ids) {
            statement.setLong(1, id);
            statement.addBatch();
        }
        statement.executeBatch();
    }
}
