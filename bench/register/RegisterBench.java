/*
 * The register's benchmark on one database at one size: loads the generated
 * machines through the library's batch add, then times the library's find
 * for four kinds of identity beside two peers that answer the same question
 * without the library's inverted-index probe (a full scan of the postings,
 * and on PostgreSQL a GIN index on an array of parts queried with &&), then
 * adds and updates machines one by one, and measures the size on disk.
 *
 * usage: RegisterBench DATABASE MACHINES [OPTION...]
 *   --user NAME --password-file FILE   PostgreSQL's role and its password
 *   --finds N      finds timed per kind of identity (default 2000)
 *   --scans N      full scans timed per kind (default: fewer as the register grows)
 *   --one-by-one N single adds and single updates timed (default 1000 each)
 *   --seed N       the generator's seed (default 1)
 *   --library-tail N  only the last N machines through the library's batch
 *                  add, the others straight into the tables (CopyLoad on
 *                  PostgreSQL, SqliteLoad on SQLite)
 *
 * A register that already holds exactly MACHINES machines is not loaded again,
 * so that one loaded at 10^7 can be measured more than once.
 *
 * Prints one result a line: "register DB MACHINES METRIC VALUE [UNIT]", which
 * table.sh turns into the results page, and its progress on standard error.
 * Fails if any find, by the library or a peer, misses a machine it must find
 * or the peers' answers differ from the library's.
 */
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.sql.Array;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Properties;
import java.util.Set;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;

import org.hwid.hid.HidRecord;
import org.hwid.hid.MachineIdentity;
import org.hwid.register.Identity;
import org.hwid.register.Match;
import org.hwid.register.Part;
import org.hwid.register.Register;
import org.hwid.register.Registration;

public final class RegisterBench {

    /** Machines per batch add, each batch one transaction. */
    private static final int BATCH = 20_000;
    /** Generator threads: generation is pure CPU, and the machine is shared. */
    private static final int GENERATORS = 4;
    /** At most this many matches per find, the command's default. */
    private static final int LIMIT = 20;
    private static final MachineIdentity.Policy POLICY = MachineIdentity.Policy.MOST;

    /** The four kinds of identity looked for. */
    private enum Query {
        ON_FILE("on file"), CHANGED("one or two parts changed"), UNKNOWN("not on file"),
        IMAGE("not on file, of the largest shared image");

        final String label;

        Query(String label) {
            this.label = label;
        }
    }

    /** One identity to look for, and the machine on file it must find (or none). */
    private static final class Lookup {
        final Query query;
        final Identity identity;
        final String licence;
        final String machine;
        final boolean mustFind;
        long postingsProbed;

        Lookup(Query query, Identity identity, String licence, String machine, boolean mustFind) {
            this.query = query;
            this.identity = identity;
            this.licence = licence;
            this.machine = machine;
            this.mustFind = mustFind;
        }
    }

    private final String database;
    private final String dbName;
    private final int machines;
    private final RegisterData data;
    private final Register register;
    private final Connection sql;
    private final boolean postgres;
    private int[] licences;

    private RegisterBench(String database, String user, char[] password, int machines, long seed) throws Exception {
        this.database = database;
        this.postgres = database.startsWith("jdbc:postgresql:");
        this.dbName = postgres ? "postgresql" : "sqlite";
        this.machines = machines;
        this.data = new RegisterData(seed, machines);
        this.register = user == null ? Register.open(database) : Register.open(database, user, password);
        Properties properties = new Properties();
        if (user != null) {
            properties.setProperty("user", user);
            properties.setProperty("password", new String(password));
        }
        // A plain JDBC connection of its own, for the peers and the counts.
        this.sql = DriverManager.getConnection(database.startsWith("jdbc:") ? database : "jdbc:sqlite:" + database,
                properties);
    }

