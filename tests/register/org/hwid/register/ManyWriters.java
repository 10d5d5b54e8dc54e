package org.hwid.register;

import java.io.IOException;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.concurrent.CyclicBarrier;

import org.hwid.hid.MachineIdentity.Policy;

/**
 * Licence servers writing one register at once, and the check of what they
 * leave. Each writer adds and updates machines of its own and machines that
 * every writer updates, one at a time and in batches; every version it
 * writes has parts of its own, the machine's id part and one part that every
 * machine holds, so that the writers contend for the same rows. After each
 * commit a writer looks its version up, and it logs what it committed.
 *
 *   ManyWriters write KIND SQLITE_FILE DIRECTORY FIRST_WRITER THREADS ROUNDS
 *   ManyWriters check KIND SQLITE_FILE DIRECTORY WRITERS ROUNDS
 *
 * KIND is sqlite or postgresql (see RegisterDatabase). Writers of one
 * process start together; those of several processes wait for the file
 * DIRECTORY/go once each has made DIRECTORY/ready-N. The check reads every
 * writer's log and fails, listing what is wrong, on a lost write, a machine
 * stored twice or holding parts of two versions, a part counted wrongly, or
 * a find that did not see a committed version.
 */
final class ManyWriters {
    /** Machines of each writer's own, and machines that every writer updates. */
    private static final int OWN_MACHINES = 3;
    private static final int SHARED_MACHINES = 4;
    /** Every machine's every version holds this network part. */
    private static final String EVERY_MACHINES_PART = "n999999";

    private ManyWriters() {
    }

    public static void main(String[] args) throws Exception {
        RegisterDatabase database = RegisterDatabase.named(args[1], Paths.get(args[2]));
        Path directory = Paths.get(args[3]);
        if (args[0].equals("write")) {
            int first = Integer.parseInt(args[4]);
            int threads = Integer.parseInt(args[5]);
            int rounds = Integer.parseInt(args[6]);
            System.exit(write(database, directory, first, threads, rounds) ? 0 : 1);
        }
        List<String> faults = check(database, directory, Integer.parseInt(args[4]), Integer.parseInt(args[5]));
        for (String fault : faults) {
            System.out.println("FAIL: " + fault);
        }
        System.out.println(faults.isEmpty() ? "the register holds every committed write, each once" : faults.size() + " fault(s)");
        System.exit(faults.isEmpty() ? 0 : 1);
    }

    static String ownLicence(int writer) {
        return "L-" + writer;
    }

    /** The version that writer w writes in round r: its parts as the test's words. */
    static String version(String machine, int writer, int round) {
        int number = 1 + writer * 1000 + round;
        return "n" + number + " d" + number + " m" + machineNumber(machine) + " " + EVERY_MACHINES_PART;
    }

    /** own-N and shared-N: the machine id part of each is its own. */
    private static int machineNumber(String machine) {
        int number = Integer.parseInt(machine.substring(machine.indexOf('-') + 1));
        return machine.startsWith("own-") ? 100 + number : 200 + number;
    }

    /** What round r of a writer writes: one machine, or every fifth round a batch of three. */
    private static List<String[]> targets(int writer, int round) {
        List<String[]> targets = new ArrayList<String[]>();
        targets.add(new String[] {ownLicence(writer), "own-" + round % OWN_MACHINES});
        targets.add(new String[] {"L-shared", "shared-" + (round + writer) % SHARED_MACHINES});
        if (round % 5 == 0) {
            targets.add(new String[] {ownLicence(writer), "own-" + (round + 1) % OWN_MACHINES});
            return targets;
        }
        return targets.subList(round % 2, round % 2 + 1);
    }

    private static boolean write(RegisterDatabase database, Path directory, int first, int threads, int rounds)
            throws Exception {
        // Each process opens the register once before it says it is ready, so
        // that the writers' time goes to writing; these first opens, one of
        // which creates the schema, race each other.
        database.open().close();
        Files.createFile(directory.resolve("ready-" + first));
        while (!Files.exists(directory.resolve("go"))) {
            Thread.sleep(5);
        }
        CyclicBarrier start = new CyclicBarrier(threads);
        List<Thread> writers = new ArrayList<Thread>();
        final boolean[] failed = new boolean[1];
        for (int t = 0; t < threads; t++) {
            final int writer = first + t;
            Thread thread = new Thread(() -> {
                try (Register register = database.open();
                        PrintWriter log = new PrintWriter(Files.newBufferedWriter(directory.resolve("writer-" + writer + ".log")))) {
                    start.await();
                    for (int round = 0; round < rounds; round++) {
                        List<String[]> targets = targets(writer, round);
                        List<Registration> batch = new ArrayList<Registration>();
                        for (String[] target : targets) {
                            batch.add(new Registration(target[0], target[1], Parts.identity(version(target[1], writer, round))));
                        }
                        if (targets.size() == 1) {
                            register.add(targets.get(0)[0], targets.get(0)[1],
                                    Parts.identity(version(targets.get(0)[1], writer, round)));
                        } else {
                            register.addAll(batch);
                        }
                        for (String[] target : targets) {
                            log.println(target[0] + " " + target[1] + " " + round);
                        }
                        log.flush();
                        // A machine of the writer's own holds what it just committed; a
                        // shared one, which others may have written since, one whole version.
                        for (String[] target : targets) {
                            String wrong = target[0].equals(ownLicence(writer))
                                    ? findOne(register, target, version(target[1], writer, round))
                                    : findWhole(register, target);
                            if (wrong != null) {
                                System.out.println("FAIL: writer " + writer + " round " + round + ": " + wrong);
                                failed[0] = true;
                            }
                        }
                    }
                } catch (Exception e) {
                    System.out.println("FAIL: writer " + writer + ": " + e);
                    failed[0] = true;
                }
            });
            thread.start();
            writers.add(thread);
        }
        for (Thread thread : writers) {
            thread.join();
        }
        return !failed[0];
    }

