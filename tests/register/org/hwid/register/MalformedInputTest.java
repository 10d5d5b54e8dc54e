package org.hwid.register;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.StringReader;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.stream.Stream;

import org.hwid.hid.MachineIdentity;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Malformed licence ids, machine ids, identities and JSON lines are refused
 * with a message that says what is wrong, and nothing is stored; values that
 * look like SQL are stored as the values they are; and no message shows
 * the database's password.
 */
class MalformedInputTest {

    @TempDir
    Path tempDir;

    private RegisterDatabase database;
    private Register register;

    @BeforeEach
    void open() throws Exception {
        database = RegisterDatabase.fresh(tempDir);
        register = database.open();
        register.add("L0", "kept", Parts.identity("n1"));
    }

    @AfterEach
    void close() throws Exception {
        register.close();
    }

    private void assertNothingStored() throws Exception {
        assertEquals(1, database.rows("machines"));
        assertEquals(1, database.rows("machine_part"));
        assertEquals(1, database.rows("parts"));
    }

    private static String repeat(char c, int times) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < times; i++) {
            text.append(c);
        }
        return text.toString();
    }

    static Stream<Arguments> badIds() {
        return Stream.of(
                Arguments.of("empty", "", "has 0 characters"),
                Arguments.of("too long", repeat('a', 129), "has 129 characters"),
                Arguments.of("a space", "L 1", "character 2 is not"),
                Arguments.of("a quote", "L'1", "character 2 is not"),
                Arguments.of("a line end", "L1\n", "character 3 is not"),
                Arguments.of("not ASCII", "Lizenz-\u00fc", "character 8 is not"),
                Arguments.of("null", null, "no licence id given"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badIds")
    void refusesAMalformedLicenceOrMachineId(String name, String id, String message) throws Exception {
        IllegalArgumentException licence = assertThrows(IllegalArgumentException.class,
                () -> register.add(id, "host", Parts.identity("n2")));
        assertTrue(licence.getMessage().contains(message), licence.getMessage());
        assertTrue(licence.getMessage().contains("licence id"), licence.getMessage());
        IllegalArgumentException machine = assertThrows(IllegalArgumentException.class,
                () -> register.add("L1", id, Parts.identity("n2")));
        assertTrue(machine.getMessage().contains("machine id"), machine.getMessage());
        assertThrows(IllegalArgumentException.class, () -> register.removeLicence(id));
        assertThrows(IllegalArgumentException.class, () -> register.list(id));
        assertNothingStored();
    }

    private static final String KEY = "HWIDSCRAMBLEKEY7XQZ";
    private static final String RECORD = "05160A7E737313077D737E767F706F00606A120C137364020E62717D727D656B65791778717A687769647378";

    static Stream<Arguments> badIdentities() {
        String hash = Parts.hash(1);
        return Stream.of(
                Arguments.of("neither given", null, null, null, "no identity given"),
                Arguments.of("no parts", "hwid1", null, null, "has no part"),
                Arguments.of("another version", "hwid2.n-" + hash, null, null, "version 2"),
                Arguments.of("upper-case hash", "hwid1.n-" + hash.toUpperCase(), null, null, "upper case"),
                Arguments.of("short hash", "hwid1.n-" + hash.substring(1), null, null, "25 characters"),
                Arguments.of("a record without its key", null, RECORD, null, "needs the scramble key"),
                Arguments.of("a record under the wrong key", null, RECORD, "ABCDEFGHIJKLMNOPQR1", "wrong key"),
                Arguments.of("a malformed key", null, RECORD, "short", "bad key"),
                Arguments.of("lower-case record", null, RECORD.toLowerCase(), KEY, "lower-case"),
                Arguments.of("a good identity beside a bad record", "hwid1.n-" + hash, "0516", KEY,
                        "bad identity record"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badIdentities")
    void refusesAMalformedIdentity(String name, String identity, String record, String key, String message)
            throws Exception {
        IllegalArgumentException refused = assertThrows(IllegalArgumentException.class,
                () -> register.add("L1", "host", Identity.parse(identity, record, key)));
        assertTrue(refused.getMessage().contains(message), refused.getMessage());
        assertNothingStored();
    }

    private static String line(String parts) {
        return "{\"licence\":\"L1\",\"machine\":\"a\",\"first_seen\":1,\"last_seen\":2,\"parts\":" + parts + "}";
    }

    static Stream<Arguments> badLines() {
        String hash = "\"" + Parts.hash(1) + "\"";
        List<String> many = new ArrayList<String>();
        for (int i = 0; i < 33; i++) {
            many.add("\"" + Parts.hash(i) + "\"");
        }
        return Stream.of(
                Arguments.of("an empty line", "", "character 1: \"{\" was expected"),
                Arguments.of("not an object", "[1]", "\"{\" was expected"),
                Arguments.of("a key missing",
                        "{\"licence\":\"L1\",\"machine\":\"a\",\"first_seen\":1,\"last_seen\":2}", "\"parts\" is missing"),
                Arguments.of("an unknown key", line("{\"network\":[" + hash + "]}").replace("}}", "},\"x\":1}"),
                        "unknown key \"x\""),
                Arguments.of("a key twice", line("{\"network\":[" + hash + "]}").replace("\"machine\":\"a\"",
                        "\"machine\":\"a\",\"machine\":\"b\""), "comes twice"),
                Arguments.of("more after the object", line("{\"network\":[" + hash + "]}") + " {}", "more follows"),
                Arguments.of("a negative time", line("{}").replace(":1,", ":-1,"), "a time is a whole number"),
                Arguments.of("a fractional time", line("{}").replace(":1,", ":1.5,"), "\",\" or \"}\" was expected"),
                Arguments.of("a time with a leading zero", line("{}").replace(":1,", ":01,"), "a time is"),
                Arguments.of("first seen after last seen", line("{\"network\":[" + hash + "]}").replace(":1,", ":3,"),
                        "first_seen is after last_seen"),
                Arguments.of("a licence id that is a number", line("{}").replace("\"L1\"", "1"), "a string was expected"),
                Arguments.of("a malformed licence id", line("{}").replace("\"L1\"", "\"L 1\""), "bad licence id"),
                Arguments.of("no parts", line("{}"), "has no part"),
                Arguments.of("an unknown kind", line("{\"wifi\":[" + hash + "]}"), "no kind of part is called \"wifi\""),
                Arguments.of("a kind twice", line("{\"network\":[" + hash + "],\"network\":[" + hash + "]}"),
                        "the kind network comes twice"),
                Arguments.of("a bad hash", line("{\"disk\":[\"abc\"]}"), "bad disk part \"abc\""),
                Arguments.of("a hash twice", line("{\"network\":[" + hash + "," + hash + "]}"), "repeats"),
                Arguments.of("more hashes than an identity holds", line("{\"network\":[" + String.join(",", many) + "]}"),
                        "too many of this kind"),
                Arguments.of("a lower-case MAC", line("{\"mac\":[\"52:54:00:ab:cd:ef\"]}"), "bad mac part"),
                Arguments.of("a serial too long", line("{\"serial\":[\"" + repeat('x', 21) + "\"]}"),
                        "1 to 20 characters"),
                Arguments.of("a serial with a zero byte", line("{\"serial\":[\"a\\u0000b\"]}"), "character 2 is not a byte"),
                Arguments.of("a serial beyond a byte", line("{\"serial\":[\"\\u0100\"]}"), "character 1 is not a byte"),
                Arguments.of("an unterminated string", "{\"licence\":\"L1", "the string does not end"),
                Arguments.of("an unknown escape", line("{\"serial\":[\"\\x41\"]}"), "unknown escape \\x"),
                Arguments.of("a raw control character", line("{\"serial\":[\"a\tb\"]}"), "must be escaped"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badLines")
    void refusesAMalformedJsonLine(String name, String line, String message) throws Exception {
        IllegalArgumentException refused = assertThrows(IllegalArgumentException.class,
                () -> register.importFrom(new StringReader(line + "\n")));
        assertTrue(refused.getMessage().startsWith("line 1: "), refused.getMessage());
        assertTrue(refused.getMessage().contains(message), refused.getMessage());
        assertNothingStored();
    }

    @Test
    void readsWhatJsonAllowsBeyondWhatExportWrites() throws Exception {
        String hash = Parts.hash(7);
        String line = " { \"parts\" : { \"serial\" : [ \"A\\u0020\\\"B\\\\\" ] , \"network\" : [ \"" + hash + "\" ] } ,"
                + " \"last_seen\" : 20 , \"first_seen\" : 10 , \"machine\" : \"m\" , \"licence\" : \"L\" } ";
        assertEquals(1, register.importFrom(new StringReader(line)));
        MachineEntry entry = register.list("L").get(0);
        assertEquals(Parts.identity("n7").getParts().get(0), entry.getParts().get(0));
        assertEquals("A \"B\\", entry.getParts().get(1).getValue());
        assertEquals(10, entry.getFirstSeen().toEpochMilli());
    }

    @Test
    void storesValuesThatLookLikeSqlAsTheyAre() throws Exception {
        String serial = "x');DROP TABLE parts";
        Identity identity = Identity.ofParts(Collections.singletonList(Part.of(PartKind.DRIVE_SERIAL, serial)));
        register.add("L1", "a", identity);
        List<Match> found = register.find(identity, MachineIdentity.Policy.ALL, 10);
        assertEquals(1, found.size());
        assertEquals(serial, found.get(0).getMachine().getParts().get(0).getValue());
        assertEquals(2, database.rows("parts"), "the tables are all there");
        assertEquals(2, database.rows("machines"));
    }

    @Test
    void noMessageShowsThePassword() {
        // Nothing listens on port 1: the driver fails to connect and says so.
        String url = "jdbc:postgresql://127.0.0.1:1/register?password=in-the-url&sslmode=disable";
        RegisterException refused = assertThrows(RegisterException.class,
                () -> Register.open(url, "vendor", "given-apart".toCharArray()));
        assertTrue(refused.getMessage().contains("cannot open"), refused.getMessage());
        assertFalse(refused.getMessage().contains("in-the-url"), refused.getMessage());
        assertFalse(refused.getMessage().contains("given-apart"), refused.getMessage());
        assertTrue(refused.getCause() == null, "the driver's exception, whose text is its own, is not kept");

        IllegalArgumentException unsupported = assertThrows(IllegalArgumentException.class,
                () -> Register.open("jdbc:mysql://db/register?user=v&password=in-the-url"));
        assertFalse(unsupported.getMessage().contains("in-the-url"), unsupported.getMessage());
    }
}
