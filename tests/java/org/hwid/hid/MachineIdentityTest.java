package org.hwid.hid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.EnumMap;
import java.util.List;
import java.util.Map;
import java.util.function.Function;
import java.util.stream.Stream;

import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

/**
 * MachineIdentity against the shared vectors of tests/vectors: the JDK's
 * HMAC-SHA-256 against RFC 4231's (hmac-sha256.tsv), the composition
 * (identity-compositions.tsv), the decoder (identities.tsv) and the
 * matching (identity-matches.tsv), which the C++ side's tests read too.
 */
class MachineIdentityTest {

    /** The lines of a vector file that are not comments, split at their tabs. */
    private static List<String[]> vectorLines(String property, int fields) throws IOException {
        String path = System.getProperty(property);
        assertTrue(path != null, "run with -D" + property + "=FILE");
        List<String> lines = Files.readAllLines(Paths.get(path), StandardCharsets.ISO_8859_1);
        List<String[]> vectors = new ArrayList<String[]>();
        for (int i = 0; i < lines.size(); i++) {
            String text = lines.get(i);
            if (text.isEmpty() || text.startsWith("#")) {
                continue;
            }
            String[] split = text.split("\t", -1);
            if (split.length != fields) {
                throw new IllegalStateException(path + ": malformed vector at line " + (i + 1));
            }
            vectors.add(split);
        }
        assertTrue(!vectors.isEmpty(), path + " holds no vector");
        return vectors;
    }

    private static byte[] fromHex(String hex) {
        byte[] bytes = new byte[hex.length() / 2];
        for (int i = 0; i < bytes.length; i++) {
            bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        }
        return bytes;
    }

    private static String toHex(byte[] bytes) {
        StringBuilder hex = new StringBuilder();
        for (byte b : bytes) {
            hex.append(String.format("%02x", b & 0xFF));
        }
        return hex.toString();
    }

    private static MachineIdentity.Kind kindOf(char letter) {
        for (MachineIdentity.Kind kind : MachineIdentity.Kind.values()) {
            if (kind.letter() == letter) {
                return kind;
            }
        }
        throw new IllegalStateException("no kind " + letter);
    }

    /** A raw parts field: "n:HEX d:HEX m:HEX ...", or "-" for none. */
    private static List<MachineIdentity.RawPart> rawParts(String field) {
        List<MachineIdentity.RawPart> parts = new ArrayList<MachineIdentity.RawPart>();
        if (!field.equals("-")) {
            for (String word : field.split(" ")) {
                parts.add(new MachineIdentity.RawPart(kindOf(word.charAt(0)), fromHex(word.substring(2))));
            }
        }
        return parts;
    }

    /** The parts of an identity as the vector files write them: "n:HASH d:HASH", "-" for none. */
    private static String partsField(MachineIdentity identity) {
        List<String> words = new ArrayList<String>();
        for (MachineIdentity.Kind kind : MachineIdentity.Kind.values()) {
            for (String hash : identity.getParts(kind)) {
                words.add(kind.letter() + ":" + hash);
            }
        }
        return words.isEmpty() ? "-" : String.join(" ", words);
    }

    /** Counts of each kind as the match vectors write them: "n1 d0 m1". */
    private static String countsField(Function<MachineIdentity.Kind, List<String>> parts) {
        List<String> words = new ArrayList<String>();
        for (MachineIdentity.Kind kind : MachineIdentity.Kind.values()) {
            words.add(kind.letter() + Integer.toString(parts.apply(kind).size()));
        }
        return String.join(" ", words);
    }

    @TestFactory
    Stream<DynamicTest> jdkHmacGivesRfc4231Vectors() throws IOException {
        return vectorLines("hwid.hmac.vectors", 4).stream().map(v -> DynamicTest.dynamicTest(v[0], () -> {
            String mac = toHex(MachineIdentity.hmacSha256(fromHex(v[1]), fromHex(v[2])));
            assertEquals(v[3], mac.substring(0, v[3].length()));
        }));
    }

