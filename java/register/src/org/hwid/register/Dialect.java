package org.hwid.register;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.sql.Connection;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Properties;

/**
 * What differs between the two databases: the schema's types, how a
 * connection is set up and how transactions begin. Every statement of the
 * register beyond these is the same text on both.
 */
enum Dialect {
    /**
     * SQLite: WAL, so that readers do not wait for the writer; a busy timeout,
     * so that writers queue for the lock; and BEGIN IMMEDIATE for every write,
     * so that two writers never both hold a read lock they cannot upgrade.
     * The driver runs in auto-commit mode and the register issues BEGIN and
     * COMMIT itself, as the driver cannot begin a transaction IMMEDIATE for
     * writes only.
     */
    SQLITE("jdbc:sqlite:") {
        @Override
        List<String> schema() {
            return Arrays.asList(
                    "CREATE TABLE machines ("
                            + " id INTEGER PRIMARY KEY,"
                            + " licence TEXT NOT NULL,"
                            + " machine TEXT NOT NULL,"
                            + " first_seen INTEGER NOT NULL,"
                            + " last_seen INTEGER NOT NULL,"
                            + " UNIQUE (licence, machine))",
                    "CREATE TABLE parts ("
                            + " id INTEGER PRIMARY KEY,"
                            + " kind INTEGER NOT NULL,"
                            + " value TEXT NOT NULL,"
                            + " machine_count INTEGER NOT NULL,"
                            + " UNIQUE (kind, value))",
                    "CREATE TABLE machine_part ("
                            + " part INTEGER NOT NULL REFERENCES parts (id),"
                            + " machine INTEGER NOT NULL REFERENCES machines (id),"
                            + " PRIMARY KEY (part, machine)) WITHOUT ROWID",
                    "CREATE INDEX machine_part_by_machine ON machine_part (machine, part)");
        }

        @Override
        List<String> migration(int from) {
            // Version 2 changed PostgreSQL's collation only: SQLite's text was binary already.
            return Collections.emptyList();
        }

        /**
         * Makes a new file before the driver opens it. The driver tests
         * whether it may create a file it does not find by creating it and
         * deleting it again. An opener that opens the file in between, in
         * another thread or process, keeps the deleted file while the
         * others make a new one at the path. Its rollback journal, though,
         * bears the path's name: a connection to the new file that begins
         * a transaction while that journal is there takes it for one that
         * a crash left and rolls it back, which empties the new file after
         * its opener has seen the schema. The driver tests no file that is
         * there. A name with parameters is the driver's to read, and a
         * file that cannot be made here (in a missing directory, say) the
         * driver's to report.
         */
        @Override
        void createFile(String url) {
            String name = url.substring(SQLITE.urlPrefix.length());
            if (name.isEmpty() || name.startsWith(":") || name.startsWith("file:") || name.contains("?")) {
                return;
            }
            try {
                // With the mode SQLite gives the files it creates.
                Files.createFile(Paths.get(name),
                        PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rw-r--r--")));
            } catch (IOException | InvalidPathException e) {
                // The file is there already, or cannot be made here: the
                // driver opens it, or says why it cannot.
            }
        }

        @Override
        Properties connectionProperties() {
            Properties properties = new Properties();
            properties.setProperty("busy_timeout", Integer.toString(BUSY_TIMEOUT_MILLIS));
            properties.setProperty("foreign_keys", "true");
            return properties;
        }

        @Override
        void configure(Connection connection) throws SQLException {
            connection.setAutoCommit(true);
        }

        /** Makes the file WAL, once for good, after the schema is there (see setupRetryMillis). */
        @Override
        void afterSchema(Connection connection) throws SQLException {
            try (Statement statement = connection.createStatement();
                    ResultSet mode = statement.executeQuery("PRAGMA journal_mode = WAL")) {
                String now = mode.next() ? mode.getString(1) : "unknown";
                if (!now.equalsIgnoreCase("wal")) {
                    throw new SQLException("the database could not be put in WAL mode: it stays " + now);
                }
            }
        }

        /**
         * Connections that set up a new, empty file at once fail as they
         * make it WAL ("database is locked"), as changing the journal takes
         * a lock that SQLite does not wait for; the losers try again on a
         * new connection, as long as a writer waits for a lock.
         */
        @Override
        long setupRetryMillis() {
            return BUSY_TIMEOUT_MILLIS;
        }

        @Override
        boolean isNotADatabase(SQLException e) {
            return (e.getErrorCode() & 0xFF) == SQLITE_NOTADB;
        }

        @Override
        void begin(Connection connection, Access access) throws SQLException {
            execute(connection, access == Access.WRITE ? "BEGIN IMMEDIATE" : "BEGIN");
        }

        @Override
        void commit(Connection connection) throws SQLException {
            execute(connection, "COMMIT");
        }

        @Override
        void rollback(Connection connection) throws SQLException {
            // SQLite ends the transaction itself on some errors (a full disk,
            // an I/O error) and then refuses ROLLBACK with "no transaction is
            // active": there is nothing left to undo, and the first error is
            // the one to report.
            try (Statement statement = connection.createStatement()) {
                statement.execute("ROLLBACK");
            } catch (SQLException nothingToUndo) {
                // See above.
            }
        }

        @Override
        String lockRows() {
            return "";
        }

        @Override
        String tableExists() {
            return "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?";
        }

        @Override
        void lockSchema(Connection connection) {
            // BEGIN IMMEDIATE already holds the file's write lock.
        }
    },

    /**
     * PostgreSQL: text in the "C" collation, so that rows sort by their
     * characters' codes as in SQLite and in Java, whatever the database's
     * locale: writers lock machines in Java's order of their ids, and a
     * licence's removal locks them in the database's; the two must agree.
     * Writes at READ COMMITTED with upserts and row locks taken
     * in one order (see Changes); finds in one REPEATABLE READ snapshot so
     * that their several statements see one committed state.
     */
    POSTGRESQL("jdbc:postgresql:") {
        @Override
        List<String> schema() {
            return Arrays.asList(
                    "CREATE TABLE machines ("
                            + " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                            + " licence TEXT COLLATE \"C\" NOT NULL,"
                            + " machine TEXT COLLATE \"C\" NOT NULL,"
                            + " first_seen BIGINT NOT NULL,"
                            + " last_seen BIGINT NOT NULL,"
                            + " UNIQUE (licence, machine))",
                    "CREATE TABLE parts ("
                            + " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                            + " kind SMALLINT NOT NULL,"
                            + " value TEXT COLLATE \"C\" NOT NULL,"
                            + " machine_count BIGINT NOT NULL,"
                            + " UNIQUE (kind, value))",
                    "CREATE TABLE machine_part ("
                            + " part BIGINT NOT NULL REFERENCES parts (id),"
                            + " machine BIGINT NOT NULL REFERENCES machines (id),"
                            + " PRIMARY KEY (part, machine))",
                    "CREATE INDEX machine_part_by_machine ON machine_part (machine, part)");
        }

        @Override
        List<String> migration(int from) {
            // From 1, whose text columns had the database's collation; the
            // unique indexes on them are rebuilt with them.
            return Arrays.asList(
                    "ALTER TABLE machines ALTER COLUMN licence TYPE TEXT COLLATE \"C\","
                            + " ALTER COLUMN machine TYPE TEXT COLLATE \"C\"",
                    "ALTER TABLE parts ALTER COLUMN value TYPE TEXT COLLATE \"C\"");
        }

        @Override
        void createFile(String url) {
            // Nothing: the database is the server's.
        }

        @Override
        Properties connectionProperties() {
            Properties properties = new Properties();
            properties.setProperty("ApplicationName", "hwid-register");
            return properties;
        }

        @Override
        void configure(Connection connection) throws SQLException {
            connection.setAutoCommit(false);
        }

        @Override
        void afterSchema(Connection connection) {
            // Nothing: the server keeps its own log.
        }

        @Override
        long setupRetryMillis() {
            // The server takes its turns itself (the schema's advisory lock).
            return 0;
        }

        @Override
        boolean isNotADatabase(SQLException e) {
            return false;
        }

        @Override
        void begin(Connection connection, Access access) throws SQLException {
            // The driver begins the transaction with the first statement; a
            // read of one statement sees one committed state at READ COMMITTED.
            if (access == Access.READ) {
                execute(connection, "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
            }
        }

        @Override
        void commit(Connection connection) throws SQLException {
            connection.commit();
        }

        @Override
        void rollback(Connection connection) throws SQLException {
            connection.rollback();
        }

        @Override
        String lockRows() {
            return " FOR UPDATE";
        }

        @Override
        String tableExists() {
            return "SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = ?";
        }

        @Override
        void lockSchema(Connection connection) throws SQLException {
            // Two servers opening an empty database at once must not both create the tables.
            execute(connection, "SELECT pg_advisory_xact_lock(" + SCHEMA_LOCK_KEY + ")");
        }
    };

    /** What a transaction does, which decides how it begins. */
    enum Access {
        /** Writes. */
        WRITE,
        /** Reads with several statements, which must see one committed state. */
        READ,
        /** Reads, on PostgreSQL with a single statement (a find). */
        READ_ONE_STATEMENT
    }

    /** SQLite's primary result code for a file that is not a database. */
    private static final int SQLITE_NOTADB = 26;
    /** How long a SQLite writer waits for another's lock before it fails. */
    static final int BUSY_TIMEOUT_MILLIS = 30_000;
    /** The advisory lock that serialises creating and migrating the schema: "hwid" in ASCII. */
    private static final long SCHEMA_LOCK_KEY = 0x68776964L;

    private final String urlPrefix;

    Dialect(String urlPrefix) {
        this.urlPrefix = urlPrefix;
    }

    /** The dialect of a JDBC URL, or null for a database the register does not support. */
    static Dialect of(String url) {
        for (Dialect dialect : values()) {
            if (url.startsWith(dialect.urlPrefix)) {
                return dialect;
            }
        }
        return null;
    }

    /** The tables and indexes of the schema's current version, in creation order. */
    abstract List<String> schema();

    /** The statements that bring the schema from version {@code from} to the next. */
    abstract List<String> migration(int from);

    /** Creates the database's file, where it is a file not there yet, before a connection opens it. */
    abstract void createFile(String url);

    abstract Properties connectionProperties();

    /** Sets a new connection up, before the schema is checked. */
    abstract void configure(Connection connection) throws SQLException;

    /** Finishes setting a connection up, once the schema is there. */
    abstract void afterSchema(Connection connection) throws SQLException;

    /** How long a connection whose setup failed is opened anew before the failure is reported. */
    abstract long setupRetryMillis();

    /** Whether the failure says the file is no database at all, which no second try mends. */
    abstract boolean isNotADatabase(SQLException e);

    abstract void begin(Connection connection, Access access) throws SQLException;

    abstract void commit(Connection connection) throws SQLException;

    abstract void rollback(Connection connection) throws SQLException;

    /** What a SELECT appends to lock the rows it reads until the transaction ends. */
    abstract String lockRows();

    /** A query of one parameter, a table's name, that returns a row if the table exists. */
    abstract String tableExists();

    abstract void lockSchema(Connection connection) throws SQLException;

    static void execute(Connection connection, String sql) throws SQLException {
        try (Statement statement = connection.createStatement()) {
            statement.execute(sql);
        }
    }
}
