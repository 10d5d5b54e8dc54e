package org.hwid.register;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Map;
import java.util.stream.Stream;

import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The hwid-register command on an SQLite file: each command's exit status
 * and message, the password kept out of its output, and an output that
 * cannot be written.
 */
class RegisterCommandTest {

    private static final String KEY = "HWIDSCRAMBLEKEY7XQZ";
    /** One MAC and the serial "QM00001             ", under KEY. */
    private static final String RECORD = "05160A7E737313077D737E767F706F00606A120C137364020E62717D727D656B65791778717A687769647378";
    private static final String ONE = "hwid1.n-" + Parts.hash(1) + ".m-" + Parts.hash(2);
    private static final String OTHER = "hwid1.n-" + Parts.hash(3);

    /** What one run printed and returned. */
    private static final class Run {
        int status;
        String out;
        String err;
    }

    @TempDir
    Path tempDir;

    private final Map<String, String> environment = new HashMap<String, String>();

    @BeforeEach
    void database() {
        environment.put("HWID_REGISTER_DB", tempDir.resolve("register.db").toString());
    }

    private Run run(String... args) {
        return run(new ByteArrayOutputStream(), "", args);
    }

    private Run run(OutputStream stdout, String stdin, String... args) {
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        Run run = new Run();
        PrintStream out = new PrintStream(stdout, false);
        run.status = new RegisterCommand(environment, new ByteArrayInputStream(stdin.getBytes(StandardCharsets.UTF_8)),
                out, new PrintStream(err, true)).run(args);
        run.out = stdout instanceof ByteArrayOutputStream ? stdout.toString() : "";
        run.err = new String(err.toByteArray(), StandardCharsets.UTF_8);
        return run;
    }

