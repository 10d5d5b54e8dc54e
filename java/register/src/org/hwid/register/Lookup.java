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

    private final Statements statements;
    private final Store store;

    Lookup(Statements statements, Dialect dialect) {
        this.statements = statements;
        this.store = Store.of(dialect, statements);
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
        List<Match> matches = new ArrayList<Match>();
        for (MachineEntry machine : store.candidates(parts, n - least + 1)) {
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
            machines.add(row.entry(store.sortedPartsOf(row.id)));
        }
        return machines;
    }
}
