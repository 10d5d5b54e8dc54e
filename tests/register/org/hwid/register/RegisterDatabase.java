package org.hwid.register;

import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.List;

/**
 * The database a register test runs against. The harness names it with the
 * system property hwid.register.database, a JDBC URL of a database the test
 * may empty (PostgreSQL: a cluster the tier starts itself); without it each
 * case gets an SQLite file of its own in its temporary directory, named by
 * its path as a user would name it.
 */
final class RegisterDatabase {

    static final String PROPERTY = "hwid.register.database";

    private RegisterDatabase() {
    }

    /** @return the database for one case, without any of the register's tables */
    static String fresh(Path tempDir) throws SQLException {
        String url = System.getProperty(PROPERTY);
        if (url == null || url.isEmpty()) {
            return tempDir.resolve("register.db").toString();
        }
        try (Connection connection = DriverManager.getConnection(url);
                Statement statement = connection.createStatement()) {
            for (String table : Schema.TABLES) {
                statement.execute("DROP TABLE IF EXISTS " + table);
            }
        }
        return url;
    }

    /** @return the JDBC URL of a database that fresh() gave */
    static String url(String database) {
        return database.startsWith("jdbc:") ? database : "jdbc:sqlite:" + database;
    }

    /**
     * What must hold after every committed change: each part's count is the
     * number of its postings and at least one, and every machine holds a part.
     *
     * @return the rules broken, empty if none
     */
    static List<String> brokenInvariants(String database) throws SQLException {
        List<String> broken = new ArrayList<String>();
        try (Connection connection = DriverManager.getConnection(url(database));
                Statement statement = connection.createStatement()) {
            try (ResultSet rows = statement.executeQuery("SELECT p.kind, p.value, p.machine_count,"
                    + " (SELECT COUNT(*) FROM machine_part mp WHERE mp.part = p.id) FROM parts p")) {
                while (rows.next()) {
                    if (rows.getLong(3) != rows.getLong(4) || rows.getLong(3) < 1) {
                        broken.add("part " + rows.getInt(1) + ":" + rows.getString(2) + " counts "
                                + rows.getLong(3) + " machines but has " + rows.getLong(4) + " postings");
                    }
                }
            }
            try (ResultSet rows = statement.executeQuery("SELECT licence, machine FROM machines m"
                    + " WHERE NOT EXISTS (SELECT 1 FROM machine_part mp WHERE mp.machine = m.id)")) {
                while (rows.next()) {
                    broken.add("machine " + rows.getString(1) + "/" + rows.getString(2) + " holds no part");
                }
            }
        }
        return broken;
    }

    /** @return how many rows a register table holds */
    static long rows(String database, String table) throws SQLException {
        if (!Schema.TABLES.contains(table)) {
            throw new IllegalArgumentException("not a register table: " + table);
        }
        try (Connection connection = DriverManager.getConnection(url(database));
                Statement statement = connection.createStatement();
                ResultSet rows = statement.executeQuery("SELECT COUNT(*) FROM " + table)) {
            rows.next();
            return rows.getLong(1);
        }
    }
}