    static Stream<Arguments> statuses() {
        return Stream.of(
                Arguments.of("help", new String[] {"--help"}, 0, "Usage: hwid-register"),
                Arguments.of("a command's help", new String[] {"find", "--help"}, 0, "--require POLICY"),
                Arguments.of("no command", new String[] {}, 2, "no command given"),
                Arguments.of("an unknown command", new String[] {"frob"}, 2, "unknown command frob"),
                Arguments.of("an unknown option", new String[] {"--verbose", "list", "L1"}, 2, "unknown option --verbose"),
                Arguments.of("an option without its value", new String[] {"--db"}, 2, "--db needs a value"),
                Arguments.of("an option twice", new String[] {"find", "--identity", ONE, "--identity", ONE}, 2,
                        "--identity is given twice"),
                Arguments.of("add without a machine", new String[] {"add", "L1", "--identity", ONE}, 2,
                        "takes LICENCE MACHINE"),
                Arguments.of("add without an identity", new String[] {"add", "L1", "a"}, 2, "no identity given"),
                Arguments.of("add with a bad identity", new String[] {"add", "L1", "a", "--identity", "hwid1.x"}, 2,
                        "bad machine identity"),
                Arguments.of("add a record without its key", new String[] {"add", "L1", "a", "--record", RECORD}, 2,
                        "needs the scramble key"),
                Arguments.of("add with a bad licence", new String[] {"add", "L 1", "a", "--identity", ONE}, 2,
                        "hwid-register add: bad licence id"),
                Arguments.of("add", new String[] {"add", "L1", "a", "--identity", ONE}, 0, "L1 a: 2 parts"),
                Arguments.of("add a record", new String[] {"add", "L1", "a", "--record", RECORD, "--key", KEY}, 0,
                        "L1 a: 2 parts"),
                Arguments.of("find a bad policy", new String[] {"find", "--identity", ONE, "--require", "some"}, 2,
                        "a policy is any, two, most, all"),
                Arguments.of("find a bad limit", new String[] {"find", "--identity", ONE, "--limit", "0"}, 2,
                        "bad --limit 0"),
                Arguments.of("find nothing", new String[] {"find", "--identity", OTHER}, 1, "no match"),
                Arguments.of("remove nothing", new String[] {"remove", "L1", "a"}, 1, "nothing removed"),
                Arguments.of("remove no licence", new String[] {"remove", "L1"}, 1, "nothing removed"),
                Arguments.of("list takes a licence", new String[] {"list"}, 2, "takes LICENCE"),
                Arguments.of("import a missing file", new String[] {"import", "/nonexistent/x"}, 2,
                        "cannot read /nonexistent/x"),
                Arguments.of("export where no file can be", new String[] {"export", "/nonexistent/x"}, 3,
                        "cannot write /nonexistent/x"),
                Arguments.of("an unsupported database", new String[] {"--db", "jdbc:h2:mem:x", "list", "L1"}, 2,
                        "works with SQLite"),
                Arguments.of("a database that is no file", new String[] {"--db", "/nonexistent/dir/r.db", "list", "L1"}, 3,
                        "cannot open jdbc:sqlite:/nonexistent/dir/r.db"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("statuses")
    void exitsWithTheToolsStatusesAndSaysWhy(String name, String[] args, int status, String says) {
        Run run = run(args);
        assertEquals(status, run.status, run.out + run.err);
        assertTrue((run.out + run.err).contains(says), run.out + run.err);
        if (status == 2 || status == 3) {
            assertTrue(run.err.startsWith("hwid-register"), run.err);
        }
    }

    @Test
    void addsFindsListsRemovesAndMovesARegister() throws Exception {
        assertEquals(0, run("add", "L1", "a", "--identity", ONE, "--record", RECORD, "--key", KEY).status);
        environment.put("HWID_KEY", KEY);
        assertEquals(0, run("add", "L2", "b", "--identity", OTHER, "--record", RECORD).status);

        Run found = run("find", "--identity", ONE, "--require", "two");
        assertEquals(0, found.status, found.err);
        assertEquals("L1 a: 2 of 2 parts in common", found.out.split(",")[0]);
        assertTrue(found.out.contains("  missing  serial      \"QM00001             \"\n"), found.out);

        Run clones = run("clones");
        assertTrue(clones.out.contains("mac 0A:F0:12:34:56:78 is held by 2 machines of 2 licences:\n  L1 a\n  L2 b\n"),
                clones.out);

        Path exported = tempDir.resolve("register.jsonl");
        assertEquals(0, run("export", exported.toString()).status);
        assertFalse(Files.exists(tempDir.resolve("register.jsonl.part")), "the export's own file is renamed");
        assertEquals(0, run("remove", "L1").status);
        assertEquals("", run("list", "L1").out);

        environment.put("HWID_REGISTER_DB", tempDir.resolve("copy.db").toString());
        Run imported = run(new ByteArrayOutputStream(), new String(Files.readAllBytes(exported), StandardCharsets.UTF_8),
                "import");
        assertEquals("imported 2 machines\n", imported.out);
        Run listed = run("list", "L1");
        assertTrue(listed.out.startsWith("a: 4 parts, first seen "), listed.out);
    }

    @Test
    void neverTakesThePasswordFromTheCommandLineNorShowsIt() throws Exception {
        Run refused = run("--password", "on-the-line", "list", "L1");
        assertEquals(2, refused.status);
        assertFalse(refused.err.contains("on-the-line"), refused.err);

        Path file = tempDir.resolve("password");
        Files.write(file, "from-the-file\n".getBytes(StandardCharsets.UTF_8));
        String url = "jdbc:postgresql://127.0.0.1:1/register";
        Run fromFile = run("--db", url, "--user", "vendor", "--password-file", file.toString(), "list", "L1");
        assertEquals(3, fromFile.status);
        assertTrue(fromFile.err.contains("cannot open " + url), fromFile.err);
        assertFalse((fromFile.out + fromFile.err).contains("from-the-file"), fromFile.err);

        environment.put("HWID_REGISTER_PASSWORD", "from-the-environment");
        Run fromEnvironment = run("--db", url + "?password=in-the-url", "list", "L1");
        assertEquals(3, fromEnvironment.status);
        assertFalse(fromEnvironment.err.contains("from-the-environment"), fromEnvironment.err);
        assertFalse(fromEnvironment.err.contains("in-the-url"), fromEnvironment.err);

        Run noFile = run("--password-file", tempDir.resolve("none").toString(), "list", "L1");
        assertEquals(2, noFile.status);
        assertTrue(noFile.err.contains("cannot read the password file"), noFile.err);
    }

    /** A serial is bytes the machine chose: none may reach the terminal raw. */
    @Test
    void printsEveryValueEscaped() {
        String parts = ",\"first_seen\":1,\"last_seen\":2,\"parts\":{\"serial\":[\"\\u001b[31m\\\"x\\u00ff\"]}}\n";
        String lines = "{\"licence\":\"L1\",\"machine\":\"a\"" + parts + "{\"licence\":\"L2\",\"machine\":\"b\"" + parts;
        assertEquals(0, run(new ByteArrayOutputStream(), lines, "import").status);
        Run listed = run("list", "L1");
        assertTrue(listed.out.contains("  serial      \"\\x1B[31m\\\"x\\xFF\"\n"), listed.out);
        Run clones = run("clones");
        assertTrue(clones.out.startsWith("serial \"\\x1B[31m\\\"x\\xFF\" is held by 2 machines"), clones.out);
        for (Run run : new Run[] {listed, clones}) {
            assertTrue(run.out.chars().allMatch(c -> c == '\n' || (c >= 0x20 && c < 0x7F)), run.out);
        }
    }

    @Test
    void anOutputThatCannotBeWrittenIsAFailure() {
        assertEquals(0, run("add", "L1", "a", "--identity", ONE).status);
        OutputStream full = new OutputStream() {
            @Override
            public void write(int b) throws IOException {
                throw new IOException("No space left on device");
            }
        };
        for (String[] args : new String[][] {{"list", "L1"}, {"export"}, {"--help"}}) {
            Run run = run(full, "", args);
            assertEquals(3, run.status, String.join(" ", args) + ": " + run.err);
            assertTrue(run.err.contains("could not be written"), run.err);
        }
    }
}