    public static void main(String[] args) throws Exception {
        if (args.length < 2) {
            System.err.println("usage: RegisterBench DATABASE MACHINES [--user NAME --password-file FILE]"
                    + " [--finds N] [--scans N] [--one-by-one N] [--seed N] [--library-tail N]");
            System.exit(2);
        }
        String database = args[0];
        int machines = Integer.parseInt(args[1]);
        String user = null;
        char[] password = null;
        int finds = 2000;
        int scans = (int) Math.max(5, Math.min(200, 20_000_000L / machines));
        int oneByOne = 1000;
        long seed = 1;
        int libraryTail = machines;
        for (int i = 2; i < args.length; i += 2) {
            String value = args[i + 1];
            switch (args[i]) {
                case "--user": user = value; break;
                case "--password-file":
                    password = new String(Files.readAllBytes(Paths.get(value)), StandardCharsets.UTF_8).trim()
                            .toCharArray();
                    break;
                case "--finds": finds = Integer.parseInt(value); break;
                case "--scans": scans = Integer.parseInt(value); break;
                case "--one-by-one": oneByOne = Integer.parseInt(value); break;
                case "--seed": seed = Long.parseLong(value); break;
                case "--library-tail": libraryTail = Integer.parseInt(value); break;
                default: throw new IllegalArgumentException("unknown option " + args[i]);
            }
        }
        RegisterBench bench = new RegisterBench(database, user, password, machines, seed);
        try {
            bench.run(finds, scans, oneByOne, libraryTail);
        } finally {
            bench.register.close();
            bench.sql.close();
        }
    }

    private void run(int finds, int scans, int oneByOne, int libraryTail) throws Exception {
        try (Statement statement = sql.createStatement();
                ResultSet row = statement.executeQuery(postgres ? "SHOW server_version" : "SELECT sqlite_version()")) {
            row.next();
            System.out.printf("register %s %d version %s%n", dbName, machines, row.getString(1).split(" ")[0]);
        }
        result("load.start", loadAverage(), "");
        licences = data.licences();
        load(machines - Math.min(machines, libraryTail));
        if (postgres) {
            // What autovacuum does on its own soon after a bulk load, done
            // now so that every run plans its queries on fresh statistics.
            try (Statement statement = sql.createStatement()) {
                statement.execute("VACUUM ANALYZE");
            }
        }
        measureSize();
        List<Lookup> lookups = lookups(finds);
        countPostings(lookups);
        // A first pass reads the pages the finds need, as a licence server's
        // register that has run a while would have them cached.
        timeFinds(lookups, false);
        timeFinds(lookups, true);
        List<Lookup> scanned = sample(lookups, scans);
        timeScans(scanned);
        if (postgres) {
            timeGin(lookups);
        }
        timeOneByOne(oneByOne);
        result("load.end", loadAverage(), "");
    }

    /** The one-minute load average: what else ran on the machine. */
    private static double loadAverage() throws java.io.IOException {
        return Double.parseDouble(new String(Files.readAllBytes(Paths.get("/proc/loadavg")), StandardCharsets.US_ASCII)
                .split(" ")[0]);
    }

    // ---- loading ----

