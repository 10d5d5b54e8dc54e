package org.hwid.register;

import java.sql.Array;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.SortedMap;

/**
 * The store for PostgreSQL: each step one statement over arrays of rows
 * (unnest), so that a write of a batch or a find costs a few round trips
 * whatever its size. unnest gives its rows in array order, so the rows are
 * inserted and locked in the order of the arrays, which the caller sorts.
 */
final class ArrayStore extends Store {

    private static final String ADD_MACHINES = "INSERT INTO machines (licence, machine, first_seen, last_seen)"
            + " SELECT * FROM unnest(?::text[], ?::text[], ?::bigint[], ?::bigint[])"
            + " ON CONFLICT (licence, machine) DO UPDATE SET last_seen = excluded.last_seen"
            + " RETURNING id, licence, machine, first_seen, last_seen";
    private static final String IMPORT_MACHINES = "INSERT INTO machines (licence, machine, first_seen, last_seen)"
            + " SELECT * FROM unnest(?::text[], ?::text[], ?::bigint[], ?::bigint[])"
            + " ON CONFLICT (licence, machine)"
            + " DO UPDATE SET first_seen = excluded.first_seen, last_seen = excluded.last_seen"
            + " RETURNING id, licence, machine, first_seen, last_seen";
    private static final String PARTS_OF_MACHINES = "SELECT mp.machine, p.id, p.kind, p.value FROM machine_part mp"
            + " JOIN parts p ON p.id = mp.part WHERE mp.machine = ANY (?::bigint[])";
    private static final String COUNT_PARTS = "INSERT INTO parts (kind, value, machine_count)"
            + " SELECT * FROM unnest(?::smallint[], ?::text[], ?::bigint[])"
            + " ON CONFLICT (kind, value) DO UPDATE SET machine_count = parts.machine_count + excluded.machine_count"
            + " RETURNING id, kind, value, machine_count";
    private static final String DELETE_POSTINGS = "DELETE FROM machine_part mp"
            + " USING unnest(?::bigint[], ?::bigint[]) AS gone (part, machine)"
            + " WHERE mp.part = gone.part AND mp.machine = gone.machine";
    private static final String ADD_POSTINGS = "INSERT INTO machine_part (part, machine)"
            + " SELECT * FROM unnest(?::bigint[], ?::bigint[])";
    private static final String DELETE_UNUSED_PARTS =
            "DELETE FROM parts WHERE id = ANY (?::bigint[]) AND machine_count = 0";
    private static final String DELETE_MACHINES = "DELETE FROM machines WHERE id = ANY (?::bigint[])";
    /**
     * Find in one statement: the parts looked for that are on file, ranked by
     * how many machines hold them; the postings of the rarest (the probed
     * minus those not on file, which hold none); and those machines' parts.
     */
    private static final String CANDIDATES = "WITH known AS ("
            + " SELECT p.id, row_number() OVER (ORDER BY p.machine_count) AS rarity, count(*) OVER () AS on_file"
            + " FROM parts p JOIN unnest(?::smallint[], ?::text[]) AS looked_for (kind, value)"
            + " ON p.kind = looked_for.kind AND p.value = looked_for.value),"
            + " candidate AS (SELECT DISTINCT mp.machine FROM known JOIN machine_part mp ON mp.part = known.id"
            + " WHERE known.rarity <= ? - (? - known.on_file))"
            + " SELECT m.id, m.licence, m.machine, m.first_seen, m.last_seen, p.kind, p.value"
            + " FROM candidate c JOIN machines m ON m.id = c.machine"
            + " JOIN machine_part mp ON mp.machine = m.id JOIN parts p ON p.id = mp.part";

    ArrayStore(Statements statements) {
        super(statements);
    }

    @Override
    Map<String, MachineRow> upsertMachines(List<Registration> sorted, long now, boolean keepTimes)
            throws SQLException {
        int size = sorted.size();
        String[] licences = new String[size];
        String[] machines = new String[size];
        Long[] firstSeen = new Long[size];
        Long[] lastSeen = new Long[size];
        for (int i = 0; i < size; i++) {
            Registration registration = sorted.get(i);
            licences[i] = registration.getLicence();
            machines[i] = registration.getMachine();
            firstSeen[i] = keepTimes ? registration.firstSeen() : now;
            lastSeen[i] = keepTimes ? registration.lastSeen() : now;
        }
        PreparedStatement upsert = statements.get(keepTimes ? IMPORT_MACHINES : ADD_MACHINES);
        upsert.setArray(1, array("text", licences));
        upsert.setArray(2, array("text", machines));
        upsert.setArray(3, array("int8", firstSeen));
        upsert.setArray(4, array("int8", lastSeen));
        Map<String, MachineRow> rows = new HashMap<String, MachineRow>();
        try (ResultSet result = upsert.executeQuery()) {
            while (result.next()) {
                MachineRow row = new MachineRow(result.getLong(1), result.getString(2), result.getString(3),
                        result.getLong(4), result.getLong(5));
                rows.put(MachineRow.key(row.licence, row.machine), row);
            }
        }
        return rows;
    }

