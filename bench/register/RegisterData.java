/*
 * The register benchmark's machines: a deterministic population of N
 * machines with the sharing a vendor's register really holds, made from a
 * seed, so that every run and every database gets the same data.
 *
 * Every machine is a pure function of (seed, index), so a query can rebuild
 * any machine on file without keeping the population in memory. Licences are
 * consecutive runs of indices whose lengths are drawn from the seed too.
 */
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.SplittableRandom;

import org.hwid.hid.MachineIdentity;
import org.hwid.hid.MachineIdentity.Kind;
import org.hwid.hid.MachineIdentity.RawPart;

final class RegisterData {

    /** The application key every generated identity is hashed under. */
    static final byte[] APPLICATION_KEY = "register-benchmark-application-key".getBytes(StandardCharsets.US_ASCII);

    /*
     * The population, in shares of all machines. Most machines are unique. A
     * shared image (a golden image or VM template) gives its machines the
     * same machine id and system disk serial; images are few and their sizes
     * skewed, so the largest holds thousands of machines at 10^7. A clone is
     * a copy of one earlier machine, usually under another licence: it keeps
     * the machine id and, half the time, the disks.
     */
    private static final double IMAGE_SHARE = 0.02;
    private static final int MACHINES_PER_IMAGE = 400;
    private static final double CLONE_SHARE = 0.01;
    private static final double NO_MACHINE_ID_SHARE = 0.05;

    /** The scramble key of the records, of the key's form (19 upper-case letters and one digit). */
    static final String SCRAMBLE_KEY = "REGISTERBENCHMARK7Q";

    /**
     * The most parts a generated machine sends: five network addresses, four
     * disks of its own and an image's, a machine id, and a record's two MACs
     * and one serial.
     */
    static final int MAX_PARTS = 14;

    private final long seed;
    private final int machines;
    private final int images;

    /**
     * What a machine sends on activation: its machine identity and, from a
     * client of the older kind, its identity record too (hexadecimal,
     * scrambled with {@link #SCRAMBLE_KEY}); null without one.
     */
    static final class Sent {
        final MachineIdentity identity;
        final String record;

        Sent(MachineIdentity identity, String record) {
            this.identity = identity;
            this.record = record;
        }
    }

    RegisterData(long seed, int machines) {
        this.seed = seed;
        this.machines = machines;
        this.images = Math.max(1, (int) (machines * IMAGE_SHARE / MACHINES_PER_IMAGE));
    }

    int size() {
        return machines;
    }

    /** The vendor's name for machine {@code index}: unique, stable across runs. */
    static String machineName(int index) {
        return "machine-" + index;
    }

    /**
     * The licence of every machine, as the index of its licence. Licence
     * sizes follow what a vendor sees: 80% one machine, 15% two to nine, 4%
     * ten to 99 (a department), 1% 100 to 999 (a site).
     */
    int[] licences() {
        int[] licenceOf = new int[machines];
        SplittableRandom random = new SplittableRandom(seed ^ 0x4C6963656E636573L);
        int licence = 0;
        for (int start = 0; start < machines; licence++) {
            double u = random.nextDouble();
            int size = u < 0.80 ? 1 : u < 0.95 ? 2 + random.nextInt(8) : u < 0.99 ? 10 + random.nextInt(90)
                    : 100 + random.nextInt(900);
            int end = Math.min(machines, start + size);
            for (int i = start; i < end; i++) {
                licenceOf[i] = licence;
            }
            start = end;
        }
        return licenceOf;
    }

    /** The vendor's licence id of licence {@code licence}. */
    static String licenceName(int licence) {
        return String.format("LIC-%08d", licence);
    }

    /** What machine {@code index} sends (an index from {@link #size()} on is a machine not yet on file). */
    Sent machine(int index) {
        return send(rawParts(index), index);
    }

    /**
     * Machine {@code index} with {@code replaced} of its network addresses
     * and disks replaced by new ones, as after a repair: still on file, but
     * changed.
     */
    Sent changed(int index, int replaced, long salt) {
        List<Part> parts = rawParts(index);
        SplittableRandom random = random(salt ^ 0x6368616E676564L, index);
        for (int done = 0; done < replaced; ) {
            int at = random.nextInt(parts.size());
            Kind kind = parts.get(at).kind;
            if (kind == Kind.MACHINE_ID) {
                continue;
            }
            parts.set(at, kind == Kind.NETWORK_ADDRESS ? networkAddress(random) : diskSerial(random));
            done++;
        }
        return send(parts, index);
    }

    /** A machine that is not on file: every part new. */
    Sent unknown(long salt) {
        return send(ownParts(random(salt ^ 0x756E6B6E6F776EL, 0), true), -1 - salt);
    }

    /**
     * A new machine of the largest shared image, not on file: its machine id
     * and system disk are those of thousands of machines on file.
     */
    Sent unknownOfLargestImage(long salt) {
        List<Part> parts = ownParts(random(salt ^ 0x6E6577696D616765L, 0), false);
        addImageParts(parts, 0);
        return send(parts, -1 - salt);
    }

    /** A raw part, whose kind (unlike a {@link RawPart}'s) the generator can read back. */
    private static final class Part {
        final Kind kind;
        final byte[] value;

        Part(Kind kind, byte[] value) {
            this.kind = kind;
            this.value = value;
        }
    }

