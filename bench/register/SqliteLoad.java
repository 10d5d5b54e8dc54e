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
     * in the same order) into a temporary table, then the dictionary of
     * parts in the order of its unique index and the postings in the order
     * of their primary key, so that both indexes grow at their ends. The
     * other indexes are made again afterwards.
     */
    static void load(Connection connection, int machines, IntFunction<String> licence, IntFunction<String> machine,
            Iterator<List<Registration>> batches, long now) throws SQLException {
        boolean autoCommit = connection.getAutoCommit();
        try (Statement statement = connection.createStatement()) {
            // A gigabyte of page cache for this connection, instead of 2 MB,
            // for the join's lookups in the dictionary of parts.
            statement.execute("PRAGMA cache_size = -1048576");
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
            execute(statement, "INSERT INTO parts (kind, value, machine_count) SELECT kind, value, count(*)"
                    + " FROM bench_postings GROUP BY kind, value ORDER BY kind, value");
            // CROSS JOIN keeps the postings the outer loop, each looked up in
            // the dictionary's index: with a plain JOIN, SQLite walks the
            // parts in the order asked for and scans the postings for each.
            execute(statement, "INSERT INTO machine_part (part, machine) SELECT p.id, b.machine"
                    + " FROM bench_postings AS b CROSS JOIN parts AS p ON p.kind = b.kind AND p.value = b.value"
                    + " ORDER BY p.id, b.machine");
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
                // SQLite's default, for the full scan that this connection runs later.
                statement.execute("PRAGMA cache_size = -2000");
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
