package org.hwid.register;

import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * Batches written to a register whose file system fills up, and the check
 * afterwards that every batch committed before the failure is there whole
 * and the failed one is not there at all.
 *
 *   DiskFull open KIND SQLITE_FILE          creates the register's schema
 *   DiskFull fill KIND SQLITE_FILE          writes batches until one fails; prints
 *                                           "committed N batches" and the error
 *   DiskFull check KIND SQLITE_FILE N       the register holds batches 1 to N whole
 *                                           and nothing else, and takes a new machine
 *
 * KIND is sqlite or postgresql (see RegisterDatabase).
 */
final class DiskFull {
    private static final int MACHINES_PER_BATCH = 100;
    /** Enough batches to fill the few hundred kilobytes the test leaves free many times over. */
    private static final int MOST_BATCHES = 2000;

    private DiskFull() {
    }

    public static void main(String[] args) throws Exception {
        RegisterDatabase database = RegisterDatabase.named(args[1], Paths.get(args[2]));
        switch (args[0]) {
            case "open":
                database.open().close();
                break;
            case "fill":
                System.exit(fill(database) ? 0 : 1);
                break;
            case "check":
                List<String> faults = check(database, Integer.parseInt(args[3]));
                for (String fault : faults) {
                    System.out.println("FAIL: " + fault);
                }
                System.exit(faults.isEmpty() ? 0 : 1);
                break;
            default:
                throw new IllegalArgumentException("no such mode: " + args[0]);
        }
    }

    private static String licence(int batch) {
        return "B-" + batch;
    }

    /** Machine m of a batch: parts of its own, with serials as long as drives give them, and one all share. */
    private static String parts(int batch, int machine) {
        int number = batch * 1000 + machine;
        return String.format("n%d d%d m1 s:WD-%017d s:ST-%017d", number, number, number, number);
    }

    private static List<Registration> batch(int batch) {
        List<Registration> registrations = new ArrayList<Registration>();
        for (int machine = 0; machine < MACHINES_PER_BATCH; machine++) {
            registrations.add(new Registration(licence(batch), "host-" + machine, Parts.identity(parts(batch, machine))));
        }
        return registrations;
    }

    private static boolean fill(RegisterDatabase database) throws RegisterException {
        try (Register register = database.open()) {
            for (int batch = 1; batch <= MOST_BATCHES; batch++) {
                try {
                    register.addAll(batch(batch));
                } catch (RegisterException e) {
                    System.out.println("committed " + (batch - 1) + " batches");
                    System.out.println("batch " + batch + " refused: " + e.getMessage());
                    return true;
                }
            }
        }
        System.out.println("FAIL: " + MOST_BATCHES + " batches were written and the file system never filled");
        return false;
    }

    private static List<String> check(RegisterDatabase database, int committed) throws Exception {
        List<String> faults = new ArrayList<String>();
        try (Register register = database.open()) {
            for (int batch = 1; batch <= committed + 1; batch++) {
                List<MachineEntry> machines = register.list(licence(batch));
                int want = batch <= committed ? MACHINES_PER_BATCH : 0;
                if (machines.size() != want) {
                    faults.add("batch " + batch + (batch <= committed ? ", committed," : ", refused,") + " has "
                            + machines.size() + " machines on file, not " + want);
                    continue;
                }
                for (MachineEntry entry : machines) {
                    int machine = Integer.parseInt(entry.getMachine().substring("host-".length()));
                    if (!entry.getParts().equals(Parts.identity(parts(batch, machine)).getParts())) {
                        faults.add(entry.getLicence() + "/" + entry.getMachine() + " holds other parts than committed");
                    }
                }
            }
            // With the space back, the register takes writes again.
            register.addAll(batch(committed + 1));
            if (register.list(licence(committed + 1)).size() != MACHINES_PER_BATCH) {
                faults.add("the refused batch, written again once there was space, is not on file whole");
            }
        }
        if (database.rows("machines") != (committed + 1) * (long) MACHINES_PER_BATCH) {
            faults.add("the register holds " + database.rows("machines") + " machines, not " + (committed + 1) * MACHINES_PER_BATCH);
        }
        faults.addAll(database.brokenInvariants());
        return faults;
    }
}
