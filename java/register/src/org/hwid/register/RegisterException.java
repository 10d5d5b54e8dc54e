package org.hwid.register;

/**
 * The database failed: it could not be opened, a statement failed, or the
 * schema is one this library does not read. The message never holds the
 * database's password, and so the driver's exception is not kept as the
 * cause: its text is the driver's to choose.
 */
public final class RegisterException extends Exception {

    private static final long serialVersionUID = 1L;

    private final String sqlState;

    RegisterException(String message) {
        this(message, null);
    }

    RegisterException(String message, String sqlState) {
        super(message);
        this.sqlState = sqlState;
    }

    /**
     * @return the SQLSTATE the database reported (such as {@code 08006} for
     *     a lost connection), or null when the failure was not the database's
     */
    public String getSqlState() {
        return sqlState;
    }
}
