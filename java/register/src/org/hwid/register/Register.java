package org.hwid.register;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.Reader;
import java.io.Writer;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.time.Clock;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Objects;
import java.util.Properties;

import org.hwid.hid.MachineIdentity;
import org.hwid.register.Dialect.Access;

/**
 * The vendor's register of machines: for each licence, the machines it was
 * activated on and the parts of their identities, in an SQLite file or a
 * PostgreSQL database shared by many licence servers.
 *
 * <p>A register holds one connection and is for one thread at a time; each
 * licence server thread opens its own. Every call is one transaction: it
 * happens whole or not at all. A call on PostgreSQL whose connection was
 * lost (the server restarted, say) opens a new one and runs once more, which
 * every call but an import may do safely, as each writes the same whatever
 * it wrote before; a second loss is reported.
 *
 * <p>A malformed licence id, machine id or identity is refused with an
 * {@link IllegalArgumentException} before the database is touched.
 */
public final class Register implements AutoCloseable {

    /** How many machines an import hands to one write: enough to batch, few enough to hold. */
    private static final int IMPORT_CHUNK = 1000;
    /** Rows fetched at a time while exporting, so that PostgreSQL streams them through a cursor. */
    private static final int EXPORT_FETCH_SIZE = 1000;
    /** The pause before a connection whose setup failed is opened anew. */
    private static final int SETUP_RETRY_PAUSE_MILLIS = 5;
    private static final String EXPORT = "SELECT m.id, m.licence, m.machine, m.first_seen, m.last_seen, p.kind,"
            + " p.value FROM machines m JOIN machine_part mp ON mp.machine = m.id JOIN parts p ON p.id = mp.part"
            + " ORDER BY m.licence, m.machine";

    private final String url;
    private final Dialect dialect;
    private final String user;
    private final char[] password;
    private final Clock clock;
    private Statements statements;
    private boolean closed;

    /** A unit of work inside one transaction, which may fail with an X of its own (an I/O error, say). */
    private interface Work<T, X extends Exception> {
        T run(Statements statements) throws SQLException, X;
    }

    private Register(String url, Dialect dialect, String user, char[] password, Clock clock) {
        this.url = url;
        this.dialect = dialect;
        this.user = user;
        this.password = password == null ? null : password.clone();
        this.clock = clock;
    }

    /**
     * Opens a register, and creates its schema in a database that has none.
     *
     * @param database a JDBC URL ({@code jdbc:sqlite:…}, {@code jdbc:postgresql:…})
     *     or the path of an SQLite file
     * @return the register
     * @throws RegisterException if the database cannot be opened or holds a schema this library does not read
     * @throws IllegalArgumentException if the URL names a database the register does not support
     */
    public static Register open(String database) throws RegisterException {
        return open(database, null, null);
    }

    /**
     * Opens a register as a user with a password, for PostgreSQL. The
     * password is kept, to reconnect, until {@link #close()}, and is never
     * part of a message.
     *
     * @param database a JDBC URL or the path of an SQLite file
     * @param user the database user, or null for the URL's or the driver's default
     * @param password the user's password, or null; the caller may clear its array afterwards
     * @return the register
     * @throws RegisterException if the database cannot be opened or holds a schema this library does not read
     * @throws IllegalArgumentException if the URL names a database the register does not support
     */
    public static Register open(String database, String user, char[] password) throws RegisterException {
        return open(database, user, password, Clock.systemUTC());
    }

    /** As {@link #open(String, String, char[])}, with the clock that sets when machines are seen. */
    static Register open(String database, String user, char[] password, Clock clock) throws RegisterException {
        Objects.requireNonNull(database, "database");
        if (database.isEmpty()) {
            throw new IllegalArgumentException("no database given: a JDBC URL or an SQLite file's path");
        }
        String url = database.startsWith("jdbc:") ? database : "jdbc:sqlite:" + database;
        Dialect dialect = Dialect.of(url);
        if (dialect == null) {
            throw new IllegalArgumentException("the register works with SQLite (jdbc:sqlite:) and PostgreSQL"
                    + " (jdbc:postgresql:), not with " + Secrets.mask(url, password));
        }
        Register register = new Register(url, dialect, user, password, clock);
        try {
            register.connect();
        } catch (RegisterException e) {
            register.close();
            throw e;
        }
        return register;
    }

    /**
     * Adds a machine, or replaces the parts of one on file with those of its
     * latest identity; when it was first seen is kept, and it was last seen now.
     *
     * @param licence the licence id
     * @param machine the machine id, unique within the licence
     * @param identity the machine's identity
     * @return the machine as it is now on file
     * @throws IllegalArgumentException if an id is malformed
     * @throws RegisterException if the database failed
     */
    public MachineEntry add(String licence, String machine, Identity identity) throws RegisterException {
        Registration registration = new Registration(licence, machine, identity);
        return inTransaction(Access.WRITE, true, statements -> new Changes(statements, dialect)
                .write(Collections.singletonList(registration), clock.millis()).get(0));
    }