    /** @return null when find gives this machine with exactly this version's parts, else what it gave */
    private static String findOne(Register register, String[] machine, String version) throws RegisterException {
        Identity identity = Parts.identity(version);
        for (Match match : register.find(identity, Policy.ALL, 100)) {
            MachineEntry entry = match.getMachine();
            if (entry.getLicence().equals(machine[0]) && entry.getMachine().equals(machine[1])) {
                return entry.getParts().equals(identity.getParts()) ? null
                        : "find gave " + machine[0] + "/" + machine[1] + " with other parts than committed";
            }
        }
        return "find did not give " + machine[0] + "/" + machine[1] + " after its version " + version + " was committed";
    }

    /**
     * @return null when a find by the machine's id part gives the machine once,
     *     holding one version whole (whichever writer's), else what it gave
     */
    private static String findWhole(Register register, String[] machine) throws RegisterException {
        List<Match> matches = register.find(Parts.identity("m" + machineNumber(machine[1])), Policy.ALL, 100);
        if (matches.size() != 1) {
            return "find gave " + matches.size() + " machines for " + machine[1] + "'s machine id";
        }
        List<Part> parts = matches.get(0).getMachine().getParts();
        for (Part part : parts) {
            if (part.getKind() == PartKind.NETWORK_ADDRESS && !part.equals(Parts.part(EVERY_MACHINES_PART))) {
                int number = (int) Parts.number(part.getValue());
                String version = version(machine[1], (number - 1) / 1000, (number - 1) % 1000);
                return parts.equals(Parts.identity(version).getParts()) ? null
                        : "find gave " + machine[0] + "/" + machine[1] + " with parts of no one version: " + parts;
            }
        }
        return "find gave " + machine[0] + "/" + machine[1] + " without a version's own part: " + parts;
    }

    static List<String> check(RegisterDatabase database, Path directory, int writers, int rounds) throws Exception {
        List<String> faults = new ArrayList<String>();
        // Each machine: the last version each writer committed to it, in order.
        Map<String, Map<Integer, Integer>> lastRounds = new TreeMap<String, Map<Integer, Integer>>();
        for (int writer = 0; writer < writers; writer++) {
            List<String> lines = Files.readAllLines(directory.resolve("writer-" + writer + ".log"), StandardCharsets.UTF_8);
            int committed = 0;
            for (String line : lines) {
                String[] fields = line.split(" ");
                lastRounds.computeIfAbsent(fields[0] + " " + fields[1], key -> new HashMap<Integer, Integer>())
                        .put(writer, Integer.parseInt(fields[2]));
                committed = Integer.parseInt(fields[2]) + 1;
            }
            if (committed != rounds) {
                faults.add("writer " + writer + " committed " + committed + " of " + rounds + " rounds");
            }
        }
        try (Register register = database.open()) {
            Set<String> stored = new HashSet<String>();
            int machines = 0;
            for (String licence : licences(writers)) {
                for (MachineEntry entry : register.list(licence)) {
                    machines++;
                    String name = entry.getLicence() + " " + entry.getMachine();
                    if (!stored.add(name)) {
                        faults.add(name + " is listed twice");
                    }
                    Map<Integer, Integer> last = lastRounds.get(name);
                    if (last == null) {
                        faults.add(name + " is stored but no writer committed it");
                        continue;
                    }
                    // The stored version is the last that some writer committed:
                    // an earlier one means a write was lost, parts of two a torn one.
                    String storedAs = null;
                    for (Map.Entry<Integer, Integer> writerRound : last.entrySet()) {
                        String version = version(entry.getMachine(), writerRound.getKey(), writerRound.getValue());
                        if (entry.getParts().equals(Parts.identity(version).getParts())) {
                            storedAs = version;
                        }
                    }
                    if (storedAs == null) {
                        faults.add(name + " holds no writer's last version: " + entry.getParts()
                                + ", last committed " + last);
                    } else {
                        String wrong = findOne(register, new String[] {entry.getLicence(), entry.getMachine()}, storedAs);
                        if (wrong != null) {
                            faults.add(wrong);
                        }
                    }
                    if (entry.getFirstSeen().isAfter(entry.getLastSeen())) {
                        faults.add(name + " was first seen after it was last seen");
                    }
                }
            }
            if (machines != lastRounds.size()) {
                faults.add("the register holds " + machines + " machines, the writers committed " + lastRounds.size());
            }
            List<Match> holders = register.find(Parts.identity(EVERY_MACHINES_PART), Policy.ANY, 100000);
            if (holders.size() != lastRounds.size()) {
                faults.add("the part every machine holds is found on " + holders.size() + " machines, not " + lastRounds.size());
            }
        }
        faults.addAll(database.brokenInvariants());
        if (database.rows("machines") != lastRounds.size()) {
            faults.add("the table machines holds " + database.rows("machines") + " rows for " + lastRounds.size() + " machines");
        }
        return faults;
    }

    private static List<String> licences(int writers) {
        List<String> licences = new ArrayList<String>();
        for (int writer = 0; writer < writers; writer++) {
            licences.add(ownLicence(writer));
        }
        licences.add("L-shared");
        Collections.sort(licences);
        return licences;
    }
}
