package org.hwid.register;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.StringReader;
import java.io.StringWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardWatchEventKinds;
import java.nio.file.WatchEvent;
import java.nio.file.WatchKey;
import java.nio.file.WatchService;
import java.time.Clock;
import java.time.Instant;
import java.time.ZoneId;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;

import org.hwid.hid.MachineIdentity;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The register's behaviour, the same on every database: the harness runs
 * this class once on SQLite and once on PostgreSQL (see RegisterDatabase).
 * After every change the counts of the parts must equal their postings.
 */
class RegisterBehaviourTest {

    /** A clock the test moves by hand, so that first and last seen are known. */
    private static final class HandClock extends Clock {
        long millis = 1_700_000_000_000L;

        @Override
        public long millis() {
            return millis;
        }

        @Override
        public Instant instant() {
            return Instant.ofEpochMilli(millis);
        }

        @Override
        public ZoneId getZone() {
            return ZoneOffset.UTC;
        }

        @Override
        public Clock withZone(ZoneId zone) {
            throw new UnsupportedOperationException();
        }
    }

    @TempDir
    Path tempDir;

    private RegisterDatabase database;
    private final HandClock clock = new HandClock();
    private Register register;

    @BeforeEach
    void open() throws Exception {
        database = RegisterDatabase.fresh(tempDir);
        register = database.open(clock);
    }

    @AfterEach
    void close() throws Exception {
        register.close();
    }

    private void assertConsistent() throws Exception {
        assertEquals(Arrays.asList(), database.brokenInvariants());
    }

    /**
     * Machines where the rarest-part probe matters: n1 is held by seven
     * machines, n3 by four and n2 by three, so a find for "n1 n2 n3" that
     * needs two parts must read the postings of n2 and n3; n2's alone miss
     * L1/m1, which shares n1 and n3.
     */
    private static final String[][] FIND_FIXTURE = {
        {"L1", "common1", "n1 d11"}, {"L1", "common2", "n1 d12"}, {"L1", "common3", "n1 d13"},
        {"L1", "common4", "n1 d14"}, {"L1", "common5", "n1 d15"},
        {"L1", "m1", "n1 n3"},
        {"L2", "m2", "n3 d20"},
        {"L3", "m3", "n2"},
        {"L4", "m4", "n1 n2 n3"},
        {"L5", "m5", "n2 mac1 s:QM1"},
        {"L6", "m6", "n3 d30"},
    };