    /**
     * Adds or updates every machine in one transaction: all of them or none.
     * Of two registrations of one machine, the later wins.
     *
     * @param registrations the machines
     * @throws RegisterException if the database failed; then none was written
     */
    public void addAll(List<Registration> registrations) throws RegisterException {
        List<Registration> batch = new ArrayList<Registration>(registrations);
        for (Registration registration : batch) {
            Objects.requireNonNull(registration, "registration");
        }
        inTransaction(Access.WRITE, true, statements -> new Changes(statements, dialect).write(batch, clock.millis()));
    }

    /**
     * The machines on file that share enough of the identity's parts, best
     * first: most parts in common, then by licence and machine id.
     *
     * @param identity the identity looked for
     * @param policy how many of its parts a machine must hold, as {@code hwid match} counts them
     * @param limit the most matches to return, at least 1
     * @return the matches with their reports
     * @throws IllegalArgumentException if the limit is below 1
     * @throws RegisterException if the database failed
     */
    public List<Match> find(Identity identity, MachineIdentity.Policy policy, int limit)
            throws RegisterException {
        Objects.requireNonNull(identity, "identity");
        Objects.requireNonNull(policy, "policy");
        checkLimit(limit);
        return inTransaction(Access.READ_ONE_STATEMENT, true,
                statements -> new Lookup(statements, dialect).find(identity, policy, limit));
    }

    /**
     * Parts that machines of more than one licence hold (a cloned disk, a
     * shared image's machine id), the most widely held first, with the
     * machines that hold them.
     *
     * @param limit the most parts to return, at least 1
     * @return the shared parts
     * @throws IllegalArgumentException if the limit is below 1
     * @throws RegisterException if the database failed
     */
    public List<Clone> clones(int limit) throws RegisterException {
        checkLimit(limit);
        return inTransaction(Access.READ, true, statements -> new Lookup(statements, dialect).clones(limit));
    }

    /**
     * @param licence the licence id
     * @param machine the machine id
     * @return whether the machine was on file
     * @throws IllegalArgumentException if an id is malformed
     * @throws RegisterException if the database failed
     */
    public boolean removeMachine(String licence, String machine) throws RegisterException {
        return remove(Names.check("licence id", licence), Names.check("machine id", machine)) > 0;
    }

    /**
     * @param licence the licence id
     * @return how many machines the licence held
     * @throws IllegalArgumentException if the id is malformed
     * @throws RegisterException if the database failed
     */
    public int removeLicence(String licence) throws RegisterException {
        return remove(Names.check("licence id", licence), null);
    }

    /**
     * @param licence the licence id
     * @return the licence's machines, by machine id
     * @throws IllegalArgumentException if the id is malformed
     * @throws RegisterException if the database failed
     */
    public List<MachineEntry> list(String licence) throws RegisterException {
        String checked = Names.check("licence id", licence);
        return inTransaction(Access.READ, true, statements -> new Lookup(statements, dialect).list(checked));
    }

    /**
     * Writes every machine as one JSON line, from one snapshot of the
     * register, by licence and machine id: two registers that hold the same
     * machines export the same bytes.
     *
     * @param out where the lines go; not closed
     * @return how many machines were written
     * @throws RegisterException if the database failed
     * @throws IOException if writing failed
     */
    public long exportTo(Writer out) throws RegisterException, IOException {
        Objects.requireNonNull(out, "out");
        return inTransaction(Access.READ, false, statements -> export(statements, out));
    }

    /**
     * Reads JSON lines as {@link #exportTo} writes them and adds or updates
     * their machines with the times they carry, all in one transaction: a
     * malformed line or a failure leaves the register as it was.
     *
     * @param in the lines; not closed
     * @return how many lines were read
     * @throws IllegalArgumentException if a line is malformed; the message names it
     * @throws RegisterException if the database failed
     * @throws IOException if reading failed
     */
    public long importFrom(Reader in) throws RegisterException, IOException {
        Objects.requireNonNull(in, "in");
        return inTransaction(Access.WRITE, false, statements -> importLines(statements, in));
    }

    /**
     * Closes the connection and forgets the password.
     *
     * @throws RegisterException if closing the connection failed
     */
    @Override
    public void close() throws RegisterException {
        closed = true;
        if (password != null) {
            Arrays.fill(password, '\0');
        }
        if (statements != null) {
            Statements open = statements;
            statements = null;
            try {
                open.close();
            } catch (SQLException e) {
                throw failure("closing the register failed", e);
            }
        }
    }

    private int remove(String licence, String machine) throws RegisterException {
        return inTransaction(Access.WRITE, true,
                statements -> new Changes(statements, dialect).remove(licence, machine));
    }

