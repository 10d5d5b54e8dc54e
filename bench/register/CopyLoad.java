/*
 * Fills an empty register on PostgreSQL with generated machines by COPY and
 * set-based SQL, straight into the register's tables: the path for 10^7
 * machines, where the library's batch add (a few round trips a machine)
 * would take hours. Nothing but the bulk load goes around the library: it
 * creates the schema, and every find runs through it on what this wrote.
 */
import java.io.IOException;
import java.io.Writer;
import java.sql.Connection;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.function.IntFunction;

import org.hwid.register.Part;
import org.hwid.register.Registration;
import org.postgresql.PGConnection;
import org.postgresql.copy.CopyManager;
import org.postgresql.copy.PGCopyOutputStream;

final class CopyLoad {


    private CopyLoad() {
    }

    /**
     * Loads machines 0 to {@code machines - 1} in one transaction: the
     * machines with the ids 1 to N, then each machine's parts (from the
     * batches, in the same order) into a table of its own, then the
     * dictionary of parts with their counts and the postings from it, each
     * by one statement.
     */
    static void load(Connection connection, int machines, IntFunction<String> licence, IntFunction<String> machine,
            Iterator<List<Registration>> batches, long now) throws SQLException, IOException {
        boolean autoCommit = connection.getAutoCommit();
        connection.setAutoCommit(false);
        try (Statement statement = connection.createStatement()) {
            // Sorts and hashes of 10^8 rows in memory rather than in many
            // small spills, for this transaction only.
            execute(statement, "SET LOCAL work_mem = '1GB'");
            execute(statement, "SET LOCAL maintenance_work_mem = '2GB'");
            List<String> restore = dropConstraintsAndIndexes(statement);
            // The tables are empty; emptied again in this transaction, they
            // get new files, whose rows a server at wal_level minimal writes
            // once, not twice (table and WAL).
            execute(statement, "TRUNCATE machines, parts, machine_part");
            // Unlogged rather than temporary: a temporary table lives in the
            // connection's few megabytes of local buffers.
            execute(statement, "CREATE UNLOGGED TABLE bench_postings (machine BIGINT, kind SMALLINT, value TEXT)");
            CopyManager copy = connection.unwrap(PGConnection.class).getCopyAPI();
            try (Writer machinesOut = writer(copy, "COPY machines (id, licence, machine, first_seen, last_seen)"
                    + " FROM STDIN")) {
                for (int i = 0; i < machines; i++) {
                    machinesOut.write((i + 1) + "\t" + licence.apply(i) + "\t" + machine.apply(i) + "\t" + now
                            + "\t" + now + "\n");
                }
            }
            try (Writer postingsOut = writer(copy, "COPY bench_postings FROM STDIN")) {
                int id = 0;
                while (batches.hasNext()) {
                    for (Registration registration : batches.next()) {
                        id++;
                        for (Part part : registration.getIdentity().getParts()) {
                            // No value holds a tab, a newline or a backslash:
                            // hashes are base32, MACs hexadecimal with colons,
                            // and the generated serials letters and digits.
                            postingsOut.write(id + "\t" + part.getKind().code() + "\t" + part.getValue() + "\n");
                        }
                    }
                }
            }
            // Statistics, so that the planner hashes rather than guesses.
            execute(statement, "ANALYZE bench_postings");
            execute(statement, "INSERT INTO parts (id, kind, value, machine_count) OVERRIDING SYSTEM VALUE"
                    + " SELECT row_number() OVER (), kind, value, holders"
                    + " FROM (SELECT kind, value, count(*) AS holders FROM bench_postings GROUP BY kind, value) AS p");
            execute(statement, "ANALYZE parts");
            execute(statement, "INSERT INTO machine_part (part, machine)"
                    + " SELECT p.id, b.machine FROM bench_postings AS b JOIN parts AS p USING (kind, value)");
            execute(statement, "DROP TABLE bench_postings");
            for (String sql : restore) {
                execute(statement, sql);
            }
            execute(statement, "SELECT setval(pg_get_serial_sequence('machines', 'id'), " + Math.max(1, machines) + ")");
            execute(statement, "SELECT setval(pg_get_serial_sequence('parts', 'id'),"
                    + " (SELECT coalesce(max(id), 1) FROM parts))");
            connection.commit();
        } catch (SQLException | IOException | RuntimeException e) {
            connection.rollback();
            throw e;
        } finally {
            connection.setAutoCommit(autoCommit);
        }
    }

    /**
     * Drops the keys, foreign keys and indexes of the register's tables, as
     * PostgreSQL's manual advises for a bulk load: built once at the end
     * and checked in one pass, they cost minutes where kept up row by row
     * they cost hours. They are read from the catalogue, so that this
     * follows the library's schema whatever it holds.
     *
     * @return the statements that make them again, in an order that works
     */
    private static List<String> dropConstraintsAndIndexes(Statement statement) throws SQLException {
        String tables = "('machines'::regclass, 'parts'::regclass, 'machine_part'::regclass)";
        List<String> drop = new ArrayList<String>();
        List<String> keys = new ArrayList<String>();
        List<String> foreignKeys = new ArrayList<String>();
        List<String> indexes = new ArrayList<String>();
        try (ResultSet rows = statement.executeQuery("SELECT conrelid::regclass, conname, contype,"
                + " pg_get_constraintdef(oid) FROM pg_constraint WHERE conrelid IN " + tables
                + " AND contype IN ('p', 'u', 'f') ORDER BY contype = 'f' DESC")) {
            while (rows.next()) {
                String table = rows.getString(1);
                String name = rows.getString(2);
                drop.add("ALTER TABLE " + table + " DROP CONSTRAINT " + name);
                String add = "ALTER TABLE " + table + " ADD CONSTRAINT " + name + " " + rows.getString(4);
                (rows.getString(3).equals("f") ? foreignKeys : keys).add(add);
            }
        }
        try (ResultSet rows = statement.executeQuery("SELECT i.indexrelid::regclass, pg_get_indexdef(i.indexrelid)"
                + " FROM pg_index AS i WHERE i.indrelid IN " + tables
                + " AND NOT EXISTS (SELECT 1 FROM pg_constraint AS c WHERE c.conindid = i.indexrelid)")) {
            while (rows.next()) {
                drop.add("DROP INDEX " + rows.getString(1));
                indexes.add(rows.getString(2));
            }
        }
        for (String sql : drop) {
            execute(statement, sql);
        }
        List<String> restore = new ArrayList<String>(keys);
        restore.addAll(indexes);
        restore.addAll(foreignKeys);
        return restore;
    }

    /** Runs one step of the load, with its time on standard error: at 10^7 machines each takes minutes. */
    private static void execute(Statement statement, String sql) throws SQLException {
        long start = System.nanoTime();
        statement.execute(sql);
        System.err.printf("copy load: %.1f s: %s%n", (System.nanoTime() - start) / 1e9,
                sql.length() > 100 ? sql.substring(0, 100) + "…" : sql);
    }

    private static Writer writer(CopyManager copy, String sql) throws SQLException {
        return new java.io.BufferedWriter(new java.io.OutputStreamWriter(new PGCopyOutputStream(copy.copyIn(sql)),
                java.nio.charset.StandardCharsets.UTF_8), 1 << 16);
    }
}