    /**
     * The identity of the parts, and, for 60% of machines (drawn by
     * {@code key}), an identity record as the older client reads it: the
     * first one or two network addresses and, for 70% of those, the first
     * disk's serial.
     */
    private Sent send(List<Part> parts, long key) {
        List<RawPart> raw = new ArrayList<RawPart>(parts.size());
        for (Part part : parts) {
            raw.add(new RawPart(part.kind, part.value));
        }
        MachineIdentity identity = MachineIdentity.compose(APPLICATION_KEY, raw);
        SplittableRandom random = random(seed ^ 0x7265636F7264L, key);
        if (random.nextDouble() >= 0.6) {
            return new Sent(identity, null);
        }
        int macs = 1 + random.nextInt(2);
        boolean withSerial = random.nextDouble() < 0.7;
        StringBuilder record = new StringBuilder("MAC: ");
        StringBuilder drives = new StringBuilder("HDD: ");
        for (Part part : parts) {
            if (part.kind == Kind.NETWORK_ADDRESS && macs-- > 0) {
                for (byte b : part.value) {
                    record.append(String.format("%02X", b & 0xFF));
                }
                record.append(';');
            } else if (part.kind == Kind.DISK_SERIAL && withSerial) {
                drives.append(new String(part.value, StandardCharsets.US_ASCII)).append(';');
                withSerial = false;
            }
        }
        return new Sent(identity, scramble(record.append(drives).toString()));
    }

    /** The record as the library hands it over: XOR with the key, upper-case hexadecimal. */
    private static String scramble(String record) {
        StringBuilder hex = new StringBuilder();
        for (int i = 0; i < record.length(); i++) {
            hex.append(String.format("%02X", (record.charAt(i) ^ SCRAMBLE_KEY.charAt(i % SCRAMBLE_KEY.length())) & 0xFF));
        }
        return hex.toString();
    }

    /** The raw parts of machine {@code index}, before hashing. */
    private List<Part> rawParts(int index) {
        SplittableRandom random = random(seed, index);
        double u = random.nextDouble();
        if (u < IMAGE_SHARE) {
            // Skewed towards the first images: image k holds about 1/(k+1) as many.
            int image = (int) Math.min(images - 1, Math.floor(Math.pow(images + 1, random.nextDouble())) - 1);
            List<Part> parts = ownParts(random, false);
            addImageParts(parts, image);
            return parts;
        }
        if (u < IMAGE_SHARE + CLONE_SHARE && index > 0) {
            int source = index - 1 - random.nextInt(Math.min(index, 100_000));
            List<Part> sourceParts = rawParts(source);
            boolean keepDisks = random.nextBoolean();
            List<Part> parts = new ArrayList<Part>();
            for (Part part : sourceParts) {
                if (part.kind == Kind.MACHINE_ID || (keepDisks && part.kind == Kind.DISK_SERIAL)) {
                    parts.add(part);
                }
            }
            for (Part part : ownParts(random, false)) {
                if (part.kind == Kind.NETWORK_ADDRESS || !keepDisks) {
                    parts.add(part);
                }
            }
            return parts;
        }
        return ownParts(random, random.nextDouble() >= NO_MACHINE_ID_SHARE);
    }

    /**
     * Parts that no other machine has: one to six network addresses (ethernet,
     * wireless, a docking station's; 3 on average) and one to four disks (2.5
     * on average), and a machine id if asked.
     */
    private static List<Part> ownParts(SplittableRandom random, boolean withMachineId) {
        List<Part> parts = new ArrayList<Part>();
        int addresses = 1 + random.nextInt(3) + random.nextInt(3);
        for (int i = 0; i < addresses; i++) {
            parts.add(networkAddress(random));
        }
        int disks = 1 + random.nextInt(2) + random.nextInt(3);
        for (int i = 0; i < disks; i++) {
            parts.add(diskSerial(random));
        }
        if (withMachineId) {
            parts.add(machineId(random));
        }
        return parts;
    }

    /** An image's machine id, and its disk first among the disks: the system disk that a record names first. */
    private void addImageParts(List<Part> parts, int image) {
        parts.add(machineId(random(seed ^ 0x696D6167656964L, image)));
        int firstDisk = 0;
        while (parts.get(firstDisk).kind != Kind.DISK_SERIAL) {
            firstDisk++;
        }
        parts.add(firstDisk, diskSerial(random(seed ^ 0x696D6167656469L, image)));
    }

    private static Part networkAddress(SplittableRandom random) {
        byte[] address = new byte[6];
        for (int i = 0; i < address.length; i++) {
            address[i] = (byte) random.nextInt(256);
        }
        address[0] &= (byte) 0xFC; // a universally administered unicast address
        return new Part(Kind.NETWORK_ADDRESS, address);
    }

    private static final String SERIAL_ALPHABET = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";

    private static Part diskSerial(SplittableRandom random) {
        StringBuilder serial = new StringBuilder("WD-WX");
        for (int i = 0; i < 12; i++) {
            serial.append(SERIAL_ALPHABET.charAt(random.nextInt(SERIAL_ALPHABET.length())));
        }
        return new Part(Kind.DISK_SERIAL, serial.toString().getBytes(StandardCharsets.US_ASCII));
    }

    private static Part machineId(SplittableRandom random) {
        return new Part(Kind.MACHINE_ID, String.format("%016x%016x", random.nextLong(), random.nextLong())
                .getBytes(StandardCharsets.US_ASCII));
    }

    /**
     * A generator of its own for each (seed, index), so that machines need
     * not be made in order. The seed is mixed rather than stepped: the
     * streams of seeds s and s + 0x9E3779B97F4A7C15 would be one stream
     * shifted by one draw.
     */
    private static SplittableRandom random(long seed, long index) {
        return new SplittableRandom(mix(seed ^ mix(index + 0x9E3779B97F4A7C15L)));
    }

    /** Stafford's 64-bit finaliser ("Mix13"), the one SplittableRandom uses. */
    private static long mix(long z) {
        z = (z ^ (z >>> 30)) * 0xBF58476D1CE4E5B9L;
        z = (z ^ (z >>> 27)) * 0x94D049BB133111EBL;
        return z ^ (z >>> 31);
    }
}
