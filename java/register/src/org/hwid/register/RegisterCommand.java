package org.hwid.register;

import java.io.BufferedReader;
import java.io.BufferedWriter;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.PrintStream;
import java.io.Reader;
import java.io.Writer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

import org.hwid.hid.MachineIdentity;

/**
 * The {@code hwid-register} command: the register from the shell, with the
 * {@code hwid} tool's exit statuses. Its launcher script puts this jar, the
 * decoders' jar and Debian's JDBC drivers on the class path.
 */
public final class RegisterCommand {

    static final int EXIT_SUCCESS = 0;
    static final int EXIT_NO_MATCH = 1;
    static final int EXIT_BAD_INPUT = 2;
    static final int EXIT_FAILURE = 3;

    private static final String DEFAULT_DATABASE = "hwid-register.db";
    private static final int DEFAULT_LIMIT = 20;

    private static final String USAGE = "Usage: hwid-register [--db DATABASE] [--user NAME] [--password-file FILE]"
            + " COMMAND [ARGUMENT...]\n"
            + "The vendor's register of machines: which licence's machines an identity matches.\n"
            + "\n"
            + "Commands:\n"
            + "  add LICENCE MACHINE       add a machine, or replace its parts with its latest identity\n"
            + "  find                      the machines on file that share enough of an identity's parts\n"
            + "  clones                    parts that machines of different licences share\n"
            + "  remove LICENCE [MACHINE]  remove a machine, or every machine of a licence\n"
            + "  list LICENCE              a licence's machines\n"
            + "  import [FILE]             add the machines of JSON lines, all in one transaction\n"
            + "  export [FILE]             write every machine as JSON lines\n"
            + "\n"
            + "Options:\n"
            + "  --db DATABASE         a JDBC URL (jdbc:sqlite:..., jdbc:postgresql:...) or an SQLite file;\n"
            + "                        default: $HWID_REGISTER_DB, else " + DEFAULT_DATABASE + "\n"
            + "  --user NAME           the database user\n"
            + "  --password-file FILE  the database password, the file's first line;\n"
            + "                        default: $HWID_REGISTER_PASSWORD (never on the command line)\n"
            + "  --help                this help; COMMAND --help shows a command's\n"
            + "\n"
            + "Exit status: 0 success, 1 no match (find) or nothing to remove (remove), 2 bad input\n"
            + "or usage, 3 failure: the database failed or the output could not be written.\n";

    private static final String IDENTITY_OPTIONS = "  --identity TEXT  the machine identity (hwid1....)\n"
            + "  --record HEX     the identity record, as getCryptedHid() returns it\n"
            + "  --key KEY        the record's scramble key; default: $HWID_KEY\n";

    private static final String[][] COMMANDS = {
        {"add", "Usage: hwid-register add LICENCE MACHINE [--identity TEXT] [--record HEX [--key KEY]]\n"
                + "Adds the machine to the licence, or replaces its parts with those of the identity\n"
                + "given: when it was first seen is kept, and it was last seen now.\n" + IDENTITY_OPTIONS},
        {"find", "Usage: hwid-register find [--require POLICY] [--limit N] [--identity TEXT]"
                + " [--record HEX [--key KEY]]\n"
                + "Prints the machines on file that share enough of the identity's parts, most in\n"
                + "common first, each with its parts equal, missing (on file only) and added (in the\n"
                + "identity only).\n" + IDENTITY_OPTIONS
                + "  --require POLICY how many of the identity's parts a machine must hold: any, two,\n"
                + "                   most (more than half; the default), all or a number\n"
                + "  --limit N        at most N machines (default " + DEFAULT_LIMIT + ")\n"},
        {"clones", "Usage: hwid-register clones [--limit N]\n"
                + "Prints the parts that machines of more than one licence hold, the most widely held\n"
                + "first, with those machines.\n"
                + "  --limit N  at most N parts (default " + DEFAULT_LIMIT + ")\n"},
        {"remove", "Usage: hwid-register remove LICENCE [MACHINE]\n"
                + "Removes the machine, or every machine of the licence.\n"},
        {"list", "Usage: hwid-register list LICENCE\n"
                + "Prints the licence's machines with their parts.\n"},
        {"import", "Usage: hwid-register import [FILE]\n"
                + "Adds or updates the machines of JSON lines as export writes them, with the times\n"
                + "they carry, all in one transaction: a malformed line changes nothing. Without FILE\n"
                + "or with -, reads standard input.\n"},
        {"export", "Usage: hwid-register export [FILE]\n"
                + "Writes every machine as one JSON line. Without FILE or with -, writes standard output.\n"},
    };