    @Override
    Map<Long, Map<Part, Long>> partsOf(List<Long> machineIds) throws SQLException {
        Map<Long, Map<Part, Long>> held = new HashMap<Long, Map<Part, Long>>();
        for (long machineId : machineIds) {
            held.put(machineId, new HashMap<Part, Long>());
        }
        if (machineIds.isEmpty()) {
            return held;
        }
        PreparedStatement select = statements.get(PARTS_OF_MACHINES);
        select.setArray(1, array("int8", machineIds.toArray(new Long[0])));
        try (ResultSet rows = select.executeQuery()) {
            while (rows.next()) {
                held.get(rows.getLong(1)).put(Part.trusted(PartKind.ofCode(rows.getInt(3)), rows.getString(4)),
                        rows.getLong(2));
            }
        }
        return held;
    }

    @Override
    Map<Part, long[]> count(SortedMap<Part, Integer> deltas) throws SQLException {
        Map<Part, long[]> counted = new HashMap<Part, long[]>();
        if (deltas.isEmpty()) {
            return counted;
        }
        int size = deltas.size();
        Short[] kinds = new Short[size];
        String[] values = new String[size];
        Long[] changes = new Long[size];
        int i = 0;
        for (Map.Entry<Part, Integer> delta : deltas.entrySet()) {
            kinds[i] = (short) delta.getKey().getKind().code();
            values[i] = delta.getKey().getValue();
            changes[i] = (long) delta.getValue();
            i++;
        }
        PreparedStatement upsert = statements.get(COUNT_PARTS);
        upsert.setArray(1, array("int2", kinds));
        upsert.setArray(2, array("text", values));
        upsert.setArray(3, array("int8", changes));
        try (ResultSet rows = upsert.executeQuery()) {
            while (rows.next()) {
                counted.put(Part.trusted(PartKind.ofCode(rows.getInt(2)), rows.getString(3)),
                        new long[] {rows.getLong(1), rows.getLong(4)});
            }
        }
        return counted;
    }

    @Override
    void postings(List<long[]> deleted, List<long[]> added) throws SQLException {
        pairs(DELETE_POSTINGS, deleted);
        pairs(ADD_POSTINGS, added);
    }

    @Override
    void deleteUnusedParts(List<Long> partIds) throws SQLException {
        ids(DELETE_UNUSED_PARTS, partIds);
    }

    @Override
    void deleteMachines(List<Long> machineIds) throws SQLException {
        ids(DELETE_MACHINES, machineIds);
    }

    @Override
    List<MachineEntry> candidates(List<Part> parts, int probed) throws SQLException {
        int size = parts.size();
        Short[] kinds = new Short[size];
        String[] values = new String[size];
        for (int i = 0; i < size; i++) {
            kinds[i] = (short) parts.get(i).getKind().code();
            values[i] = parts.get(i).getValue();
        }
        PreparedStatement select = statements.get(CANDIDATES);
        select.setArray(1, array("int2", kinds));
        select.setArray(2, array("text", values));
        select.setInt(3, probed);
        select.setInt(4, size);
        try (ResultSet rows = select.executeQuery()) {
            return machinesWithParts(rows);
        }
    }

    private Array array(String type, Object[] elements) throws SQLException {
        return statements.connection().createArrayOf(type, elements);
    }

    private void pairs(String sql, List<long[]> pairs) throws SQLException {
        if (pairs.isEmpty()) {
            return;
        }
        Long[] first = new Long[pairs.size()];
        Long[] second = new Long[pairs.size()];
        for (int i = 0; i < pairs.size(); i++) {
            first[i] = pairs.get(i)[0];
            second[i] = pairs.get(i)[1];
        }
        PreparedStatement statement = statements.get(sql);
        statement.setArray(1, array("int8", first));
        statement.setArray(2, array("int8", second));
        statement.executeUpdate();
    }

    private void ids(String sql, List<Long> ids) throws SQLException {
        if (ids.isEmpty()) {
            return;
        }
        PreparedStatement statement = statements.get(sql);
        statement.setArray(1, array("int8", ids.toArray(new Long[0])));
        statement.executeUpdate();
    }
}
