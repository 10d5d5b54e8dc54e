package org.hwid.register;

import java.util.ArrayList;
import java.util.EnumMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

import org.hwid.hid.MachineIdentity;

/**
 * The register's JSON lines, one machine per line:
 *
 * <pre>{"licence":"L-1","machine":"host-a","first_seen":1766572800000,"last_seen":1766572800000,
 *  "parts":{"network":["…"],"mac":["52:54:00:12:34:56"]}}</pre>
 *
 * <p>The writer gives the keys in that order, the kinds in their order and
 * each kind's values sorted, in ASCII (other characters as {@code \\u}
 * escapes). The reader is strict: one object per line with exactly these
 * keys, each once; times as whole milliseconds; kinds by their names; every
 * value checked as {@link Part#of} checks it. It reads JSON's whitespace and
 * escapes, and nothing beyond the shape above.
 */
final class JsonLines {

    /** Enough digits for any time up to the year 30000, few enough never to overflow. */
    private static final int MAX_TIME_DIGITS = 15;

    private JsonLines() {
    }

    /** @return the machine as one line, without its line end */
    static String write(MachineEntry machine) {
        StringBuilder line = new StringBuilder(160);
        line.append("{\"licence\":");
        string(line, machine.getLicence());
        line.append(",\"machine\":");
        string(line, machine.getMachine());
        line.append(",\"first_seen\":").append(machine.getFirstSeen().toEpochMilli());
        line.append(",\"last_seen\":").append(machine.getLastSeen().toEpochMilli());
        line.append(",\"parts\":{");
        PartKind open = null;
        for (Part part : machine.getParts()) {
            if (part.getKind() != open) {
                line.append(open == null ? "" : "],");
                string(line, part.getKind().toString());
                line.append(":[");
                open = part.getKind();
            } else {
                line.append(',');
            }
            string(line, part.getValue());
        }
        line.append(open == null ? "" : "]").append("}}");
        return line.toString();
    }

