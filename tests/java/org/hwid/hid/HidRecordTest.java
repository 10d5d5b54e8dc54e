package org.hwid.hid;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

/**
 * HidRecord against the shared vectors in tests/vectors/records.tsv, and its
 * matching against those in tests/vectors/matches.tsv.
 */
class HidRecordTest {

    private static final String KEY = "HWIDSCRAMBLEKEY7XQZ";

    /** One line of the vector file. */
    private static final class Vector {
        int line;
        String name;
        String key;
        String hex;
        boolean valid;
        List<String> macs = new ArrayList<String>();
        List<String> serials = new ArrayList<String>();
        String message;
    }

    private static List<Vector> loadVectors() throws IOException {
        String path = System.getProperty("hwid.vectors");
        assertTrue(path != null, "run with -Dhwid.vectors=tests/vectors/records.tsv");
        List<String> lines = Files.readAllLines(Paths.get(path), StandardCharsets.ISO_8859_1);
        List<Vector> vectors = new ArrayList<Vector>();
        for (int i = 0; i < lines.size(); i++) {
            String text = lines.get(i);
            if (text.isEmpty() || text.startsWith("#")) {
                continue;
            }
            String[] fields = text.split("\t", -1);
            Vector v = new Vector();
            v.line = i + 1;
            v.name = fields[0];
            v.key = fields[1];
            v.hex = fields[2];
            v.valid = fields[3].equals("ok");
            if (v.valid && fields.length == 6) {
                v.macs.addAll(macs(fields[4]));
                v.serials = parseSerials(fields[5]);
            } else if (!v.valid && fields.length == 5 && fields[3].equals("error")) {
                v.message = fields[4];
            } else {
                throw new IllegalStateException("malformed vector at line " + v.line);
            }
            vectors.add(v);
        }
        return vectors;
    }

    /** The serials field: "..." strings separated by spaces, with \" \\ and \xNN. */
    private static List<String> parseSerials(String field) {
        List<String> serials = new ArrayList<String>();
        if (field.equals("-")) {
            return serials;
        }
        int i = 0;
        while (i < field.length()) {
            if (field.charAt(i) == ' ') {
                i++;
                continue;
            }
            if (field.charAt(i) != '"') {
                throw new IllegalStateException("serial does not start with a quote: " + field);
            }
            StringBuilder serial = new StringBuilder();
            for (i++; field.charAt(i) != '"'; i++) {
                char c = field.charAt(i);
                if (c != '\\') {
                    serial.append(c);
                } else if (field.charAt(i + 1) == 'x') {
                    serial.append((char) Integer.parseInt(field.substring(i + 2, i + 4), 16));
                    i += 3;
                } else {
                    serial.append(field.charAt(++i));
                }
            }
            i++;
            serials.add(serial.toString());
        }
        return serials;
    }

    /** The plain record that the expected parts make. */
    private static byte[] recordOf(List<String> macs, List<String> serials) {
        StringBuilder record = new StringBuilder("MAC: ");
        for (String mac : macs) {
            record.append(mac.replace(":", "")).append(';');
        }
        record.append("HDD: ");
        for (String serial : serials) {
            record.append(serial).append(';');
        }
        return record.toString().getBytes(StandardCharsets.ISO_8859_1);
    }

    /** What getCryptedHid makes of a record: XOR with the key, upper-case hex. */
    private static String scramble(byte[] record, String key) {
        StringBuilder hex = new StringBuilder();
        for (int i = 0; i < record.length; i++) {
            hex.append(String.format("%02X", (record[i] ^ key.charAt(i % key.length())) & 0xFF));
        }
        return hex.toString();
    }

    private static HidRecord record(List<String> macs, List<String> serials) {
        return HidRecord.decode(scramble(recordOf(macs, serials), KEY), KEY);
    }

    @TestFactory
    Stream<DynamicTest> sharedVectors() throws IOException {
        List<Vector> vectors = loadVectors();
        assertTrue(vectors.stream().anyMatch(v -> v.valid) && vectors.stream().anyMatch(v -> !v.valid));
        return vectors.stream().map(v -> DynamicTest.dynamicTest("line " + v.line + ": " + v.name, () -> {
            byte[] ascii = v.hex.getBytes(StandardCharsets.ISO_8859_1);
            if (v.valid) {
                for (HidRecord r : Arrays.asList(HidRecord.decode(v.hex, v.key), HidRecord.decode(ascii, v.key))) {
                    assertEquals(v.macs, r.getMacs());
                    assertEquals(v.serials, r.getSerials());
                    assertArrayEquals(recordOf(v.macs, v.serials), r.getRecord());
                }
                assertEquals(v.hex, scramble(recordOf(v.macs, v.serials), v.key));
            } else {
                assertEquals(v.message,
                        assertThrows(IllegalArgumentException.class, () -> HidRecord.decode(v.hex, v.key)).getMessage());
                assertEquals(v.message,
                        assertThrows(IllegalArgumentException.class, () -> HidRecord.decode(ascii, v.key)).getMessage());
            }
        }));
    }