    /** Thrown for a usage error or malformed input: exit status 2. */
    private static final class UsageException extends Exception {
        private static final long serialVersionUID = 1L;

        UsageException(String message) {
            super(message);
        }
    }

    /** The output could not be written: exit status 3, as a database failure. */
    private static final class OutputException extends Exception {
        private static final long serialVersionUID = 1L;

        OutputException(String message) {
            super(message);
        }
    }

    private final Map<String, String> environment;
    private final InputStream in;
    private final PrintStream out;
    private final PrintStream err;

    RegisterCommand(Map<String, String> environment, InputStream in, PrintStream out, PrintStream err) {
        this.environment = environment;
        this.in = in;
        this.out = out;
        this.err = err;
    }

    /**
     * Runs the command and exits with its status.
     *
     * @param args the command line
     */
    public static void main(String[] args) {
        System.exit(new RegisterCommand(System.getenv(), System.in, System.out, System.err).run(args));
    }

    /** @return the exit status */
    int run(String[] args) {
        List<String> rest = new ArrayList<String>(Arrays.asList(args));
        String command = "";
        try {
            String database = environment.getOrDefault("HWID_REGISTER_DB", DEFAULT_DATABASE);
            String user = null;
            String passwordFile = null;
            while (!rest.isEmpty() && rest.get(0).startsWith("--")) {
                String option = rest.remove(0);
                switch (option) {
                    case "--help":
                        out.print(USAGE);
                        return finish(command);
                    case "--db":
                        database = value(option, rest);
                        break;
                    case "--user":
                        user = value(option, rest);
                        break;
                    case "--password-file":
                        passwordFile = value(option, rest);
                        break;
                    case "--password":
                        throw new UsageException("--password is not taken: a password on the command line"
                                + " is seen by every user; use --password-file or HWID_REGISTER_PASSWORD");
                    default:
                        throw new UsageException("unknown option " + Report.escape(option) + "\n" + USAGE);
                }
            }
            if (rest.isEmpty()) {
                throw new UsageException("no command given\n" + USAGE);
            }
            command = rest.remove(0);
            String usage = usageOf(command);
            if (rest.contains("--help")) {
                out.print(usage);
                return finish(command);
            }
            char[] password = password(passwordFile);
            try (Register register = Register.open(database, user, password)) {
                return finish(command, dispatch(register, command, rest, usage));
            } finally {
                if (password != null) {
                    Arrays.fill(password, '\0');
                }
            }
        } catch (UsageException | IllegalArgumentException e) {
            err.println(prefix(command) + e.getMessage());
            return EXIT_BAD_INPUT;
        } catch (RegisterException | OutputException e) {
            err.println(prefix(command) + e.getMessage());
            return EXIT_FAILURE;
        }
    }