    /**
     * Loads the register: machines from {@code copied} on through the
     * library's batch add, those before straight into its tables.
     */
    private void load(int copied) throws Exception {
        long onFile = count("SELECT count(*) FROM machines");
        if (onFile == machines) {
            progress("the register holds %d machines already: not loaded again", onFile);
            return;
        }
        if (onFile != 0) {
            throw new IllegalStateException(database + " holds " + onFile + " machines, neither none nor " + machines);
        }
        ExecutorService generators = Executors.newFixedThreadPool(GENERATORS);
        try {
            if (copied > 0) {
                long start = System.nanoTime();
                if (postgres) {
                    CopyLoad.load(sql, copied, i -> RegisterData.licenceName(licences[i]), RegisterData::machineName,
                            batches(generators, 0, copied), System.currentTimeMillis());
                } else {
                    SqliteLoad.load(sql, copied, i -> RegisterData.licenceName(licences[i]), RegisterData::machineName,
                            batches(generators, 0, copied), System.currentTimeMillis());
                }
                result("copy.rate", copied * 1e9 / (System.nanoTime() - start), "machines/s");
                result("copy.machines", copied, "");
                checkCounts();
                if (postgres) {
                    try (Statement statement = sql.createStatement()) {
                        statement.execute("VACUUM ANALYZE");
                    }
                }
            }
            long inLibrary = 0;
            long start = System.nanoTime();
            int done = copied;
            for (java.util.Iterator<List<Registration>> batches = batches(generators, copied, machines);
                    batches.hasNext(); ) {
                List<Registration> batch = batches.next();
                long before = System.nanoTime();
                register.addAll(batch);
                inLibrary += System.nanoTime() - before;
                done += batch.size();
                if ((done / BATCH) % 50 == 0) {
                    progress("%d machines on file, %.0f a second in the library", done,
                            (done - copied) * 1e9 / inLibrary);
                }
            }
            result("bulk.rate", (machines - copied) * 1e9 / inLibrary, "machines/s");
            result("bulk.machines", machines - copied, "");
            result("bulk.wall-seconds", (System.nanoTime() - start) / 1e9, "s");
        } finally {
            generators.shutdownNow();
        }
    }

    /**
     * The registrations of machines {@code from} to {@code to - 1} in batches,
     * in order, each made on the generator threads a few batches ahead of
     * its use.
     */
    private java.util.Iterator<List<Registration>> batches(ExecutorService generators, int from, int to) {
        return new java.util.Iterator<List<Registration>>() {
            private final ArrayDeque<Future<List<Registration>>> ahead = new ArrayDeque<Future<List<Registration>>>();
            private int next = from;

            @Override
            public boolean hasNext() {
                fill();
                return !ahead.isEmpty();
            }

            @Override
            public List<Registration> next() {
                fill();
                try {
                    return ahead.remove().get();
                } catch (InterruptedException | java.util.concurrent.ExecutionException e) {
                    throw new IllegalStateException("generating machines failed", e);
                }
            }

            private void fill() {
                while (next < to && ahead.size() < 2 * GENERATORS) {
                    final int first = next;
                    final int end = Math.min(to, next + BATCH);
                    ahead.add(generators.submit(() -> registrations(first, end)));
                    next = end;
                }
            }
        };
    }

    private List<Registration> registrations(int from, int to) {
        List<Registration> batch = new ArrayList<Registration>(to - from);
        for (int i = from; i < to; i++) {
            batch.add(new Registration(RegisterData.licenceName(licences[i]), RegisterData.machineName(i),
                    identity(data.machine(i))));
        }
        return batch;
    }

    private static Identity identity(RegisterData.Sent sent) {
        HidRecord record = sent.record == null ? null : HidRecord.decode(sent.record, RegisterData.SCRAMBLE_KEY);
        return Identity.of(sent.identity, record);
    }

    /**
     * Fails unless every part's count is the number of its postings and
     * every part has postings: what the library's writes keep, so that its
     * finds and later writes meet the tables they expect.
     */
    private void checkCounts() throws SQLException {
        // Two lookups by key rather than one FULL JOIN, which SQLite runs
        // as a loop over both tables.
        long wrong = count("SELECT count(*) FROM parts AS p WHERE p.machine_count = 0"
                + " OR p.machine_count <> (SELECT count(*) FROM machine_part AS mp WHERE mp.part = p.id)")
                + count("SELECT count(*) FROM machine_part AS mp"
                + " WHERE NOT EXISTS (SELECT 1 FROM parts AS p WHERE p.id = mp.part)");
        if (wrong != 0) {
            throw new IllegalStateException(wrong + " parts whose counts are not their postings'");
        }
    }

    // ---- the identities looked for ----