    private static final String M1 = "0A:F0:12:34:56:78";
    private static final String M2 = "52:54:00:12:34:56";
    private static final String S1 = "QM00001             ";

    private static List<String> list(String... items) {
        return Arrays.asList(items);
    }

    /** The matching cases shared with the C++ tests, tests/vectors/matches.tsv. */
    @TestFactory
    Stream<DynamicTest> sharedMatchVectors() throws IOException {
        String path = System.getProperty("hwid.match.vectors");
        assertTrue(path != null, "run with -Dhwid.match.vectors=tests/vectors/matches.tsv");
        List<String> lines = Files.readAllLines(Paths.get(path), StandardCharsets.ISO_8859_1);
        List<DynamicTest> tests = new ArrayList<DynamicTest>();
        for (int i = 0; i < lines.size(); i++) {
            String text = lines.get(i);
            if (text.isEmpty() || text.startsWith("#")) {
                continue;
            }
            final String[] f = text.split("\t", -1);
            if (f.length != 8) {
                throw new IllegalStateException("malformed case at line " + (i + 1));
            }
            tests.add(DynamicTest.dynamicTest("line " + (i + 1) + ": " + f[0], () -> {
                HidRecord a = record(macs(f[1]), parseSerials(f[2]));
                HidRecord b = record(macs(f[3]), parseSerials(f[4]));
                assertEquals(verdict(f[5]), a.matches(b, HidRecord.Policy.ANY), "any");
                assertEquals(verdict(f[6]), a.matches(b, HidRecord.Policy.MOST), "most");
                assertEquals(verdict(f[7]), a.matches(b, HidRecord.Policy.ALL), "all");
            }));
        }
        assertFalse(tests.isEmpty(), path + " holds no case");
        return tests.stream();
    }

    private static List<String> macs(String field) {
        return field.equals("-") ? new ArrayList<String>() : Arrays.asList(field.split(" "));
    }

    private static boolean verdict(String field) {
        if (!field.equals("yes") && !field.equals("no")) {
            throw new IllegalStateException("want yes or no, not " + field);
        }
        return field.equals("yes");
    }

    @Test
    void positionsCountCharactersOfTextAndBytesOfArrays() {
        assertEquals("the character at position 3 is not an upper-case hexadecimal digit",
                assertThrows(IllegalArgumentException.class, () -> HidRecord.decode("05\u20AC6", KEY)).getMessage());
        assertEquals("the character at position 3 is not an upper-case hexadecimal digit",
                assertThrows(IllegalArgumentException.class,
                        () -> HidRecord.decode(new byte[] {'0', '5', (byte) 0xC4, '6'}, KEY)).getMessage());
    }

    @Test
    void tenMegabytesAreRejectedAtOnce() {
        char[] digits = new char[10 * 1024 * 1024];
        Arrays.fill(digits, 'A');
        assertEquals("too long: 10485760 hexadecimal digits, but an identity has at most 376",
                assertThrows(IllegalArgumentException.class,
                        () -> HidRecord.decode(new String(digits), KEY)).getMessage());
    }

    @Test
    void randomInputIsDecodedOrRejectedWithOneLine() {
        java.util.Random random = new java.util.Random(7);
        String digits = "0123456789ABCDEF";
        for (int round = 0; round < 20000; round++) {
            byte[] input = new byte[random.nextInt(400)];
            for (int i = 0; i < input.length; i++) {
                input[i] = round % 2 == 0 ? (byte) digits.charAt(random.nextInt(16)) : (byte) random.nextInt(256);
            }
            try {
                HidRecord.decode(input, KEY);
            } catch (IllegalArgumentException rejected) {
                assertFalse(rejected.getMessage().isEmpty());
                assertFalse(rejected.getMessage().contains("\n"), rejected.getMessage());
            }
        }
    }

    @Test
    void partsCannotBeChangedFromOutside() {
        HidRecord r = record(list(M1), list(S1));
        assertThrows(UnsupportedOperationException.class, () -> r.getMacs().add(M2));
        assertThrows(UnsupportedOperationException.class, () -> r.getSerials().clear());
        r.getRecord()[0] = 'X';
        assertEquals('M', r.getRecord()[0]);
        assertEquals(record(list(M1), list(S1)), r);
        assertEquals(Collections.singletonList(S1), r.getSerials());
    }

    @Test
    void nullArgumentsAreRefused() {
        assertThrows(NullPointerException.class, () -> HidRecord.decode((String) null, KEY));
        assertThrows(NullPointerException.class, () -> HidRecord.decode((byte[]) null, KEY));
        assertThrows(NullPointerException.class, () -> HidRecord.decode("05", null));
        HidRecord r = record(list(M1), list());
        assertThrows(NullPointerException.class, () -> r.matches(null, HidRecord.Policy.ANY));
        assertThrows(NullPointerException.class, () -> r.matches(r, null));
    }
}