    private int dispatch(Register register, String command, List<String> args, String usage)
            throws RegisterException, UsageException, OutputException {
        switch (command) {
            case "add": {
                Options options = new Options(args, usage, "--identity", "--record", "--key");
                options.positional(2, 2, "LICENCE MACHINE");
                MachineEntry machine = register.add(options.argument(0), options.argument(1), identity(options));
                out.println(machine.getLicence() + " " + machine.getMachine() + ": " + Report.seen(machine));
                return EXIT_SUCCESS;
            }
            case "find": {
                Options options = new Options(args, usage, "--identity", "--record", "--key", "--require", "--limit");
                options.positional(0, 0, "");
                MachineIdentity.Policy policy = MachineIdentity.Policy.parse(options.get("--require", "most"));
                Identity identity = identity(options);
                List<Match> matches = register.find(identity, policy, limit(options));
                Report.matches(out, matches);
                if (matches.isEmpty()) {
                    out.println("no match: no machine on file holds enough of the identity's "
                            + identity.getParts().size() + " parts for --require " + policy);
                    return EXIT_NO_MATCH;
                }
                return EXIT_SUCCESS;
            }
            case "clones": {
                Options options = new Options(args, usage, "--limit");
                options.positional(0, 0, "");
                Report.clones(out, register.clones(limit(options)));
                return EXIT_SUCCESS;
            }
            case "remove": {
                Options options = new Options(args, usage);
                options.positional(1, 2, "LICENCE [MACHINE]");
                if (options.positionalCount() == 2) {
                    boolean removed = register.removeMachine(options.argument(0), options.argument(1));
                    out.println(removed ? "removed 1 machine" : "no such machine: nothing removed");
                    return removed ? EXIT_SUCCESS : EXIT_NO_MATCH;
                }
                int removed = register.removeLicence(options.argument(0));
                out.println(removed == 0 ? "no machine of this licence: nothing removed"
                        : "removed " + removed + (removed == 1 ? " machine" : " machines"));
                return removed > 0 ? EXIT_SUCCESS : EXIT_NO_MATCH;
            }
            case "list": {
                Options options = new Options(args, usage);
                options.positional(1, 1, "LICENCE");
                Report.machines(out, register.list(options.argument(0)));
                return EXIT_SUCCESS;
            }
            case "import": {
                Options options = new Options(args, usage);
                options.positional(0, 1, "[FILE]");
                String file = options.positionalCount() == 0 ? "-" : options.argument(0);
                long lines;
                try (Reader reader = open(file)) {
                    lines = register.importFrom(reader);
                } catch (CharacterCodingException e) {
                    throw new UsageException("the input is not UTF-8 text");
                } catch (IOException e) {
                    throw new UsageException("cannot read " + Report.escape(file) + ": " + e.getMessage());
                }
                out.println("imported " + lines + (lines == 1 ? " machine" : " machines"));
                return EXIT_SUCCESS;
            }
            case "export": {
                Options options = new Options(args, usage);
                options.positional(0, 1, "[FILE]");
                export(register, options.positionalCount() == 0 ? "-" : options.argument(0));
                return EXIT_SUCCESS;
            }
            default:
                throw new AssertionError(command);
        }
    }