    private List<Lookup> lookups(int perQuery) {
        List<Lookup> lookups = new ArrayList<Lookup>();
        java.util.SplittableRandom random = new java.util.SplittableRandom(0x66696E6473L);
        for (int i = 0; i < perQuery; i++) {
            int index = random.nextInt(machines);
            String licence = RegisterData.licenceName(licences[index]);
            String name = RegisterData.machineName(index);
            lookups.add(new Lookup(Query.ON_FILE, identity(data.machine(index)), licence, name, true));
            int other = random.nextInt(machines);
            Identity original = identity(data.machine(other));
            Identity changed = identity(data.changed(other, 1 + (i & 1), i));
            lookups.add(new Lookup(Query.CHANGED, changed, RegisterData.licenceName(licences[other]),
                    RegisterData.machineName(other), 2 * common(original, changed) > changed.getParts().size()));
            lookups.add(new Lookup(Query.UNKNOWN, identity(data.unknown(i)), null, null, false));
            lookups.add(new Lookup(Query.IMAGE, identity(data.unknownOfLargestImage(i)), null, null, false));
        }
        return lookups;
    }

    private static int common(Identity a, Identity b) {
        Set<Part> parts = new HashSet<Part>(a.getParts());
        int common = 0;
        for (Part part : b.getParts()) {
            if (parts.contains(part)) {
                common++;
            }
        }
        return common;
    }

    /** The least number of parts that "most" asks for: more than half. */
    private static int required(int parts) {
        return parts / 2 + 1;
    }

    private static List<Lookup> sample(List<Lookup> lookups, int perQuery) {
        List<Lookup> sample = new ArrayList<Lookup>();
        int[] taken = new int[Query.values().length];
        for (Lookup lookup : lookups) {
            if (taken[lookup.query.ordinal()]++ < perQuery) {
                sample.add(lookup);
            }
        }
        return sample;
    }

    /**
     * How many postings the library's probe reads for each identity: the
     * machine counts of its n - k + 1 rarest parts, the figure that says why
     * a find is slow.
     */
    private void countPostings(List<Lookup> lookups) throws SQLException {
        try (PreparedStatement statement = sql.prepareStatement(
                "SELECT machine_count FROM parts WHERE kind = ? AND value = ?")) {
            for (Lookup lookup : lookups) {
                List<Part> parts = lookup.identity.getParts();
                long[] counts = new long[parts.size()];
                for (int i = 0; i < parts.size(); i++) {
                    statement.setInt(1, parts.get(i).getKind().code());
                    statement.setString(2, parts.get(i).getValue());
                    try (ResultSet row = statement.executeQuery()) {
                        counts[i] = row.next() ? row.getLong(1) : 0;
                    }
                }
                Arrays.sort(counts);
                int probed = parts.size() - required(parts.size()) + 1;
                for (int i = 0; i < probed; i++) {
                    lookup.postingsProbed += counts[i];
                }
            }
        }
        for (Query query : Query.values()) {
            List<Long> probed = new ArrayList<Long>();
            for (Lookup lookup : lookups) {
                if (lookup.query == query) {
                    probed.add(lookup.postingsProbed);
                }
            }
            Collections.sort(probed);
            result("probed." + key(query) + ".p50", probed.get(percentileIndex(probed.size(), 0.50)), "");
            result("probed." + key(query) + ".p99", probed.get(percentileIndex(probed.size(), 0.99)), "");
            result("probed." + key(query) + ".max", probed.get(probed.size() - 1), "");
        }
    }

    // ---- the library's find ----

    private void timeFinds(List<Lookup> lookups, boolean report) throws Exception {
        long[][] times = new long[Query.values().length][lookups.size() / Query.values().length];
        int[] taken = new int[Query.values().length];
        for (Lookup lookup : lookups) {
            long before = System.nanoTime();
            List<Match> matches = register.find(lookup.identity, POLICY, LIMIT);
            long elapsed = System.nanoTime() - before;
            times[lookup.query.ordinal()][taken[lookup.query.ordinal()]++] = elapsed;
            check("the library", lookup, names(matches));
        }
        if (report) {
            for (Query query : Query.values()) {
                reportTimes("find." + key(query), times[query.ordinal()]);
            }
        }
    }

