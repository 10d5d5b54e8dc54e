package org.hwid.register;

import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * The schema's version and its migrations. The table register_version holds
 * one row, the version of the schema in the database. Opening a register
 * creates the schema in a database without one, brings an older version up
 * to date in the same transaction, and refuses a newer version, which this
 * library would misread.
 */
final class Schema {

    /**
     * The version that {@link Dialect#schema()} creates: 2, whose PostgreSQL
     * text columns are in the "C" collation (1 had the database's).
     */
    static final int VERSION = 2;

    /** The register's tables, those that refer to others first. */
    static final List<String> TABLES =
            Collections.unmodifiableList(Arrays.asList("machine_part", "parts", "machines", "register_version"));

    private Schema() {
    }

    /**
     * Creates or migrates the schema, in a write transaction of its own.
     *
     * @throws RegisterException if the database holds a newer version, or
     *     tables of the register without a version
     */
    static void prepare(Connection connection, Dialect dialect) throws SQLException, RegisterException {
        dialect.begin(connection, Dialect.Access.WRITE);
        boolean done = false;
        try {
            dialect.lockSchema(connection);
            int version = hasVersionTable(connection, dialect) ? readVersion(connection) : 0;
            if (version > VERSION) {
                throw new RegisterException("the register's schema is version " + version
                        + ", newer than this library's " + VERSION + ": update the library");
            }
            if (version == 0) {
                Dialect.execute(connection, "CREATE TABLE register_version (version INTEGER NOT NULL)");
                for (String statement : dialect.schema()) {
                    Dialect.execute(connection, statement);
                }
                try (PreparedStatement insert =
                        connection.prepareStatement("INSERT INTO register_version (version) VALUES (?)")) {
                    insert.setInt(1, VERSION);
                    insert.executeUpdate();
                }
            } else if (version < VERSION) {
                for (int from = version; from < VERSION; from++) {
                    for (String statement : dialect.migration(from)) {
                        Dialect.execute(connection, statement);
                    }
                }
                try (PreparedStatement update =
                        connection.prepareStatement("UPDATE register_version SET version = ?")) {
                    update.setInt(1, VERSION);
                    update.executeUpdate();
                }
            }
            dialect.commit(connection);
            done = true;
        } finally {
            if (!done) {
                dialect.rollback(connection);
            }
        }
    }

    private static boolean hasVersionTable(Connection connection, Dialect dialect) throws SQLException {
        try (PreparedStatement select = connection.prepareStatement(dialect.tableExists())) {
            select.setString(1, "register_version");
            try (ResultSet rows = select.executeQuery()) {
                return rows.next();
            }
        }
    }

    private static int readVersion(Connection connection) throws SQLException, RegisterException {
        List<Integer> versions = new ArrayList<Integer>();
        try (PreparedStatement select = connection.prepareStatement("SELECT version FROM register_version");
                ResultSet rows = select.executeQuery()) {
            while (rows.next()) {
                versions.add(rows.getInt(1));
            }
        }
        if (versions.size() > 1) {
            throw new RegisterException("the register's version table holds " + versions.size()
                    + " rows, but it holds one: the database was changed by something other than the register");
        }
        return versions.isEmpty() ? 0 : versions.get(0);
    }
}
