package org.hwid.register;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

import org.hwid.hid.MachineIdentity.Policy;

/**
 * One open register while its PostgreSQL server restarts, stops and starts
 * again, driven by server-restart.sh: at each step this prints "ready for
 * STEP", the script acts on the server and answers with a line, and the
 * register's next call on the same Register must do what the register
 * promises: after a restart, reconnect and succeed; while the server is
 * down, fail with a RegisterException that says the database could not be
 * reached (and holds no password); once it is up again, succeed.
 */
final class ServerRestart {
    private ServerRestart() {
    }

    public static void main(String[] args) throws Exception {
        RegisterDatabase database = RegisterDatabase.named("postgresql", null);
        String password = new String(Files.readAllBytes(Paths.get(System.getenv("HWID_PG_PASSWORD_FILE"))),
                StandardCharsets.UTF_8).trim();
        BufferedReader script = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        List<String> faults = new ArrayList<String>();
        try (Register register = database.open()) {
            register.add("L-1", "before", Parts.identity("n1 d1"));

            step(script, "restart");
            register.add("L-1", "after-restart", Parts.identity("n2 d2"));
            expectFound(register, faults, "n1 d1", "L-1/before");
            expectFound(register, faults, "n2 d2", "L-1/after-restart");

            step(script, "stop");
            try {
                register.add("L-1", "while-down", Parts.identity("n3 d3"));
                faults.add("an add succeeded while the server was down");
            } catch (RegisterException e) {
                System.out.println("while the server was down: " + e.getMessage() + " (SQLSTATE " + e.getSqlState() + ")");
                if (e.getSqlState() == null || !(e.getSqlState().startsWith("08") || e.getSqlState().startsWith("57P"))) {
                    faults.add("SQLSTATE " + e.getSqlState() + " is not one of a connection lost or refused");
                }
                if (e.getMessage().contains(password)) {
                    faults.add("the message shows the password");
                }
            }

            step(script, "start");
            register.add("L-1", "while-down", Parts.identity("n3 d3"));
            expectFound(register, faults, "n3 d3", "L-1/while-down");
            if (register.list("L-1").size() != 3) {
                faults.add("L-1 holds " + register.list("L-1").size() + " machines, not 3");
            }
        }
        faults.addAll(database.brokenInvariants());
        for (String fault : faults) {
            System.out.println("FAIL: " + fault);
        }
        System.exit(faults.isEmpty() ? 0 : 1);
    }

    /** Says which step the script is to take, and waits until it has. */
    private static void step(BufferedReader script, String step) throws Exception {
        System.out.println("ready for " + step);
        System.out.flush();
        String answer = script.readLine();
        if (!step.equals(answer)) {
            throw new IllegalStateException("the script answered " + answer + " to " + step);
        }
    }

    private static void expectFound(Register register, List<String> faults, String words, String machine)
            throws RegisterException {
        List<Match> matches = register.find(Parts.identity(words), Policy.ALL, 10);
        if (matches.size() != 1 || !(matches.get(0).getMachine().getLicence() + "/"
                + matches.get(0).getMachine().getMachine()).equals(machine)) {
            faults.add("find " + words + " gave " + matches.size() + " matches, not " + machine + " alone");
        }
    }
}
