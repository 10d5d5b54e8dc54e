/*
 * Fills an empty register on SQLite with generated machines by set-based
 * SQL, straight into the register's tables: CopyLoad's counterpart, for
 * 10^7 machines, where the library's batch add slows as its indexes
 * outgrow the page cache. The library creates the schema, and every find
 * runs through it on what this wrote.
 */
import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.function.IntFunction;

import org.hwid.register.Part;
import org.hwid.register.Registration;

final class SqliteLoad {

    private SqliteLoad() {
    }

    /**
     * Loads machines 0 to {@code machines - 1} in one transaction: the
     * machines with the ids 1 to N, each machine's parts (from the batches,
     * in the same order) into a temporary table, which is then sorted by
     * part once, by an index. From that index come the dictionary of parts
     * in the order of its unique index and the postings in the order of
     * their primary key, so that both grow at their ends, and every lookup
     * of the join is next to the one before it. The other indexes are made
     * again afterwards.
     */
    static void load(Connection connection, int machines, IntFunction<String> licence, IntFunction<String> machine,
            Iterator<List<Registration>> batches, long now) throws SQLException {
        boolean autoCommit = connection.getAutoCommit();
        try (Statement statement = connection.createStatement()) {
            // Two gigabytes of page cache for the register and for the
            // temporary table, instead of 2 MB each, and four threads for
            // SQLite's sorter: the sorts of 10^7 machines' parts are the
            // load's largest steps.
            statement.execute("PRAGMA cache_size = -2097152");
            statement.execute("PRAGMA temp.cache_size = -2097152");
            statement.execute("PRAGMA threads = 4");
            connection.setAutoCommit(false);
            List<String> indexes = new ArrayList<String>();
            try (ResultSet rows = statement.executeQuery("SELECT name, sql FROM sqlite_master WHERE type = 'index'"
                    + " AND sql IS NOT NULL AND tbl_name IN ('machines', 'parts', 'machine_part')")) {
                while (rows.next()) {
                    indexes.add(rows.getString(1));
                    indexes.add(rows.getString(2));
                }
            }
            for (int i = 0; i < indexes.size(); i += 2) {
                execute(statement, "DROP INDEX " + indexes.get(i));
            }
            try (PreparedStatement insert = connection.prepareStatement(
                    "INSERT INTO machines (id, licence, machine, first_seen, last_seen) VALUES (?, ?, ?, ?, ?)")) {
                for (int i = 0; i < machines; i++) {
                    insert.setLong(1, i + 1);
                    insert.setString(2, licence.apply(i));
                    insert.setString(3, machine.apply(i));
                    insert.setLong(4, now);
                    insert.setLong(5, now);
                    insert.addBatch();
                    if (i % 10_000 == 9_999) {
                        insert.executeBatch();
                    }
                }
                insert.executeBatch();
            }
            execute(statement, "CREATE TEMPORARY TABLE bench_postings (machine INTEGER, kind INTEGER, value TEXT)");
            try (PreparedStatement insert = connection.prepareStatement("INSERT INTO bench_postings VALUES (?, ?, ?)")) {
                long id = 0;
                while (batches.hasNext()) {
                    for (Registration registration : batches.next()) {
                        id++;
                        for (Part part : registration.getIdentity().getParts()) {
                            insert.setLong(1, id);
                            insert.setInt(2, part.getKind().code());
                            insert.setString(3, part.getValue());
                            insert.addBatch();
                        }
                    }
                    insert.executeBatch();
                }
            }
            // The postings in the machines' order, looked up one by one in
            // the dictionary's index of 10^7 parts, missed the page cache
            // on nearly every lookup: that join had not ended after 37
            // minutes. Sorted by part first, both sides are read in order.
            execute(statement, "CREATE INDEX temp.bench_postings_by_part ON bench_postings (kind, value, machine)");
            execute(statement, "INSERT INTO parts (kind, value, machine_count) SELECT kind, value, count(*)"
                    + " FROM bench_postings INDEXED BY bench_postings_by_part GROUP BY kind, value ORDER BY kind, value");
            // CROSS JOIN keeps the dictionary the outer loop, in the order of
            // its ids, which is its parts' order: each part's postings are
            // then the next entries of the index above, in the machines'
            // order, which is the postings' primary key.
            execute(statement, "INSERT INTO machine_part (part, machine) SELECT p.id, b.machine"
                    + " FROM parts AS p CROSS JOIN bench_postings AS b INDEXED BY bench_postings_by_part"
                    + " ON b.kind = p.kind AND b.value = p.value ORDER BY p.id, b.machine");
            execute(statement, "DROP TABLE bench_postings");
            for (int i = 1; i < indexes.size(); i += 2) {
                execute(statement, indexes.get(i));
            }
            connection.commit();
        } catch (SQLException | RuntimeException e) {
            connection.rollback();
            throw e;
        } finally {
            connection.setAutoCommit(autoCommit);
            try (Statement statement = connection.createStatement()) {
                // SQLite's defaults, for the full scan that this connection runs later.
                statement.execute("PRAGMA cache_size = -2000");
                statement.execute("PRAGMA threads = 0");
            }
        }
    }

    /** Runs one step of the load, with its time on standard error: at 10^7 machines each takes minutes. */
    private static void execute(Statement statement, String sql) throws SQLException {
        long start = System.nanoTime();
        statement.execute(sql);
        System.err.printf("direct load: %.1f s: %s%n", (System.nanoTime() - start) / 1e9,
                sql.length() > 100 ? sql.substring(0, 100) + "…" : sql);
    }
}
