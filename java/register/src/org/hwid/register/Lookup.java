package org.hwid.register;

import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Comparator;
import java.util.EnumMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

import org.hwid.hid.MachineIdentity;

/**
 * The register's reads, inside a transaction the caller holds: find, clones
 * and a licence's machines.
 */
final class Lookup {

    private static final String PART = "SELECT id, machine_count FROM parts WHERE kind = ? AND value = ?";
    private static final String POSTINGS = "SELECT machine FROM machine_part WHERE part = ?";
    private static final String MACHINE = "SELECT licence, machine, first_seen, last_seen FROM machines WHERE id = ?";
    private static final String MACHINES_OF_LICENCE =
            "SELECT id, licence, machine, first_seen, last_seen FROM machines WHERE licence = ? ORDER BY machine";
    private static final String SHARED_PARTS = "SELECT p.id, p.kind, p.value FROM parts p"
            + " WHERE p.machine_count > 1 AND (SELECT COUNT(DISTINCT m.licence) FROM machine_part mp"
            + " JOIN machines m ON m.id = mp.machine WHERE mp.part = p.id) > 1"
            + " ORDER BY p.machine_count DESC, p.kind, p.value LIMIT ?";
    private static final String HOLDERS = "SELECT m.id, m.licence, m.machine, m.first_seen, m.last_seen"
            + " FROM machine_part mp JOIN machines m ON m.id = mp.machine WHERE mp.part = ?"
            + " ORDER BY m.licence, m.machine";

    /** Best first: most parts in common, then by licence and machine id. */
    private static final Comparator<Match> RANK = new Comparator<Match>() {
        @Override
        public int compare(Match a, Match b) {
            if (a.getFound() != b.getFound()) {
                return a.getFound() > b.getFound() ? -1 : 1;
            }
            int byLicence = a.getMachine().getLicence().compareTo(b.getMachine().getLicence());
            return byLicence != 0 ? byLicence : a.getMachine().getMachine().compareTo(b.getMachine().getMachine());
        }
    };

    /** A part of the identity looked for, and how many machines hold it (0 if none). */
    private static final class Probe {
        final long id;
        final long count;

        Probe(long id, long count) {
            this.id = id;
            this.count = count;
        }
    }

    /** A row of the machines table. */
    private static final class MachineRow {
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
    }

    private final Statements statements;

    Lookup(Statements statements) {
        this.statements = statements;
    }

    /**
     * The machines that share enough of the identity's parts for the policy,
     * counted against the identity's n parts. A machine that shares k of them
     * shares at least one of any n - k + 1, so the postings of the n - k + 1
     * rarest parts hold every such machine; each is then counted exactly.
     */
    List<Match> find(Identity identity, MachineIdentity.Policy policy, int limit) throws SQLException {
        List<Part> parts = identity.getParts();
        int n = parts.size();
        int least = leastFound(policy, n);
        if (least == 0) {
            return Collections.emptyList();
        }
        List<Probe> probes = new ArrayList<Probe>();
        PreparedStatement select = statements.get(PART);
        for (Part part : parts) {
            select.setInt(1, part.getKind().code());
            select.setString(2, part.getValue());
            try (ResultSet row = select.executeQuery()) {
                probes.add(row.next() ? new Probe(row.getLong(1), row.getLong(2)) : new Probe(-1, 0));
            }
        }
        Collections.sort(probes, new Comparator<Probe>() {
            @Override
            public int compare(Probe a, Probe b) {
                return Long.compare(a.count, b.count);
            }
        });
        Set<Long> candidates = new LinkedHashSet<Long>();
        PreparedStatement postings = statements.get(POSTINGS);
        for (Probe probe : probes.subList(0, n - least + 1)) {
            if (probe.id < 0) {
                continue;
            }
            postings.setLong(1, probe.id);
            try (ResultSet rows = postings.executeQuery()) {
                while (rows.next()) {
                    candidates.add(rows.getLong(1));
                }
            }
        }
        List<Match> matches = new ArrayList<Match>();
        for (long candidate : candidates) {
            MachineEntry machine = machine(candidate);
            Match match = compare(machine, parts);
            if (policy.isMet(match.getFound(), n)) {
                matches.add(match);
            }
        }
        Collections.sort(matches, RANK);
        return matches.size() > limit ? new ArrayList<Match>(matches.subList(0, limit)) : matches;
    }