    private static void string(StringBuilder out, String text) {
        out.append('"');
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '"' || c == '\\') {
                out.append('\\').append(c);
            } else if (c < 0x20 || c > 0x7E) {
                out.append(String.format("\\u%04x", (int) c));
            } else {
                out.append(c);
            }
        }
        out.append('"');
    }

    /**
     * @param line one line, without its line end
     * @return the machine it holds, with its times
     * @throws IllegalArgumentException if the line is not one machine in the register's form
     */
    static Registration read(String line) {
        return new Reader(line).machine();
    }

    /** A cursor over one line. */
    private static final class Reader {
        private final String text;
        private int pos;

        Reader(String text) {
            this.text = text;
        }

        Registration machine() {
            String licence = null;
            String machine = null;
            long firstSeen = -1;
            long lastSeen = -1;
            List<Part> parts = null;
            Set<String> seen = new HashSet<String>();
            expect('{');
            do {
                String key = string();
                if (!seen.add(key)) {
                    throw error("the key \"" + Report.escape(key) + "\" comes twice");
                }
                expect(':');
                switch (key) {
                    case "licence":
                        licence = Names.check("licence id", string());
                        break;
                    case "machine":
                        machine = Names.check("machine id", string());
                        break;
                    case "first_seen":
                        firstSeen = time();
                        break;
                    case "last_seen":
                        lastSeen = time();
                        break;
                    case "parts":
                        parts = parts();
                        break;
                    default:
                        throw error("unknown key \"" + Report.escape(key)
                                + "\": a machine has licence, machine, first_seen, last_seen and parts");
                }
            } while (next(',', '}'));
            skipSpace();
            if (pos != text.length()) {
                throw error("more follows the machine's object");
            }
            for (String key : new String[] {"licence", "machine", "first_seen", "last_seen", "parts"}) {
                if (!seen.contains(key)) {
                    throw new IllegalArgumentException("the key \"" + key + "\" is missing");
                }
            }
            if (firstSeen > lastSeen) {
                throw new IllegalArgumentException("first_seen is after last_seen");
            }
            return new Registration(licence, machine, Identity.ofParts(parts), firstSeen, lastSeen);
        }

        private List<Part> parts() {
            Map<PartKind, List<String>> byKind = new EnumMap<PartKind, List<String>>(PartKind.class);
            expect('{');
            if (!peek('}')) {
                do {
                    String name = string();
                    PartKind kind = PartKind.named(name);
                    if (byKind.containsKey(kind)) {
                        throw error("the kind " + kind + " comes twice");
                    }
                    expect(':');
                    List<String> values = new ArrayList<String>();
                    expect('[');
                    if (!peek(']')) {
                        do {
                            values.add(string());
                        } while (next(',', ']'));
                    }
                    byKind.put(kind, values);
                } while (next(',', '}'));
            }
            List<Part> parts = new ArrayList<Part>();
            Map<MachineIdentity.Kind, List<String>> hashes =
                    new EnumMap<MachineIdentity.Kind, List<String>>(MachineIdentity.Kind.class);
            for (Map.Entry<PartKind, List<String>> kind : byKind.entrySet()) {
                for (String value : kind.getValue()) {
                    parts.add(Part.of(kind.getKey(), value));
                }
                if (kind.getKey().isHash()) {
                    hashes.put(Part.identityKind(kind.getKey()), kind.getValue());
                }
            }
            // The hashes must also make one machine identity: no repeats, no more of a kind than it holds.
            try {
                MachineIdentity.fromHashes(hashes);
            } catch (IllegalArgumentException e) {
                throw new IllegalArgumentException("parts: " + e.getMessage(), e);
            }
            return parts;
        }

        private long time() {
            skipSpace();
            int start = pos;
            while (pos < text.length() && text.charAt(pos) >= '0' && text.charAt(pos) <= '9') {
                pos++;
            }
            int digits = pos - start;
            if (digits == 0 || digits > MAX_TIME_DIGITS || (digits > 1 && text.charAt(start) == '0')) {
                pos = start;
                throw error("a time is a whole number of milliseconds since 1970, of up to "
                        + MAX_TIME_DIGITS + " digits");
            }
            return Long.parseLong(text.substring(start, pos));
        }

        private String string() {
            skipSpace();
            if (pos == text.length() || text.charAt(pos) != '"') {
                throw error("a string was expected");
            }
            pos++;
            StringBuilder value = new StringBuilder();
            for (;;) {
                if (pos == text.length()) {
                    throw error("the string does not end");
                }
                char c = text.charAt(pos++);
                if (c == '"') {
                    return value.toString();
                }
                if (c < 0x20) {
                    throw error("a control character inside a string must be escaped");
                }
                if (c != '\\') {
                    value.append(c);
                    continue;
                }
                if (pos == text.length()) {
                    throw error("the string does not end");
                }
                char escape = text.charAt(pos++);
                int simple = "\"\\/bfnrt".indexOf(escape);
                if (simple >= 0) {
                    value.append("\"\\/\b\f\n\r\t".charAt(simple));
                } else if (escape == 'u' && pos + 4 <= text.length()) {
                    int code = 0;
                    for (int i = 0; i < 4; i++) {
                        int digit = Character.digit(text.charAt(pos++), 16);
                        if (digit < 0) {
                            pos--;
                            throw error("a \\u escape takes four hexadecimal digits");
                        }
                        code = 16 * code + digit;
                    }
                    value.append((char) code);
                } else {
                    pos--;
                    throw error("unknown escape \\" + Report.escape(String.valueOf(escape)));
                }
            }
        }

        /** Reads the separator or the closing character; true after a separator. */
        private boolean next(char separator, char close) {
            skipSpace();
            if (pos < text.length() && text.charAt(pos) == separator) {
                pos++;
                return true;
            }
            if (pos < text.length() && text.charAt(pos) == close) {
                pos++;
                return false;
            }
            throw error("\"" + separator + "\" or \"" + close + "\" was expected");
        }

        /** Reads {@code c} if it comes next. */
        private boolean peek(char c) {
            skipSpace();
            if (pos < text.length() && text.charAt(pos) == c) {
                pos++;
                return true;
            }
            return false;
        }

        private void expect(char c) {
            skipSpace();
            if (pos == text.length() || text.charAt(pos) != c) {
                throw error("\"" + c + "\" was expected");
            }
            pos++;
        }

        private void skipSpace() {
            while (pos < text.length() && " \t\r\n".indexOf(text.charAt(pos)) >= 0) {
                pos++;
            }
        }

        private IllegalArgumentException error(String what) {
            return new IllegalArgumentException("character " + (pos + 1) + ": " + what);
        }
    }
}
