package org.hwid.register;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.lang.reflect.InvocationHandler;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;
import java.nio.charset.StandardCharsets;
import java.sql.CallableStatement;
import java.sql.Connection;
import java.sql.Driver;
import java.sql.DriverManager;
import java.sql.DriverPropertyInfo;
import java.sql.PreparedStatement;
import java.sql.SQLException;
import java.sql.SQLFeatureNotSupportedException;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Properties;
import java.util.logging.Logger;

/**
 * A JDBC driver in front of the real ones that counts the statements a
 * connection runs and its commits, and stops the process's writer after a
 * chosen one: it prints "paused after statement N" (with ": commit" when
 * that was the commit) and never returns, so that a test can kill the
 * process at that exact point of a transaction; or, told to resume, goes on
 * once a line arrives on standard input, so that a test can act on the
 * server in between. It takes the real drivers' place in DriverManager for
 * the same URLs, so the register opens its connection as it always does.
 */
final class PausingDriver implements Driver {
    private final List<Driver> drivers;
    private final int pauseAfter;
    private final boolean resume;
    private boolean counting;
    private int events;

    private PausingDriver(List<Driver> drivers, int pauseAfter, boolean resume) {
        this.drivers = drivers;
        this.pauseAfter = pauseAfter;
        this.resume = resume;
    }

    /**
     * @param pauseAfter the statement or commit to stop after, counted from 1; 0 for none
     * @param resume whether to go on when a line arrives on standard input
     */
    static PausingDriver install(int pauseAfter, boolean resume) throws SQLException {
        List<Driver> real = new ArrayList<Driver>(Collections.list(DriverManager.getDrivers()));
        for (Driver driver : real) {
            DriverManager.deregisterDriver(driver);
        }
        PausingDriver pausing = new PausingDriver(real, pauseAfter, resume);
        DriverManager.registerDriver(pausing);
        return pausing;
    }

    /** Counts from here on: what ran before (opening the register) is not the batch's. */
    synchronized void startCounting() {
        counting = true;
        events = 0;
    }

    synchronized int events() {
        return events;
    }

    private synchronized void counted(String what) {
        if (!counting) {
            return;
        }
        events++;
        if (events == pauseAfter) {
            System.out.println("paused after statement " + events + (what.equals("commit") ? ": commit" : ""));
            System.out.flush();
            if (resume) {
                try {
                    new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8)).readLine();
                } catch (IOException e) {
                    throw new IllegalStateException(e);
                }
                return;
            }
            while (true) {
                try {
                    wait();
                } catch (InterruptedException e) {
                    // Nothing wakes this thread: the test kills the process.
                }
            }
        }
    }

    private Driver driverFor(String url) throws SQLException {
        for (Driver driver : drivers) {
            if (driver.acceptsURL(url)) {
                return driver;
            }
        }
        return null;
    }

    @Override
    public Connection connect(String url, Properties info) throws SQLException {
        Driver driver = driverFor(url);
        if (driver == null) {
            return null;
        }
        return wrap(Connection.class, driver.connect(url, info));
    }

    private <T> T wrap(Class<T> type, Object real) {
        InvocationHandler handler = (proxy, method, args) -> {
            Object result;
            try {
                result = method.invoke(real, args);
            } catch (InvocationTargetException e) {
                throw e.getCause();
            }
            String name = method.getName();
            if (real instanceof Connection) {
                if (name.equals("commit")) {
                    counted("commit");
                } else if (result instanceof CallableStatement) {
                    return wrap(CallableStatement.class, result);
                } else if (result instanceof PreparedStatement) {
                    return wrap(PreparedStatement.class, result);
                } else if (result instanceof Statement) {
                    return wrap(Statement.class, result);
                }
            } else if (name.startsWith("execute")) {
                boolean commit = args != null && args.length > 0 && args[0] instanceof String
                        && ((String) args[0]).trim().equalsIgnoreCase("COMMIT");
                counted(commit ? "commit" : name);
            }
            return result;
        };
        return type.cast(Proxy.newProxyInstance(PausingDriver.class.getClassLoader(), new Class<?>[] {type}, handler));
    }

    @Override
    public boolean acceptsURL(String url) throws SQLException {
        return driverFor(url) != null;
    }

    @Override
    public DriverPropertyInfo[] getPropertyInfo(String url, Properties info) throws SQLException {
        return driverFor(url).getPropertyInfo(url, info);
    }

    @Override
    public int getMajorVersion() {
        return 1;
    }

    @Override
    public int getMinorVersion() {
        return 0;
    }

    @Override
    public boolean jdbcCompliant() {
        return false;
    }

    @Override
    public Logger getParentLogger() throws SQLFeatureNotSupportedException {
        throw new SQLFeatureNotSupportedException();
    }
}