    /** Exports to standard output, or to a file written beside its place and renamed, so that no half file is left. */
    private void export(Register register, String file) throws RegisterException, OutputException {
        if (file.equals("-")) {
            try {
                Writer writer = new BufferedWriter(new OutputStreamWriter(out, StandardCharsets.US_ASCII));
                register.exportTo(writer);
            } catch (IOException e) {
                throw new OutputException("the output could not be written: " + e.getMessage());
            }
            return;
        }
        Path target = Paths.get(file).toAbsolutePath();
        Path part = target.resolveSibling(target.getFileName() + ".part");
        try {
            try (Writer writer = Files.newBufferedWriter(part, StandardCharsets.US_ASCII)) {
                register.exportTo(writer);
            }
            Files.move(part, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            deleteQuietly(part);
            throw new OutputException("cannot write " + Report.escape(file) + ": " + e.getMessage());
        } catch (RegisterException e) {
            deleteQuietly(part);
            throw e;
        }
    }

    private static void deleteQuietly(Path path) {
        try {
            Files.deleteIfExists(path);
        } catch (IOException e) {
            // The export's own failure is the one to report.
        }
    }

    private Reader open(String file) throws IOException {
        InputStream stream;
        if (file.equals("-")) {
            stream = in;
        } else {
            try {
                stream = Files.newInputStream(Paths.get(file));
            } catch (NoSuchFileException e) {
                throw new FileNotFoundException("no such file");
            }
        }
        return new BufferedReader(new InputStreamReader(stream, StandardCharsets.UTF_8.newDecoder()
                .onMalformedInput(CodingErrorAction.REPORT).onUnmappableCharacter(CodingErrorAction.REPORT)));
    }

    private Identity identity(Options options) {
        String machineIdentity = options.get("--identity", null);
        String record = options.get("--record", null);
        if (machineIdentity == null && record == null) {
            throw new IllegalArgumentException("no identity given: --identity, --record or both");
        }
        return Identity.parse(machineIdentity, record, options.get("--key", environment.get("HWID_KEY")));
    }

    private static int limit(Options options) throws UsageException {
        String text = options.get("--limit", Integer.toString(DEFAULT_LIMIT));
        if (!text.matches("[1-9][0-9]{0,8}")) {
            throw new UsageException("bad --limit " + Report.escape(text) + ": a number from 1");
        }
        return Integer.parseInt(text);
    }

    private char[] password(String passwordFile) throws UsageException {
        if (passwordFile == null) {
            String fromEnvironment = environment.get("HWID_REGISTER_PASSWORD");
            return fromEnvironment == null ? null : fromEnvironment.toCharArray();
        }
        try (BufferedReader reader = Files.newBufferedReader(Paths.get(passwordFile), StandardCharsets.UTF_8)) {
            String line = reader.readLine();
            return line == null ? new char[0] : line.toCharArray();
        } catch (IOException e) {
            // The reason, never the file's content.
            throw new UsageException("cannot read the password file " + Report.escape(passwordFile) + ": "
                    + e.getClass().getSimpleName());
        }
    }

    private static String usageOf(String command) throws UsageException {
        for (String[] known : COMMANDS) {
            if (known[0].equals(command)) {
                return known[1];
            }
        }
        throw new UsageException("unknown command " + Report.escape(command) + "\n" + USAGE);
    }

    private static String value(String option, List<String> rest) throws UsageException {
        if (rest.isEmpty()) {
            throw new UsageException(option + " needs a value");
        }
        return rest.remove(0);
    }

    private static String prefix(String command) {
        return command.isEmpty() ? "hwid-register: " : "hwid-register " + command + ": ";
    }

    private int finish(String command) throws OutputException {
        return finish(command, EXIT_SUCCESS);
    }

    /** Standard output swallows its errors: a full disk or a closed pipe shows only here. */
    private int finish(String command, int status) throws OutputException {
        out.flush();
        if (out.checkError()) {
            throw new OutputException("the output could not be written");
        }
        return status;
    }

    /** A command's options (each with a value, once) and its positional arguments. */
    private static final class Options {
        private final List<String> positional = new ArrayList<String>();
        private final Map<String, String> values = new HashMap<String, String>();
        private final String usage;

        Options(List<String> args, String usage, String... known) throws UsageException {
            this.usage = usage;
            List<String> allowed = Arrays.asList(known);
            for (int i = 0; i < args.size(); i++) {
                String arg = args.get(i);
                if (!arg.startsWith("--")) {
                    positional.add(arg);
                    continue;
                }
                if (!allowed.contains(arg)) {
                    throw new UsageException("unknown option " + Report.escape(arg) + "\n" + usage);
                }
                if (i + 1 == args.size()) {
                    throw new UsageException(arg + " needs a value");
                }
                if (values.put(arg, args.get(++i)) != null) {
                    throw new UsageException(arg + " is given twice");
                }
            }
        }

        void positional(int least, int most, String names) throws UsageException {
            if (positional.size() < least || positional.size() > most) {
                throw new UsageException((most == 0 ? "takes no argument" : "takes " + names) + "\n" + usage);
            }
        }

        int positionalCount() {
            return positional.size();
        }

        String argument(int index) {
            return positional.get(index);
        }

        String get(String option, String fallback) {
            String value = values.get(option);
            return value == null ? fallback : value;
        }
    }
}