    private static List<String> names(List<Match> matches) {
        List<String> names = new ArrayList<String>();
        for (Match match : matches) {
            names.add(match.getMachine().getLicence() + " " + match.getMachine().getMachine() + " " + match.getFound());
        }
        return names;
    }

    private static void check(String who, Lookup lookup, List<String> found) {
        if (!lookup.mustFind) {
            return;
        }
        String prefix = lookup.licence + " " + lookup.machine + " ";
        for (String name : found) {
            if (name.startsWith(prefix)) {
                return;
            }
        }
        // A machine with more than LIMIT better matches may be cut off; with
        // this data none has, so a miss is a wrong answer.
        throw new IllegalStateException(who + " missed " + lookup.licence + " " + lookup.machine + " ("
                + lookup.query.label + "): found " + found);
    }

    // ---- the peers ----

    /** Sets a statement's parameters for one lookup. */
    private interface Binder {
        void bind(PreparedStatement statement, Lookup lookup) throws SQLException;
    }

    /**
     * Times a peer's query for every lookup and checks that it gives the
     * library's answer; the plan of its first lookup of the largest image
     * goes to the progress output.
     */
    private void timePeer(String who, String metric, Connection connection, String statementText, Binder binder,
            List<Lookup> lookups, int passes) throws Exception {
        for (Lookup lookup : lookups) {
            if (lookup.query == Query.IMAGE) {
                explain(who, connection, statementText, binder, lookup);
                break;
            }
        }
        long[][] times = new long[Query.values().length][lookups.size() / Query.values().length];
        int[] taken = new int[Query.values().length];
        try (PreparedStatement statement = connection.prepareStatement(statementText)) {
            // Every pass but the last warms up, as the library's first pass does.
            for (int pass = 1; pass < passes; pass++) {
                for (Lookup lookup : lookups) {
                    binder.bind(statement, lookup);
                    try (ResultSet rows = statement.executeQuery()) {
                        while (rows.next()) {
                            rows.getString(1);
                        }
                    }
                }
            }
            for (Lookup lookup : lookups) {
                long before = System.nanoTime();
                binder.bind(statement, lookup);
                List<String> found = new ArrayList<String>();
                try (ResultSet rows = statement.executeQuery()) {
                    while (rows.next()) {
                        found.add(rows.getString(1) + " " + rows.getString(2) + " " + rows.getInt(3));
                    }
                }
                long elapsed = System.nanoTime() - before;
                times[lookup.query.ordinal()][taken[lookup.query.ordinal()]++] = elapsed;
                check(who, lookup, found);
                List<String> library = names(register.find(lookup.identity, POLICY, LIMIT));
                if (!library.equals(found)) {
                    throw new IllegalStateException(who + " and the library disagree (" + lookup.query.label
                            + "): " + found + " against " + library);
                }
            }
        }
        for (Query query : Query.values()) {
            reportTimes(metric + "." + key(query), times[query.ordinal()]);
        }
    }