    /** Parts that machines of more than one licence hold, the most widely held first. */
    List<Clone> clones(int limit) throws SQLException {
        List<Part> shared = new ArrayList<Part>();
        List<Long> ids = new ArrayList<Long>();
        PreparedStatement select = statements.get(SHARED_PARTS);
        select.setInt(1, limit);
        try (ResultSet rows = select.executeQuery()) {
            while (rows.next()) {
                ids.add(rows.getLong(1));
                shared.add(Part.trusted(PartKind.ofCode(rows.getInt(2)), rows.getString(3)));
            }
        }
        List<Clone> clones = new ArrayList<Clone>();
        PreparedStatement holders = statements.get(HOLDERS);
        for (int i = 0; i < ids.size(); i++) {
            holders.setLong(1, ids.get(i));
            clones.add(new Clone(shared.get(i), machines(holders)));
        }
        return clones;
    }

    /** A licence's machines, by machine id. */
    List<MachineEntry> list(String licence) throws SQLException {
        PreparedStatement select = statements.get(MACHINES_OF_LICENCE);
        select.setString(1, licence);
        return machines(select);
    }

    /**
     * The least number of parts in common that meets the policy for an
     * identity of n parts, or 0 if none does: the policy's rule stays the
     * one of {@link MachineIdentity.Policy}.
     */
    static int leastFound(MachineIdentity.Policy policy, int n) {
        for (int found = 1; found <= n; found++) {
            if (policy.isMet(found, n)) {
                return found;
            }
        }
        return 0;
    }

    private static Match compare(MachineEntry machine, List<Part> lookedFor) {
        Map<PartKind, List<Part>> equal = new EnumMap<PartKind, List<Part>>(PartKind.class);
        Map<PartKind, List<Part>> missing = new EnumMap<PartKind, List<Part>>(PartKind.class);
        Map<PartKind, List<Part>> added = new EnumMap<PartKind, List<Part>>(PartKind.class);
        Set<Part> onFile = new LinkedHashSet<Part>(machine.getParts());
        int found = 0;
        for (Part part : lookedFor) {
            if (onFile.remove(part)) {
                listOf(equal, part.getKind()).add(part);
                found++;
            } else {
                listOf(added, part.getKind()).add(part);
            }
        }
        for (Part part : onFile) {
            listOf(missing, part.getKind()).add(part);
        }
        return new Match(machine, found, lookedFor.size(), equal, missing, added);
    }

    private static List<Part> listOf(Map<PartKind, List<Part>> byKind, PartKind kind) {
        List<Part> parts = byKind.get(kind);
        if (parts == null) {
            parts = new ArrayList<Part>();
            byKind.put(kind, parts);
        }
        return parts;
    }

    private MachineEntry machine(long id) throws SQLException {
        PreparedStatement select = statements.get(MACHINE);
        select.setLong(1, id);
        try (ResultSet row = select.executeQuery()) {
            row.next();
            return new MachineEntry(row.getString(1), row.getString(2), row.getLong(3), row.getLong(4), partsOf(id));
        }
    }

    /** The machines a query of (id, licence, machine, first seen, last seen) rows gives, with their parts. */
    private List<MachineEntry> machines(PreparedStatement select) throws SQLException {
        List<MachineRow> rows = new ArrayList<MachineRow>();
        try (ResultSet result = select.executeQuery()) {
            while (result.next()) {
                rows.add(new MachineRow(result.getLong(1), result.getString(2), result.getString(3),
                        result.getLong(4), result.getLong(5)));
            }
        }
        // The parts are read once the rows are: one statement's result at a time.
        List<MachineEntry> machines = new ArrayList<MachineEntry>();
        for (MachineRow row : rows) {
            machines.add(new MachineEntry(row.licence, row.machine, row.firstSeen, row.lastSeen, partsOf(row.id)));
        }
        return machines;
    }

    private List<Part> partsOf(long machineId) throws SQLException {
        PreparedStatement select = statements.get(Changes.PARTS_OF_MACHINE);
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
}
