package org.hwid.register;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.time.Clock;
import java.util.ArrayList;
import java.util.List;
import java.util.Properties;

/**
 * The database a register test runs against, chosen by the system property
 * hwid.register.database: {@code sqlite} (or unset), an SQLite file of the
 * case's own in its temporary directory, named by its path as a user would
 * name it; or {@code postgresql}, the cluster that tests/lib/postgres-cluster.sh
 * starts, named by its environment (HWID_PG_URL, HWID_PG_USER,
 * HWID_PG_PASSWORD_FILE), whose register tables each case drops first.
 */
final class RegisterDatabase {

    static final String PROPERTY = "hwid.register.database";

    /** What Register.open takes: a URL or a path. */
    final String database;
    private final String user;
    private final char[] password;

    private RegisterDatabase(String database, String user, char[] password) {
        this.database = database;
        this.user = user;
        this.password = password;
    }

    /** @return the database for one case, without any of the register's tables */
    static RegisterDatabase fresh(Path tempDir) throws SQLException, IOException {
        return empty(System.getProperty(PROPERTY, "sqlite"), tempDir.resolve("register.db"));
    }

    /** @return the database of named(kind, sqliteFile), without any of the register's tables */
    static RegisterDatabase empty(String kind, Path sqliteFile) throws SQLException, IOException {
        RegisterDatabase database = named(kind, sqliteFile);
        if (database.user != null) {
            try (Connection connection = database.connect(); Statement statement = connection.createStatement()) {
                for (String table : Schema.TABLES) {
                    statement.execute("DROP TABLE IF EXISTS " + table);
                }
            }
        }
        return database;
    }

    /**
     * @param kind sqlite or postgresql
     * @param sqliteFile the file, for sqlite
     * @return the database as it is, for tests whose processes share one
     */
    static RegisterDatabase named(String kind, Path sqliteFile) throws IOException {
        switch (kind) {
            case "sqlite":
                return new RegisterDatabase(sqliteFile.toString(), null, null);
            case "postgresql":
                return new RegisterDatabase(environment("HWID_PG_URL"), environment("HWID_PG_USER"),
                        new String(Files.readAllBytes(Paths.get(environment("HWID_PG_PASSWORD_FILE"))),
                                StandardCharsets.UTF_8).trim().toCharArray());
            default:
                throw new IllegalArgumentException("-D" + PROPERTY + " is sqlite or postgresql, not " + kind);
        }
    }

    private static String environment(String name) {
        String value = System.getenv(name);
        if (value == null || value.isEmpty()) {
            throw new IllegalStateException(name + " is not set: run under tests/lib/postgres-cluster.sh");
        }
        return value;
    }

    boolean isPostgresql() {
        return database.startsWith("jdbc:postgresql:");
    }

    Register open() throws RegisterException {
        return Register.open(database, user, password);
    }

    Register open(Clock clock) throws RegisterException {
        return Register.open(database, user, password, clock);
    }

    /** A connection of the test's own, beside the register's. */
    Connection connect() throws SQLException {
        Properties properties = new Properties();
        if (user != null) {
            properties.setProperty("user", user);
            properties.setProperty("password", new String(password));
        }
        return DriverManager.getConnection(database.startsWith("jdbc:") ? database : "jdbc:sqlite:" + database,
                properties);
    }

    /**
     * What must hold after every committed change: each part's count is the
     * number of its postings and at least one, and every machine holds a part.
     *
     * @return the rules broken, empty if none
     */
    List<String> brokenInvariants() throws SQLException {
        List<String> broken = new ArrayList<String>();
        try (Connection connection = connect(); Statement statement = connection.createStatement()) {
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
    long rows(String table) throws SQLException {
        if (!Schema.TABLES.contains(table)) {
            throw new IllegalArgumentException("not a register table: " + table);
        }
        try (Connection connection = connect(); Statement statement = connection.createStatement();
                ResultSet rows = statement.executeQuery("SELECT COUNT(*) FROM " + table)) {
            rows.next();
            return rows.getLong(1);
        }
    }
}