    @TestFactory
    Stream<DynamicTest> composeGivesSharedVectors() throws IOException {
        return vectorLines("hwid.composition.vectors", 5).stream().map(v -> DynamicTest.dynamicTest(v[0], () -> {
            if (v[3].equals("ok")) {
                assertEquals(v[4], MachineIdentity.compose(fromHex(v[1]), rawParts(v[2])).toString());
            } else {
                IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                        () -> MachineIdentity.compose(fromHex(v[1]), rawParts(v[2])));
                assertEquals(v[4], e.getMessage());
            }
        }));
    }

    @TestFactory
    Stream<DynamicTest> decodeGivesSharedVectors() throws IOException {
        return vectorLines("hwid.identity.vectors", 4).stream().map(v -> DynamicTest.dynamicTest(v[0], () -> {
            if (v[2].equals("ok")) {
                MachineIdentity identity = MachineIdentity.decode(v[1]);
                assertEquals(v[3], partsField(identity));
                assertEquals(v[1], identity.toString());
            } else {
                IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                        () -> MachineIdentity.decode(v[1]));
                assertEquals(v[3], e.getMessage());
            }
        }));
    }

    @TestFactory
    Stream<DynamicTest> compareGivesSharedVerdictsAndReport() throws IOException {
        List<String> policies = Arrays.asList("any", "two", "most", "all", "3");
        return vectorLines("hwid.identity.match.vectors", 7).stream().map(v -> DynamicTest.dynamicTest(v[0], () -> {
            MachineIdentity a = MachineIdentity.decode(v[1]);
            MachineIdentity b = MachineIdentity.decode(v[2]);
            String[] verdicts = v[3].split(" ");
            assertEquals(policies.size(), verdicts.length);
            for (int i = 0; i < verdicts.length; i++) {
                MachineIdentity.Comparison comparison = a.compare(b, MachineIdentity.Policy.parse(policies.get(i)));
                assertEquals(verdicts[i], comparison.matches() ? "yes" : "no", "policy " + policies.get(i));
                assertEquals(v[4], countsField(comparison::getEqual));
                assertEquals(v[5], countsField(comparison::getMissing));
                assertEquals(v[6], countsField(comparison::getAdded));
            }
        }));
    }

    /** A store that keeps an identity's hashes in any order gets the same identity back. */
    @TestFactory
    Stream<DynamicTest> fromHashesRebuildsTheDecodedVectors() throws IOException {
        return vectorLines("hwid.identity.vectors", 4).stream().filter(v -> v[2].equals("ok"))
                .map(v -> DynamicTest.dynamicTest(v[0], () -> {
                    MachineIdentity decoded = MachineIdentity.decode(v[1]);
                    Map<MachineIdentity.Kind, List<String>> reversed = new EnumMap<>(MachineIdentity.Kind.class);
                    for (MachineIdentity.Kind kind : MachineIdentity.Kind.values()) {
                        List<String> hashes = new ArrayList<>(decoded.getParts(kind));
                        Collections.reverse(hashes);
                        reversed.put(kind, hashes);
                    }
                    assertEquals(decoded, MachineIdentity.fromHashes(reversed));
                }));
    }

    @Test
    void fromHashesRefusesWhatDecodeRefuses() {
        String hash = "aaaaaaaaaaaaaaaaaaaaaaaaaa";
        Map<MachineIdentity.Kind, List<String>> repeated = new EnumMap<>(MachineIdentity.Kind.class);
        repeated.put(MachineIdentity.Kind.DISK_SERIAL, Arrays.asList(hash, hash));
        assertEquals("part 2 (disk serial) repeats the part before it",
                assertThrows(IllegalArgumentException.class, () -> MachineIdentity.fromHashes(repeated)).getMessage());
        Map<MachineIdentity.Kind, List<String>> twoIds = new EnumMap<>(MachineIdentity.Kind.class);
        twoIds.put(MachineIdentity.Kind.MACHINE_ID, Arrays.asList(hash, "baaaaaaaaaaaaaaaaaaaaaaaaa"));
        assertThrows(IllegalArgumentException.class, () -> MachineIdentity.fromHashes(twoIds));
    }

    @Test
    void policyNamesAndCounts() {
        String refusal = "a policy is any, two, most, all or a number of parts from 1 to 65";
        assertEquals("any", MachineIdentity.Policy.parse("any").toString());
        assertEquals("7", MachineIdentity.Policy.parse("007").toString());
        assertEquals("65", MachineIdentity.Policy.parse("65").toString());
        for (String bad : new String[] {"0", "66", "0007", "-1", "3 ", "", "ANY", "99999999999999999999"}) {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                    () -> MachineIdentity.Policy.parse(bad), "policy \"" + bad + "\"");
            assertEquals(refusal, e.getMessage());
        }
        assertThrows(IllegalArgumentException.class, () -> MachineIdentity.Policy.atLeast(0));
    }

    /** Characters beyond ISO 8859-1, which no vector file can hold, are refused as any other. */
    @Test
    void decodeRefusesCharactersBeyondLatin1() {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                () -> MachineIdentity.decode("hwid1.n-aaaaaaaaaaaa\u0101aaaaaaaaaaaaa"));
        assertEquals("part 1 (network address): character 21 is not a base32 digit (a-z, 2-7)", e.getMessage());
    }
}