    /**
     * The full scan: every posting read and counted by machine, the
     * identity's parts found through the dictionary of parts as the library
     * finds them, but no index used for the postings: "+part" is an
     * expression, which neither database matches to an index.
     */
    private void timeScans(List<Lookup> lookups) throws Exception {
        String parts = String.join(" OR ", Collections.nCopies(RegisterData.MAX_PARTS, "(kind = ? AND value = ?)"));
        String query = "SELECT m.licence, m.machine, c.found FROM (SELECT machine, count(*) AS found"
                + " FROM machine_part WHERE +part IN (SELECT id FROM parts WHERE " + parts + ")"
                + " GROUP BY machine) AS c"
                + " JOIN machines AS m ON m.id = c.machine WHERE c.found >= ?"
                + " ORDER BY c.found DESC, m.licence, m.machine LIMIT " + LIMIT;
        Binder binder = (statement, lookup) -> {
            List<Part> identity = lookup.identity.getParts();
            for (int i = 0; i < RegisterData.MAX_PARTS; i++) {
                // Slots beyond the identity's parts repeat its first part.
                Part part = identity.get(i < identity.size() ? i : 0);
                statement.setInt(2 * i + 1, part.getKind().code());
                statement.setString(2 * i + 2, part.getValue());
            }
            statement.setInt(2 * RegisterData.MAX_PARTS + 1, required(identity.size()));
        };
        // One pass: a scan reads everything anyway, and at 10^7 it takes seconds.
        timePeer("the full scan", "scan", sql, query, binder, lookups, 1);
    }

    /**
     * PostgreSQL's own answer: a table of one row per machine with an array of
     * its parts ("kind:value"), a GIN index on the array, and &&, which
     * finds every machine that shares any part; the count of parts in common
     * and the policy are then applied by the same query.
     */
    private void timeGin(List<Lookup> lookups) throws Exception {
        long before = System.nanoTime();
        try (Statement statement = sql.createStatement()) {
            statement.execute("DROP TABLE IF EXISTS bench_gin_machines");
            statement.execute("CREATE TABLE bench_gin_machines AS SELECT m.id, m.licence, m.machine,"
                    + " array_agg(p.kind || ':' || p.value ORDER BY p.kind, p.value) AS parts"
                    + " FROM machines AS m JOIN machine_part AS mp ON mp.machine = m.id"
                    + " JOIN parts AS p ON p.id = mp.part GROUP BY m.id");
            statement.execute("CREATE INDEX bench_gin_machines_parts ON bench_gin_machines USING gin (parts)");
            statement.execute("VACUUM ANALYZE bench_gin_machines");
        }
        result("gin.build-seconds", (System.nanoTime() - before) / 1e9, "s");
        result("gin.bytes-per-machine", count("SELECT pg_total_relation_size('bench_gin_machines')")
                / (double) machines, "B");
        String query = "SELECT licence, machine, found FROM (SELECT licence, machine,"
                + " (SELECT count(*) FROM unnest(parts) AS part WHERE part = ANY (?)) AS found"
                + " FROM bench_gin_machines WHERE parts && ?) AS c WHERE found >= ?"
                + " ORDER BY found DESC, licence, machine LIMIT " + LIMIT;
        Binder binder = (statement, lookup) -> {
            List<String> parts = new ArrayList<String>();
            for (Part part : lookup.identity.getParts()) {
                parts.add(part.getKind().code() + ":" + part.getValue());
            }
            Array array = sql.createArrayOf("text", parts.toArray());
            statement.setArray(1, array);
            statement.setArray(2, array);
            statement.setInt(3, required(parts.size()));
        };
        timePeer("the GIN index", "gin", sql, query, binder, lookups, 2);
    }

    private void explain(String who, Connection connection, String query, Binder binder, Lookup lookup)
            throws SQLException {
        try (PreparedStatement statement = connection.prepareStatement(
                (postgres ? "EXPLAIN (COSTS OFF) " : "EXPLAIN QUERY PLAN ") + query)) {
            binder.bind(statement, lookup);
            StringBuilder plan = new StringBuilder();
            try (ResultSet rows = statement.executeQuery()) {
                while (rows.next()) {
                    String line = rows.getString(postgres ? 1 : 4);
                    // The parts, written out in the plan, would fill screens.
                    plan.append("\n  ").append(line.length() > 120 ? line.substring(0, 120) + "…" : line);
                }
            }
            progress("the plan of %s:%s", who, plan);
        }
    }

    // ---- one by one ----

