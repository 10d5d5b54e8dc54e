package org.hwid.register;

import java.io.StringReader;
import java.io.StringWriter;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.time.Clock;
import java.time.Instant;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.List;

/**
 * A writer for the kill test: one batch (addAll) or one import, stopped
 * after a chosen statement of its transaction (see PausingDriver).
 *
 *   BatchWriter prepare KIND SQLITE_FILE        the register before the batch
 *   BatchWriter batch|import KIND SQLITE_FILE PAUSE_AFTER[r]
 *                                               writes it; 0 runs it through and
 *                                               prints how many statements it took;
 *                                               with r it goes on after the pause once
 *                                               a line comes on standard input, and a
 *                                               refusal is printed and exits 3
 *
 * KIND is sqlite or postgresql (see RegisterDatabase). Every time the
 * register stores comes from a fixed clock, so that two runs of the same
 * batch store the same rows.
 */
final class BatchWriter {
    /** How many machines the import writes: more than one of the register's chunks of 1000. */
    private static final int IMPORTED_MACHINES = 1200;

    private BatchWriter() {
    }

    public static void main(String[] args) throws Exception {
        RegisterDatabase database = RegisterDatabase.named(args[1], Paths.get(args[2]));
        switch (args[0]) {
            case "prepare":
                try (Register register = open(database, 1_700_000_000_000L)) {
                    register.add("L-1", "kept", Parts.identity("n1 d1 m1"));
                    register.add("L-1", "updated", Parts.identity("n2 d2 m1 mac1"));
                    register.add("L-2", "shrunk", Parts.identity("n3 d3 m3 s:WD-3"));
                }
                break;
            case "batch":
            case "import":
                String imported = args[0].equals("import") ? imported() : null;
                boolean resume = args[3].endsWith("r");
                PausingDriver driver = PausingDriver.install(Integer.parseInt(args[3].replace("r", "")), resume);
                try (Register register = open(database, 1_700_000_100_000L)) {
                    driver.startCounting();
                    if (imported == null) {
                        register.addAll(batch());
                    } else {
                        register.importFrom(new StringReader(imported));
                    }
                } catch (RegisterException e) {
                    if (!resume) {
                        throw e;
                    }
                    System.out.println("refused: " + e.getMessage());
                    System.exit(3);
                }
                System.out.println("committed after " + driver.events() + " statements");
                break;
            default:
                throw new IllegalArgumentException("no such mode: " + args[0]);
        }
    }

    private static Register open(RegisterDatabase database, long millis) throws RegisterException {
        return database.open(Clock.fixed(Instant.ofEpochMilli(millis), ZoneOffset.UTC));
    }

    /** Updates that replace and drop parts, and new machines that share parts with those on file. */
    private static List<Registration> batch() {
        List<Registration> batch = new ArrayList<Registration>();
        batch.add(new Registration("L-1", "updated", Parts.identity("n2 d20 m1")));
        batch.add(new Registration("L-2", "shrunk", Parts.identity("n3")));
        batch.add(new Registration("L-2", "new-1", Parts.identity("n1 d21 m3 mac1")));
        batch.add(new Registration("L-3", "new-2", Parts.identity("n22 d22 s:WD-3")));
        return batch;
    }

    /** An export of machines to import: new ones, and one of those on file. */
    private static String imported() throws Exception {
        RegisterDatabase scratch = RegisterDatabase.named("sqlite",
                Files.createTempDirectory("hwid-import").resolve("source.db"));
        StringWriter out = new StringWriter();
        try (Register source = open(scratch, 1_700_000_200_000L)) {
            List<Registration> machines = new ArrayList<Registration>();
            machines.add(new Registration("L-1", "updated", Parts.identity("n2 d30")));
            for (int i = 0; i < IMPORTED_MACHINES - 1; i++) {
                machines.add(new Registration("L-import", "host-" + i, Parts.identity("n" + (1000 + i) + " m1")));
            }
            source.addAll(machines);
            source.exportTo(out);
        }
        return out.toString();
    }
}