    static Stream<Arguments> findCases() {
        return Stream.of(
                Arguments.of("any part: every holder, most in common first", "n1 n2 n3", "any",
                        "L4/m4:3 L1/m1:2 L1/common1:1 L1/common2:1 L1/common3:1 L1/common4:1 L1/common5:1"
                                + " L2/m2:1 L3/m3:1 L5/m5:1 L6/m6:1"),
                Arguments.of("two parts: found through the two rarest", "n1 n2 n3", "two", "L4/m4:3 L1/m1:2"),
                Arguments.of("most: more than half of the three", "n1 n2 n3", "most", "L4/m4:3 L1/m1:2"),
                Arguments.of("all", "n1 n2 n3", "all", "L4/m4:3"),
                Arguments.of("a number of parts", "n1 n2 n3", "3", "L4/m4:3"),
                Arguments.of("a part not on file counts in n", "n1 n2 n3 n9", "most", "L4/m4:3"),
                Arguments.of("nothing on file", "n9 d9", "any", ""),
                Arguments.of("more parts needed than the identity has", "n1 n2", "3", ""),
                Arguments.of("parts of the identity record", "mac1 s:QM1", "all", "L5/m5:2"),
                Arguments.of("a kind is part of the part: d20 is no n20", "n20 d30", "any", "L6/m6:1"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("findCases")
    void findsEveryMachineThatMeetsThePolicyAndRanksThem(String name, String query, String policy,
            String expected) throws Exception {
        for (String[] machine : FIND_FIXTURE) {
            register.add(machine[0], machine[1], Parts.identity(machine[2]));
        }
        List<Match> matches = register.find(Parts.identity(query), MachineIdentity.Policy.parse(policy), 100);
        String found = matches.stream()
                .map(m -> m.getMachine().getLicence() + "/" + m.getMachine().getMachine() + ":" + m.getFound())
                .collect(Collectors.joining(" "));
        assertEquals(expected, found);
        assertConsistent();
    }

    @Test
    void findLimitsTheMatchesToTheBest() throws Exception {
        for (String[] machine : FIND_FIXTURE) {
            register.add(machine[0], machine[1], Parts.identity(machine[2]));
        }
        List<Match> matches = register.find(Parts.identity("n1 n2 n3"), MachineIdentity.Policy.ANY, 2);
        assertEquals(Arrays.asList("m4", "m1"),
                matches.stream().map(m -> m.getMachine().getMachine()).collect(Collectors.toList()));
        assertThrows(IllegalArgumentException.class,
                () -> register.find(Parts.identity("n1"), MachineIdentity.Policy.ANY, 0));
    }

    @Test
    void reportsPartsEqualMissingAndAddedByKind() throws Exception {
        register.add("L1", "host", Parts.identity("n1 n2 d3 m4 mac1 s:WD1"));
        List<Match> matches = register.find(Parts.identity("n1 n5 d3 m4 mac2 s:WD1"),
                MachineIdentity.Policy.MOST, 10);
        assertEquals(1, matches.size());
        Match match = matches.get(0);
        assertEquals(4, match.getFound());
        assertEquals(6, match.getPartsLookedFor());
        assertEquals(parts("n1"), match.getEqual(PartKind.NETWORK_ADDRESS));
        assertEquals(parts("n2"), match.getMissing(PartKind.NETWORK_ADDRESS));
        assertEquals(parts("n5"), match.getAdded(PartKind.NETWORK_ADDRESS));
        assertEquals(parts("d3"), match.getEqual(PartKind.DISK_SERIAL));
        assertEquals(parts("m4"), match.getEqual(PartKind.MACHINE_ID));
        assertEquals(parts("mac1"), match.getMissing(PartKind.MAC));
        assertEquals(parts("mac2"), match.getAdded(PartKind.MAC));
        assertEquals(parts("s:WD1"), match.getEqual(PartKind.DRIVE_SERIAL));
        assertEquals(parts(""), match.getAdded(PartKind.DRIVE_SERIAL));
    }

    private static List<Part> parts(String words) {
        return words.isEmpty() ? new ArrayList<Part>() : Parts.identity(words).getParts();
    }

    @Test
    void anUpdateReplacesThePartsAndKeepsWhenTheMachineWasFirstSeen() throws Exception {
        MachineEntry first = register.add("L1", "host", Parts.identity("n1 n2 d3"));
        clock.millis += 60_000;
        MachineEntry second = register.add("L1", "host", Parts.identity("n1 d4"));
        assertEquals(first.getFirstSeen(), second.getFirstSeen());
        assertEquals(Instant.ofEpochMilli(clock.millis), second.getLastSeen());

        List<MachineEntry> listed = register.list("L1");
        assertEquals(1, listed.size(), "an update adds no machine");
        assertEquals(parts("n1 d4"), listed.get(0).getParts());
        assertEquals(first.getFirstSeen(), listed.get(0).getFirstSeen());
        assertEquals(second.getLastSeen(), listed.get(0).getLastSeen());
        assertTrue(register.find(Parts.identity("n2 d3"), MachineIdentity.Policy.ANY, 10).isEmpty(),
                "the replaced parts find nothing");
        assertEquals(2, database.rows("parts"), "unused parts are deleted");
        assertConsistent();
    }

    @Test
    void removesAMachineOrALicenceAndTheirUnsharedParts() throws Exception {
        register.add("L1", "a", Parts.identity("n1 n2"));
        register.add("L1", "b", Parts.identity("n1 n3"));
        register.add("L2", "c", Parts.identity("n1 n4"));

        assertFalse(register.removeMachine("L1", "nobody"));
        assertFalse(register.removeMachine("L9", "a"));
        assertTrue(register.removeMachine("L1", "a"));
        assertFalse(register.removeMachine("L1", "a"), "a machine is removed once");
        assertEquals(Arrays.asList("b"), machines(register.list("L1")));
        assertConsistent();

        register.add("L1", "a", Parts.identity("n5"));
        assertEquals(2, register.removeLicence("L1"));
        assertEquals(0, register.removeLicence("L1"));
        assertTrue(register.list("L1").isEmpty());
        assertEquals(Arrays.asList("c"), machines(register.list("L2")), "another licence's machines stay");
        assertEquals(parts("n1 n4"), register.list("L2").get(0).getParts());
        assertEquals(2, database.rows("parts"));
        assertConsistent();
    }

    private static List<String> machines(List<MachineEntry> entries) {
        return entries.stream().map(MachineEntry::getMachine).collect(Collectors.toList());
    }

    /** By the characters' codes, as Java orders them, whatever the database's locale would. */
    @Test
    void listsALicencesMachinesByMachineId() throws Exception {
        List<String> ids = Arrays.asList("b", "B", "a", "_x", "A-1", "9", "a.b", "a-b");
        for (int i = 0; i < ids.size(); i++) {
            register.add("L1", ids.get(i), Parts.identity("n" + (i + 1)));
        }
        register.add("L2", "beta", Parts.identity("n99"));
        assertEquals(ids.stream().sorted().collect(Collectors.toList()), machines(register.list("L1")));
        assertTrue(register.list("L3").isEmpty());
        assertEquals(ids.size(), register.removeLicence("L1"));
        assertConsistent();
    }

    @Test
    void clonesArePartsThatMachinesOfDifferentLicencesShare() throws Exception {
        register.add("L1", "a", Parts.identity("m1 d1 n1"));
        register.add("L1", "b", Parts.identity("m2 d1 n2"));
        register.add("L2", "c", Parts.identity("m1 d2 n3"));
        register.add("L3", "d", Parts.identity("m1 d3 n4"));
        register.add("L3", "e", Parts.identity("m3 d4 n4"));

        List<Clone> clones = register.clones(10);
        // d1 is shared within L1 only and n4 within L3 only: neither is a clone.
        assertEquals(1, clones.size());
        assertEquals(Parts.part("m1"), clones.get(0).getPart());
        assertEquals(Arrays.asList("L1/a", "L2/c", "L3/d"), clones.get(0).getMachines().stream()
                .map(m -> m.getLicence() + "/" + m.getMachine()).collect(Collectors.toList()));

        register.add("L2", "f", Parts.identity("n4"));
        register.add("L4", "g", Parts.identity("n4"));
        assertEquals(Arrays.asList(Parts.part("n4"), Parts.part("m1")),
                register.clones(10).stream().map(Clone::getPart).collect(Collectors.toList()),
                "the most widely held first");
        assertEquals(1, register.clones(1).size());
    }

    @Test
    void aBatchAddsEveryMachineAndTheLaterOfTwoRegistrationsWins() throws Exception {
        register.addAll(Arrays.asList(
                new Registration("L1", "a", Parts.identity("n1 n2")),
                new Registration("L1", "b", Parts.identity("n2 n3")),
                new Registration("L1", "a", Parts.identity("n4"))));
        assertEquals(Arrays.asList("a", "b"), machines(register.list("L1")));
        assertEquals(parts("n4"), register.list("L1").get(0).getParts());
        assertConsistent();
    }

    @Test
    void exportAndImportMoveARegisterWhole() throws Exception {
        register.add("L1", "a", Parts.identity("n1 d2 m3 mac4 s:WD1"));
        clock.millis += 1000;
        register.add("L1", "a", Parts.identity("n1 d2 m3 mac4 s:WD2"));
        register.add("L2", "b", Identity.parse(null,
                "05160A7E730B160577626C651C0174601B126E06667B77677664766D626C7E70166A6D611F18781C7876607767776D"
                        + "626C656B65626615616A7867787F020E62717D727D656B65791778717A6877696473786B7A",
                "HWIDSCRAMBLEKEY7XQZ"));
        // Added last, listed first: the export goes by licence and machine id.
        register.add("L0", "z", Parts.identity("n9"));
        StringWriter exported = new StringWriter();
        assertEquals(3, register.exportTo(exported));
        assertTrue(exported.toString().startsWith("{\"licence\":\"L0\",\"machine\":\"z\","), exported.toString());
        Instant firstSeen = register.list("L1").get(0).getFirstSeen();
        List<Part> recordParts = register.list("L2").get(0).getParts();
        register.close();

        // On PostgreSQL the same database, emptied; on SQLite another file.
        Path elsewhere = tempDir.resolve("elsewhere");
        elsewhere.toFile().mkdirs();
        database = RegisterDatabase.fresh(elsewhere);
        register = database.open(clock);
        assertEquals(3, register.importFrom(new StringReader(exported.toString())));
        StringWriter again = new StringWriter();
        register.exportTo(again);
        assertEquals(exported.toString(), again.toString());
        assertEquals(firstSeen, register.list("L1").get(0).getFirstSeen(), "an import keeps the times");
        assertEquals(recordParts, register.list("L2").get(0).getParts());
        assertConsistent();
        // Serials with spaces, an empty one left out, and every byte escaped to ASCII.
        assertTrue(exported.toString().contains("\"serial\":[\"  WD-WCC4N1234567   \",\"9\",\"QM00001\","),
                exported.toString());
        assertTrue(exported.toString().chars().allMatch(c -> c >= 0x20 && c <= 0x7E || c == '\n'));
    }

    @Test
    void aMalformedLineLeavesTheRegisterAsItWas() throws Exception {
        register.add("L0", "kept", Parts.identity("n1"));
        StringBuilder lines = new StringBuilder();
        // More machines than one write takes, so that some were written before the bad line.
        for (int i = 0; i < 2500; i++) {
            lines.append(JsonLines.write(new MachineEntry("L1", "m" + i, 1, 2, parts("n" + (i + 2))))).append('\n');
        }
        lines.append("{\"licence\":\"L1\"}\n");
        IllegalArgumentException refused = assertThrows(IllegalArgumentException.class,
                () -> register.importFrom(new StringReader(lines.toString())));
        assertTrue(refused.getMessage().startsWith("line 2501: "), refused.getMessage());
        assertTrue(register.list("L1").isEmpty());
        assertEquals(Arrays.asList("kept"), machines(register.list("L0")));
        assertEquals(1, database.rows("machines"));
        assertConsistent();
    }

    /** Version 1 of the PostgreSQL tables, whose text had the database's collation. */
    private static final List<String> POSTGRESQL_VERSION_1 = Arrays.asList(
            "CREATE TABLE register_version (version INTEGER NOT NULL)",
            "CREATE TABLE machines (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, licence TEXT NOT NULL,"
                    + " machine TEXT NOT NULL, first_seen BIGINT NOT NULL, last_seen BIGINT NOT NULL,"
                    + " UNIQUE (licence, machine))",
            "CREATE TABLE parts (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, kind SMALLINT NOT NULL,"
                    + " value TEXT NOT NULL, machine_count BIGINT NOT NULL, UNIQUE (kind, value))",
            "CREATE TABLE machine_part (part BIGINT NOT NULL REFERENCES parts (id),"
                    + " machine BIGINT NOT NULL REFERENCES machines (id), PRIMARY KEY (part, machine))",
            "CREATE INDEX machine_part_by_machine ON machine_part (machine, part)");

    @Test
    void migratesAVersion1RegisterAndKeepsItsMachines() throws Exception {
        register.close();
        List<String> ids = Arrays.asList("b", "B", "_x", "a");
        try (java.sql.Connection connection = database.connect();
                java.sql.Statement statement = connection.createStatement()) {
            for (String table : Schema.TABLES) {
                statement.execute("DROP TABLE " + table);
            }
            List<String> version1 = new ArrayList<String>();
            if (database.isPostgresql()) {
                version1.addAll(POSTGRESQL_VERSION_1);
            } else {
                // SQLite's tables did not change from version 1.
                version1.add("CREATE TABLE register_version (version INTEGER NOT NULL)");
                version1.addAll(Dialect.SQLITE.schema());
            }
            for (String create : version1) {
                statement.execute(create);
            }
            statement.execute("INSERT INTO register_version (version) VALUES (1)");
            for (int i = 0; i < ids.size(); i++) {
                statement.execute("INSERT INTO machines (licence, machine, first_seen, last_seen)"
                        + " VALUES ('L1', '" + ids.get(i) + "', 5, 6)");
                statement.execute("INSERT INTO parts (kind, value, machine_count)"
                        + " VALUES (1, '" + Parts.hash(i) + "', 1)");
                statement.execute("INSERT INTO machine_part (part, machine) SELECT p.id, m.id FROM parts p, machines m"
                        + " WHERE p.value = '" + Parts.hash(i) + "' AND m.machine = '" + ids.get(i) + "'");
            }
        }
        register = database.open(clock);
        assertEquals(ids.stream().sorted().collect(Collectors.toList()), machines(register.list("L1")));
        assertEquals(Instant.ofEpochMilli(5), register.list("L1").get(0).getFirstSeen());
        assertEquals(1, register.find(Identity.ofParts(Arrays.asList(Part.of(PartKind.NETWORK_ADDRESS,
                Parts.hash(3)))), MachineIdentity.Policy.ALL, 10).size());
        try (java.sql.Connection connection = database.connect();
                java.sql.Statement statement = connection.createStatement();
                java.sql.ResultSet version = statement.executeQuery("SELECT version FROM register_version")) {
            assertTrue(version.next());
            assertEquals(Schema.VERSION, version.getInt(1));
            assertFalse(version.next());
        }
        assertConsistent();
    }

    /**
     * Licence servers starting at once on a register nobody has opened yet.
     * On SQLite the file at the path must stay the one they opened: a file
     * deleted on the way (the driver tests whether it may create a file by
     * creating and deleting it) leaves a server that opened it with a
     * deleted file, whose journal, named after the path, can empty the new
     * file under the others; that fails one of them only now and then.
     */
    @Test
    void manyFirstOpensOfOneNewDatabaseAllSucceed() throws Exception {
        register.close();
        int servers = 8;
        for (int round = 0; round < 20; round++) {
            Path place = tempDir.resolve("round-" + round);
            Files.createDirectories(place);
            RegisterDatabase fresh = RegisterDatabase.fresh(place);
            try (WatchService watch = place.getFileSystem().newWatchService()) {
                place.register(watch, StandardWatchEventKinds.ENTRY_CREATE, StandardWatchEventKinds.ENTRY_DELETE);
                CyclicBarrier start = new CyclicBarrier(servers);
                ExecutorService pool = Executors.newFixedThreadPool(servers);
                List<Future<Integer>> opened = new ArrayList<Future<Integer>>();
                for (int server = 0; server < servers; server++) {
                    opened.add(pool.submit(() -> {
                        start.await();
                        try (Register first = fresh.open()) {
                            return first.list("L1").size();
                        }
                    }));
                }
                for (Future<Integer> open : opened) {
                    assertEquals(0, open.get(), "round " + round);
                }
                pool.shutdown();
                if (!fresh.isPostgresql()) {
                    List<String> deleted = deletedSoFar(watch, place);
                    assertFalse(deleted.contains("register.db"), "round " + round + ": deleted " + deleted);
                }
            }
        }
        register = database.open(clock);
    }

    /**
     * The names deleted from a watched directory until now. A file made
     * here marks now: the kernel reports one directory's events in order.
     */
    private static List<String> deletedSoFar(WatchService watch, Path directory) throws Exception {
        Path now = Files.createFile(directory.resolve("now")).getFileName();
        List<String> deleted = new ArrayList<String>();
        for (;;) {
            WatchKey key = watch.poll(1, TimeUnit.MINUTES);
            assertNotNull(key, "the directory's events stopped before the mark");
            for (WatchEvent<?> event : key.pollEvents()) {
                assertFalse(event.kind() == StandardWatchEventKinds.OVERFLOW, "events of the directory were lost");
                if (event.kind() == StandardWatchEventKinds.ENTRY_DELETE) {
                    deleted.add(event.context().toString());
                } else if (now.equals(event.context())) {
                    return deleted;
                }
            }
            key.reset();
        }
    }

    @Test
    void reopensItsOwnSchemaAndRefusesANewerOne() throws Exception {
        register.add("L1", "a", Parts.identity("n1"));
        register.close();
        register = database.open(clock);
        assertEquals(1, register.list("L1").size());

        try (java.sql.Connection connection = database.connect();
                java.sql.Statement statement = connection.createStatement()) {
            statement.executeUpdate("UPDATE register_version SET version = " + (Schema.VERSION + 1));
        }
        RegisterException refused = assertThrows(RegisterException.class, () -> database.open());
        assertTrue(refused.getMessage().contains("newer than this library's"), refused.getMessage());
    }
}