    private long export(Statements statements, Writer out) throws SQLException, IOException {
        long written = 0;
        try (PreparedStatement select = statements.connection().prepareStatement(EXPORT)) {
            select.setFetchSize(EXPORT_FETCH_SIZE);
            try (ResultSet rows = select.executeQuery()) {
                long current = -1;
                String licence = null;
                String machine = null;
                long firstSeen = 0;
                long lastSeen = 0;
                List<Part> parts = new ArrayList<Part>();
                boolean more = rows.next();
                while (more) {
                    long id = rows.getLong(1);
                    if (id != current) {
                        current = id;
                        licence = rows.getString(2);
                        machine = rows.getString(3);
                        firstSeen = rows.getLong(4);
                        lastSeen = rows.getLong(5);
                        parts = new ArrayList<Part>();
                    }
                    parts.add(Part.trusted(PartKind.ofCode(rows.getInt(6)), rows.getString(7)));
                    more = rows.next();
                    if (!more || rows.getLong(1) != current) {
                        Collections.sort(parts);
                        out.write(JsonLines.write(new MachineEntry(licence, machine, firstSeen, lastSeen, parts)));
                        out.write('\n');
                        written++;
                    }
                }
            }
        }
        out.flush();
        return written;
    }

    private long importLines(Statements statements, Reader in) throws SQLException, IOException {
        BufferedReader lines = new BufferedReader(in);
        Changes changes = new Changes(statements, dialect);
        long now = clock.millis();
        List<Registration> chunk = new ArrayList<Registration>();
        long number = 0;
        for (String line = lines.readLine(); line != null; line = lines.readLine()) {
            number++;
            try {
                chunk.add(JsonLines.read(line));
            } catch (IllegalArgumentException e) {
                throw new IllegalArgumentException("line " + number + ": " + e.getMessage(), e);
            }
            if (chunk.size() == IMPORT_CHUNK) {
                changes.write(chunk, now);
                chunk.clear();
            }
        }
        changes.write(chunk, now);
        return number;
    }

    private static void checkLimit(int limit) {
        if (limit < 1) {
            throw new IllegalArgumentException("bad limit " + limit + ": at least 1");
        }
    }

    private void connect() throws RegisterException {
        long deadline = System.nanoTime() + dialect.setupRetryMillis() * 1_000_000L;
        for (;;) {
            Connection connection = openConnection();
            statements = new Statements(connection);
            try {
                dialect.configure(connection);
                Schema.prepare(connection, dialect);
                dialect.afterSchema(connection);
                return;
            } catch (SQLException e) {
                dropConnection();
                if (System.nanoTime() - deadline >= 0 || dialect.isNotADatabase(e)) {
                    throw failure("cannot prepare the register's schema in " + Secrets.mask(url, password), e);
                }
            } catch (RegisterException e) {
                dropConnection();
                throw e;
            }
            try {
                Thread.sleep(SETUP_RETRY_PAUSE_MILLIS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                throw new RegisterException("interrupted while opening " + Secrets.mask(url, password));
            }
        }
    }

    private Connection openConnection() throws RegisterException {
        Properties properties = dialect.connectionProperties();
        if (user != null) {
            properties.setProperty("user", user);
        }
        if (password != null) {
            properties.setProperty("password", new String(password));
        }
        dialect.createFile(url);
        try {
            return DriverManager.getConnection(url, properties);
        } catch (SQLException e) {
            if (e.getSQLState() == null && String.valueOf(e.getMessage()).startsWith("No suitable driver")) {
                throw new RegisterException("no JDBC driver for " + Secrets.mask(url, password)
                        + " on the class path (Debian: " + (dialect == Dialect.SQLITE
                                ? "libxerial-sqlite-jdbc-java, /usr/share/java/sqlite-jdbc.jar"
                                : "libpostgresql-jdbc-java, /usr/share/java/postgresql.jar") + ")");
            }
            throw failure("cannot open " + Secrets.mask(url, password), e);
        }
    }

    private <T, X extends Exception> T inTransaction(Access access, boolean mayRerun, Work<T, X> work)
            throws RegisterException, X {
        if (closed) {
            throw new IllegalStateException("the register is closed");
        }
        for (int attempt = 1;; attempt++) {
            if (statements == null) {
                connect();
            }
            boolean done = false;
            try {
                dialect.begin(statements.connection(), access);
                T result = work.run(statements);
                dialect.commit(statements.connection());
                done = true;
                return result;
            } catch (SQLException e) {
                if (isConnectionLost(e)) {
                    dropConnection();
                    done = true;
                    if (mayRerun && attempt == 1) {
                        continue;
                    }
                    throw failure("the connection to the database was lost", e);
                }
                throw failure(access == Access.WRITE ? "the register could not be changed"
                        : "the register could not be read", e);
            } finally {
                if (!done) {
                    rollback();
                }
            }
        }
    }

    private void rollback() {
        try {
            dialect.rollback(statements.connection());
        } catch (SQLException e) {
            // The failure that led here is the one to report; a connection
            // that cannot roll back is dropped and opened anew next time.
            dropConnection();
        }
    }

    private void dropConnection() {
        if (statements != null) {
            try {
                statements.close();
            } catch (SQLException ignored) {
                // The connection is gone already.
            }
            statements = null;
        }
    }

    /** SQLSTATE class 08 (connection exception) or 57P01–57P03 (the server shut down or is starting). */
    private static boolean isConnectionLost(SQLException e) {
        String state = e.getSQLState();
        return state != null && (state.startsWith("08") || state.startsWith("57P0"));
    }

    private RegisterException failure(String what, SQLException e) {
        return new RegisterException(what + ": " + Secrets.mask(e.getMessage(), password), e.getSQLState());
    }
}