    /**
     * Single adds, each its own transaction as a licence server makes one on
     * an activation: new machines under new licences, and updates of machines
     * on file whose network card or disk was replaced. Afterwards, untimed,
     * the new machines are removed and the updated ones given back their
     * identities, so that the register is as loaded for the next run.
     */
    private void timeOneByOne(int count) throws Exception {
        long[] adds = new long[count];
        long[] updates = new long[count];
        int[] updated = new int[count];
        java.util.SplittableRandom random = new java.util.SplittableRandom(0x6F6E65L);
        for (int i = 0; i < count; i++) {
            int fresh = machines + i;
            Identity identity = identity(data.machine(fresh));
            long before = System.nanoTime();
            register.add(newLicence(i), RegisterData.machineName(fresh), identity);
            adds[i] = System.nanoTime() - before;

            updated[i] = random.nextInt(machines);
            Identity changed = identity(data.changed(updated[i], 1, 1_000_000 + i));
            before = System.nanoTime();
            register.add(RegisterData.licenceName(licences[updated[i]]), RegisterData.machineName(updated[i]), changed);
            updates[i] = System.nanoTime() - before;
        }
        reportTimes("add-one.new", adds);
        reportTimes("add-one.update", updates);
        result("add-one.new.rate", count * 1e9 / Arrays.stream(adds).sum(), "machines/s");
        result("add-one.update.rate", count * 1e9 / Arrays.stream(updates).sum(), "machines/s");
        for (int i = 0; i < count; i++) {
            register.removeLicence(newLicence(i));
            register.add(RegisterData.licenceName(licences[updated[i]]), RegisterData.machineName(updated[i]),
                    identity(data.machine(updated[i])));
        }
    }

    private static String newLicence(int i) {
        return "LIC-NEW-" + i;
    }

    // ---- size ----

    private void measureSize() throws SQLException {
        long postings = count("SELECT count(*) FROM machine_part");
        result("size.postings-per-machine", postings / (double) machines, "");
        result("size.distinct-parts", count("SELECT count(*) FROM parts"), "");
        long bytes;
        if (postgres) {
            bytes = count("SELECT pg_total_relation_size('machines') + pg_total_relation_size('parts')"
                    + " + pg_total_relation_size('machine_part')");
        } else {
            try (Statement statement = sql.createStatement()) {
                statement.execute("PRAGMA wal_checkpoint(TRUNCATE)");
            }
            String file = database.startsWith("jdbc:sqlite:") ? database.substring("jdbc:sqlite:".length()) : database;
            bytes = new File(file).length() + new File(file + "-wal").length();
        }
        result("size.bytes-per-machine", bytes / (double) machines, "B");
        result("size.bytes", bytes, "B");
    }

    // ---- helpers ----

    private long count(String query) throws SQLException {
        try (Statement statement = sql.createStatement(); ResultSet row = statement.executeQuery(query)) {
            row.next();
            return row.getLong(1);
        }
    }

    private void reportTimes(String metric, long[] nanos) {
        long[] sorted = nanos.clone();
        Arrays.sort(sorted);
        result(metric + ".p50", sorted[percentileIndex(sorted.length, 0.50)] / 1e3, "us");
        result(metric + ".p99", sorted[percentileIndex(sorted.length, 0.99)] / 1e3, "us");
        result(metric + ".count", sorted.length, "");
    }

    /** The nearest-rank percentile's index in a sorted array of n. */
    private static int percentileIndex(int n, double p) {
        return Math.max(0, (int) Math.ceil(p * n) - 1);
    }

    private static String key(Query query) {
        return query.name().toLowerCase(Locale.ROOT).replace('_', '-');
    }

    private void result(String metric, double value, String unit) {
        System.out.printf(Locale.ROOT, "register %s %d %s %.3f%s%n", dbName, machines, metric, value,
                unit.isEmpty() ? "" : " " + unit);
        System.out.flush();
    }

    private static void progress(String format, Object... args) {
        System.err.printf(Locale.ROOT, "register-bench: " + format + "%n", args);
    }
}
