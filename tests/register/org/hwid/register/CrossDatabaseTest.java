package org.hwid.register;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.StringReader;
import java.io.StringWriter;
import java.nio.file.Path;
import java.time.Clock;
import java.time.Instant;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Random;
import java.util.Set;
import java.util.TreeSet;

import org.hwid.hid.MachineIdentity.Policy;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A register moved from SQLite to PostgreSQL and back by export and import,
 * exporting the same bytes on each, and both databases' finds against
 * pairwise matching: on a random register with much sharing, find must give
 * exactly the machines that hold enough of the parts looked for, ranked,
 * with the parts each holds, whichever database answers. Runs under
 * tests/lib/postgres-cluster.sh.
 */
class CrossDatabaseTest {
    private static final Policy[] POLICIES = {Policy.ANY, Policy.TWO, Policy.MOST, Policy.ALL, Policy.atLeast(3)};

    @TempDir
    Path tempDir;

    /** Words of Parts, widely shared ones first; serials with quotes, backslashes and Latin-1. */
    private static final String[] POOL = buildPool();

    private static String[] buildPool() {
        List<String> pool = new ArrayList<String>();
        for (int i = 1; i <= 40; i++) {
            String[] kinds = {"n", "n", "d", "m", "mac"};
            pool.add(kinds[i % kinds.length] + i);
        }
        pool.addAll(Arrays.asList("s:WD-\"1\"", "s:back\\slash", "s:caf\u00e9", "s:'OR'1'='1"));
        return pool.toArray(new String[0]);
    }

    private static String pick(Random random, int count) {
        Set<String> picked = new TreeSet<String>();
        boolean machineId = false;
        while (picked.size() < count) {
            // Squaring favours the pool's first words, so that some are held widely.
            double r = random.nextDouble();
            String word = POOL[(int) (r * r * POOL.length)];
            // An identity holds one machine id at most.
            if (word.startsWith("m") && !word.startsWith("mac")) {
                if (machineId) {
                    continue;
                }
                machineId = true;
            }
            picked.add(word);
        }
        return String.join(" ", picked);
    }

    @Test
    void aRegisterMovesFromSqliteToPostgresqlAndBackAndFindsAlikeOnBoth() throws Exception {
        Random random = new Random(7);
        Clock clock = Clock.fixed(Instant.ofEpochMilli(1_700_000_000_000L), ZoneOffset.UTC);
        RegisterDatabase sqlite = RegisterDatabase.empty("sqlite", tempDir.resolve("from.db"));
        RegisterDatabase postgresql = RegisterDatabase.empty("postgresql", null);
        RegisterDatabase back = RegisterDatabase.empty("sqlite", tempDir.resolve("back.db"));

        List<String> names = new ArrayList<String>();
        List<Set<Part>> held = new ArrayList<Set<Part>>();
        String exported;
        try (Register register = sqlite.open(clock)) {
            for (int i = 0; i < 150; i++) {
                String licence = "L-" + random.nextInt(12);
                String machine = "host-" + i;
                Identity identity = Parts.identity(pick(random, 1 + random.nextInt(8)));
                register.add(licence, machine, identity);
                names.add(licence + "/" + machine);
                held.add(new TreeSet<Part>(identity.getParts()));
            }
            exported = export(register);
        }
        try (Register register = postgresql.open()) {
            assertEquals(150, register.importFrom(new StringReader(exported)));
            assertEquals(exported, export(register), "SQLite's register on PostgreSQL");
            exported = export(register);
        }
        try (Register register = back.open()) {
            assertEquals(150, register.importFrom(new StringReader(exported)));
            assertEquals(exported, export(register), "and back on SQLite");
        }
        for (RegisterDatabase database : Arrays.asList(sqlite, postgresql, back)) {
            assertEquals(Collections.emptyList(), database.brokenInvariants(), database.database);
            assertEquals(sqlite.rows("parts") + " " + sqlite.rows("machine_part"),
                    database.rows("parts") + " " + database.rows("machine_part"), database.database);
        }

        List<String> queries = new ArrayList<String>();
        for (int i = 0; i < 40; i++) {
            queries.add(pick(random, 1 + random.nextInt(9)));
        }
        for (RegisterDatabase database : Arrays.asList(sqlite, postgresql)) {
            try (Register register = database.open()) {
                for (String query : queries) {
                    Identity identity = Parts.identity(query);
                    for (Policy policy : POLICIES) {
                        assertEquals(pairwise(names, held, identity, policy), found(register, identity, policy),
                                database.database + ": find " + query + " under " + policy);
                    }
                }
            }
        }
    }

    /** What find must give: every machine that meets the policy, most parts in common first, then by name. */
    private static List<String> pairwise(List<String> names, List<Set<Part>> held, Identity identity, Policy policy) {
        List<String> ranked = new ArrayList<String>();
        int n = identity.getParts().size();
        for (int i = 0; i < names.size(); i++) {
            Set<Part> common = new TreeSet<Part>(held.get(i));
            common.retainAll(identity.getParts());
            if (policy.isMet(common.size(), n)) {
                ranked.add(String.format("%03d %s %d/%d %s", 999 - common.size(), names.get(i), common.size(), n,
                        held.get(i)));
            }
        }
        Collections.sort(ranked);
        List<String> expected = new ArrayList<String>();
        for (String line : ranked) {
            expected.add(line.substring(4));
        }
        return expected;
    }

    private static List<String> found(Register register, Identity identity, Policy policy) throws RegisterException {
        List<String> found = new ArrayList<String>();
        for (Match match : register.find(identity, policy, 1000)) {
            MachineEntry entry = match.getMachine();
            found.add(entry.getLicence() + "/" + entry.getMachine() + " " + match.getFound() + "/"
                    + match.getPartsLookedFor() + " " + new TreeSet<Part>(entry.getParts()));
        }
        return found;
    }

    private static String export(Register register) throws Exception {
        StringWriter out = new StringWriter();
        register.exportTo(out);
        return out.toString();
    }
}
